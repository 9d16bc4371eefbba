// The common key handler of all waiting frames, and the hot-key table.
#pragma once
#include <cstdint>

struct Context;
struct RunState;

// The matching rule of hot keys and the exit key: the upper-cased key equals
// the stored one and, for an extended key (0), so does the scan code.
bool HotKeyMatches(uint8_t key, uint8_t scan, uint8_t entryKey, uint8_t entryScan);

void LoadHotKeys(Context& cx);
bool FindHotKey(const RunState& s, uint8_t key, uint8_t scan, int32_t& target, bool& isSubprogram);
bool IsExitKey(const RunState& s, uint8_t key, uint8_t scan);
void HandleFrameKey(Context& cx, uint8_t key, uint8_t scan, char frameType, int32_t escBackTarget, bool& hotKeyTaken,
                    bool& escPressed);
