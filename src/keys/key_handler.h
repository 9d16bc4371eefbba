// The common key handler of all waiting frames, and the hot-key table.
#pragma once
#include <cstdint>

#include "pc/key_pair.h"
#include "state/outcome.h"

struct Context;
struct RunState;

// One key as every waiting frame and menu reads it: the pair from the
// keyboard, (character, 0) or (0, scan code), then the click when it is on.
pc::KeyStroke ReadFrameKey(const Context& cx);

// The matching rule of hot keys and the exit key: the upper-cased key equals
// the stored one and, for an extended key (0), so does the scan code.
bool HotKeyMatches(uint8_t key, uint8_t scan, uint8_t entryKey, uint8_t entryScan);

void LoadHotKeys(Context& cx);
bool FindHotKey(const RunState& s, uint8_t key, uint8_t scan, int32_t& target, bool& isSubprogram);
bool IsExitKey(const RunState& s, uint8_t key, uint8_t scan);

// What the common key handler made of a key a frame did not take.
struct KeyOutcome {
  // A jump (kJump), the exit key (kStopAll), Esc back to the menu at
  // escBackTarget (kBackToMenu), or how a subprogram the key called ended.
  Outcome outcome = Outcome::kGoOn;
  bool hotKey = false;      // a hot key took the key (a call, a jump, or one to the frame on screen)
  bool escPressed = false;  // Esc, with Esc leaving on
  bool operator==(const KeyOutcome&) const = default;
};
// Offers a key to the hot keys, then the exit key, then the Esc rules (Esc
// goes back to the menu at escBackTarget, when there is one); rings for a
// key an 'E', 'O' or 'S' frame refuses.
KeyOutcome HandleFrameKey(Context& cx, uint8_t key, uint8_t scan, char frameType, int32_t escBackTarget);
