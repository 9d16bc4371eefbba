// The browser's keys as the PC's (character, scan code) pairs: a keydown's
// `code` (where the key sits) named as the shared table's key
// (hosts/common/pc_keys.h), and its `key` (what the layout types) as text.
// Pure, so that tables of cases test it without a browser.
#pragma once
#include <deque>
#include <string>

#include "hosts/common/pc_keys.h"
#include "pc/host.h"

namespace webhost {

// The shared table's key for a KeyboardEvent.code ("KeyA", "Digit1",
// "ArrowUp", "Numpad7", "F1", ...).
pckeys::PhysicalKey PhysicalForCode(const std::string& code);

struct KeyDownEffect {
  bool handled = false;         // the PC took the key: the browser's own action is suppressed
  bool breakRequested = false;  // Ctrl-C or Ctrl-Break
};

// One keydown: its keys are appended to `keys`. `key` is the event's key
// value: a character it types ("a", "Ä", "/") or a name ("Enter", "Dead").
KeyDownEffect TakeKeyDown(const std::string& code, const std::string& key, pckeys::Modifiers mods,
                          std::deque<pc::KeyStroke>& keys);

}  // namespace webhost
