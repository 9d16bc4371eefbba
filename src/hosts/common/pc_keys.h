// The PC keyboard's answer to a key pressed on any host's keyboard: the
// window host (SDL key codes) and the web host (the browser's key codes)
// each name their key as a PhysicalKey, and this one table gives the PC's
// (character, scan code) pair, or says that the key types text.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "pc/host.h"

namespace pckeys {

enum class KeyKind {
  kNone,   // nothing the PC keyboard would give
  kKey,    // a key pair
  kText,   // a character: the host hands it over as text, in the layout's own form
  kBreak,  // Ctrl-C or Ctrl-Break: ends the run at once
};

struct KeyAction {
  KeyKind kind = KeyKind::kNone;
  pc::KeyStroke key;
  bool operator==(const KeyAction&) const = default;
};

// A key by where it sits, whatever the host calls it.
enum class Physical {
  kNone,
  kFunction,  // F1..F12: `number`
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
  kKeypadDigit,  // the keypad's 0..9: `number`
  kKeypadPeriod,
  kKeypadOperator,  // / * - +
  kEnter,
  kKeypadEnter,
  kEscape,
  kBackspace,
  kTab,
  kSpace,
  kPause,
  kCharacter,  // any other key that types: `ch`, its unshifted ASCII ('a', '2', '[')
  kModifier,   // Shift, Ctrl, Alt, locks: never a key of their own
};

struct PhysicalKey {
  Physical key = Physical::kNone;
  int number = 0;
  char ch = 0;
  bool operator==(const PhysicalKey&) const = default;
};

struct Modifiers {
  bool ctrl = false;
  bool alt = false;  // the left Alt only: the right one is AltGr on many layouts
  bool shift = false;
  bool numLock = false;
};

KeyAction ActionFor(PhysicalKey key, Modifiers mods);

// Text (UTF-8) as the keys that type it: each character through code page
// 437; characters it has no code for, and control characters, give nothing.
void KeysForText(const std::string& utf8, std::deque<pc::KeyStroke>& keys);

}  // namespace pckeys
