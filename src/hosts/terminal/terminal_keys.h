// Terminal input as the PC's (character, scan code) pairs. The whole mapping
// lives in terminal_keys.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"

namespace termhost {

enum class KeyKind {
  kNone,   // nothing the PC keyboard could type
  kKey,    // a key pair
  kBreak,  // Ctrl-C: ends the run at once, as Ctrl-Break
};

struct KeyAction {
  KeyKind kind = KeyKind::kNone;
  pc::KeyStroke key;
  bool operator==(const KeyAction&) const = default;
};

// A character typed on its own: control characters as the PC's control keys
// (Enter 13, Backspace 8 for both DEL and BS, Ctrl-letters 1..26), printable
// characters through code page 437 where it has them.
KeyAction ActionForCharacter(char32_t ch);

// A character that came hard on the heels of an Esc, which is how terminals
// send Alt: Alt-letters give the letter key's scan code, Alt-digits 120..129.
// kNone when the pair is not an Alt key (then it is Esc and the character).
KeyAction ActionForAltCharacter(char32_t ch);

// A terminal capability that names a key sequence ("kf1", "kLFT5") and the
// pair the key gives.
struct KeyCapability {
  std::string capName;
  pc::KeyStroke key;
};
// Every key capability the host asks the terminal description for.
const std::vector<KeyCapability>& KeyCapabilities();

}  // namespace termhost
