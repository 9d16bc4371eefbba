// The one table of the PC keyboard's pairs for the keys of a host's
// keyboard, shared by the window and web hosts.
#include "hosts/common/pc_keys.h"

#include "hosts/common/key_names.h"
#include "pc/cp437.h"
#include "pc/utf8.h"

namespace pckeys {
namespace {

KeyAction Key(uint8_t ch, uint8_t scan) { return KeyAction{KeyKind::kKey, pc::KeyStroke{ch, scan}}; }
constexpr KeyAction kText{KeyKind::kText, {}};

KeyAction Named(const std::string& name) {
  const auto key = keynames::KeyFromName(name);
  if (!key) return KeyAction{};
  return KeyAction{KeyKind::kKey, *key};
}

// The grey keys and, with Num Lock off, the keypad's digits.
struct NavigationKey {
  Physical key;
  int keypadDigit;  // -1: the keypad's period
  const char* name;
  const char* ctrlName;  // nullptr: Ctrl gives the plain key
};
constexpr NavigationKey kNavigation[] = {
    {Physical::kHome, 7, "Home", "Ctrl-Home"},    {Physical::kUp, 8, "Up", nullptr},
    {Physical::kPgUp, 9, "PgUp", "Ctrl-PgUp"},    {Physical::kLeft, 4, "Left", "Ctrl-Left"},
    {Physical::kRight, 6, "Right", "Ctrl-Right"}, {Physical::kEnd, 1, "End", "Ctrl-End"},
    {Physical::kDown, 2, "Down", nullptr},        {Physical::kPgDn, 3, "PgDn", "Ctrl-PgDn"},
    {Physical::kIns, 0, "Ins", nullptr},          {Physical::kDel, -1, "Del", nullptr},
};

// Ctrl with a character key, as the PC's keyboard gives it.
KeyAction CtrlCharacter(char ch) {
  if (ch >= 'a' && ch <= 'z') {
    if (ch == 'c') return KeyAction{KeyKind::kBreak, {}};
    return Key(static_cast<uint8_t>(ch - 'a' + 1), 0);
  }
  switch (ch) {
    case '2':
    case '@': return Key(0, 3);  // Ctrl-@
    case '[': return Key(27, 0);
    case '\\': return Key(28, 0);
    case ']': return Key(29, 0);
    case '6': return Key(30, 0);
    case '-': return Key(31, 0);
    default: return KeyAction{};
  }
}

KeyAction AltCharacter(char ch) {
  if (ch >= 'a' && ch <= 'z') return Named(std::string("Alt-") + static_cast<char>('A' + (ch - 'a')));
  if (ch >= '0' && ch <= '9') return Named(std::string("Alt-") + ch);
  return KeyAction{};  // the PC's Alt with other keys types nothing here
}

}  // namespace

KeyAction ActionFor(PhysicalKey key, Modifiers mods) {
  if (key.key == Physical::kFunction) {
    if (key.number < 1 || key.number > 12) return KeyAction{};
    // The PC looks at Alt first, then Ctrl, then Shift.
    const char* prefix = mods.alt ? "Alt-" : mods.ctrl ? "Ctrl-" : mods.shift ? "Shift-" : "";
    return Named(std::string(prefix) + "F" + std::to_string(key.number));
  }
  for (const NavigationKey& nav : kNavigation) {
    const bool keypad = (key.key == Physical::kKeypadDigit && key.number == nav.keypadDigit) ||
                        (key.key == Physical::kKeypadPeriod && nav.keypadDigit == -1);
    if (key.key != nav.key && !keypad) continue;
    // With Num Lock the keypad types its digit (Shift turns it back).
    if (keypad && mods.numLock && !mods.shift) return kText;
    return Named(mods.ctrl && nav.ctrlName != nullptr ? nav.ctrlName : nav.name);
  }
  switch (key.key) {
    case Physical::kEnter:
    case Physical::kKeypadEnter: return mods.ctrl ? Key(10, 0) : Key(13, 0);  // Ctrl-Enter is line feed
    case Physical::kEscape: return Key(27, 0);
    case Physical::kBackspace: return mods.ctrl ? Key(127, 0) : Key(8, 0);
    case Physical::kTab: return mods.shift ? Named("Shift-Tab") : Key(9, 0);
    case Physical::kSpace:
      if (mods.ctrl || mods.alt) return Key(32, 0);
      return kText;
    case Physical::kPause: return mods.ctrl ? KeyAction{KeyKind::kBreak, {}} : KeyAction{};
    case Physical::kKeypadDigit:  // only 5 is left: it moves nothing
      return mods.numLock ? kText : KeyAction{};
    case Physical::kKeypadOperator: return mods.ctrl || mods.alt ? KeyAction{} : kText;
    case Physical::kCharacter:
      if (mods.alt) return AltCharacter(key.ch);
      if (mods.ctrl) return CtrlCharacter(key.ch);
      return kText;  // the character comes as text
    default: return KeyAction{};
  }
}

void KeysForText(const std::string& utf8, std::deque<pc::KeyStroke>& keys) {
  size_t at = 0;
  while (at < utf8.size()) {
    const pc::Utf8Char c = pc::DecodeUtf8(utf8, at);
    at += c.length;
    if (c.cp == pc::kNotUtf8) continue;
    const int code = pc::UnicodeToCp437(c.cp);
    if (code < 32) continue;  // no code, or the symbol of a control key
    keys.push_back(pc::KeyStroke{static_cast<uint8_t>(code), 0});
  }
}

}  // namespace pckeys
