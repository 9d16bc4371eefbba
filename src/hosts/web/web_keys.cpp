// The web host's one table of keys: the browser's key codes as the shared
// table's keys.
#include "hosts/web/web_keys.h"

#include <cstring>

namespace webhost {
namespace {

using pckeys::Physical;
using pckeys::PhysicalKey;

struct NamedCode {
  const char* code;
  Physical key;
};
constexpr NamedCode kCodes[] = {
    {"Home", Physical::kHome},
    {"ArrowUp", Physical::kUp},
    {"PageUp", Physical::kPgUp},
    {"ArrowLeft", Physical::kLeft},
    {"ArrowRight", Physical::kRight},
    {"End", Physical::kEnd},
    {"ArrowDown", Physical::kDown},
    {"PageDown", Physical::kPgDn},
    {"Insert", Physical::kIns},
    {"Delete", Physical::kDel},
    {"NumpadDecimal", Physical::kKeypadPeriod},
    {"NumpadDivide", Physical::kKeypadOperator},
    {"NumpadMultiply", Physical::kKeypadOperator},
    {"NumpadSubtract", Physical::kKeypadOperator},
    {"NumpadAdd", Physical::kKeypadOperator},
    {"Enter", Physical::kEnter},
    {"NumpadEnter", Physical::kKeypadEnter},
    {"Escape", Physical::kEscape},
    {"Backspace", Physical::kBackspace},
    {"Tab", Physical::kTab},
    {"Space", Physical::kSpace},
    {"Pause", Physical::kPause},
    {"ShiftLeft", Physical::kModifier},
    {"ShiftRight", Physical::kModifier},
    {"ControlLeft", Physical::kModifier},
    {"ControlRight", Physical::kModifier},
    {"AltLeft", Physical::kModifier},
    {"AltRight", Physical::kModifier},
    {"MetaLeft", Physical::kModifier},
    {"MetaRight", Physical::kModifier},
    {"CapsLock", Physical::kModifier},
    {"NumLock", Physical::kModifier},
    {"ScrollLock", Physical::kModifier},
};

// The character keys the PC's Ctrl and Alt combine with, by position on
// the US layout (as the PC's own scan codes are).
struct CharacterCode {
  const char* code;
  char ch;
};
constexpr CharacterCode kCharacterCodes[] = {
    {"Minus", '-'},      {"Equal", '='},     {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Backslash", '\\'}, {"Semicolon", ';'}, {"Quote", '\''},      {"Backquote", '`'},
    {"Comma", ','},      {"Period", '.'},    {"Slash", '/'},       {"IntlBackslash", '\0'},
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number after `prefix` when the rest is all digits, else -1.
int NumberAfter(const std::string& s, const char* prefix) {
  if (!StartsWith(s, prefix)) return -1;
  const std::string rest = s.substr(std::strlen(prefix));
  if (rest.empty() || rest.size() > 2) return -1;
  int n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// True when the key value is one character (UTF-8), not a key's name.
bool IsOneCharacter(const std::string& key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  return key.size() == length;
}

}  // namespace

PhysicalKey PhysicalForCode(const std::string& code) {
  if (const int n = NumberAfter(code, "F"); n >= 1 && n <= 12) return {Physical::kFunction, n, 0};
  if (const int n = NumberAfter(code, "Numpad"); n >= 0 && n <= 9) return {Physical::kKeypadDigit, n, 0};
  if (code.size() == 4 && StartsWith(code, "Key") && code[3] >= 'A' && code[3] <= 'Z')
    return {Physical::kCharacter, 0, static_cast<char>(code[3] - 'A' + 'a')};
  if (code.size() == 6 && StartsWith(code, "Digit") && code[5] >= '0' && code[5] <= '9')
    return {Physical::kCharacter, 0, code[5]};
  for (const NamedCode& named : kCodes)
    if (code == named.code) return {named.key, 0, 0};
  for (const CharacterCode& character : kCharacterCodes)
    if (code == character.code) return {Physical::kCharacter, 0, character.ch};
  return {};
}

KeyDownEffect TakeKeyDown(const std::string& code, const std::string& key, pckeys::Modifiers mods,
                          std::deque<pc::KeyStroke>& keys) {
  KeyDownEffect effect;
  PhysicalKey physical = PhysicalForCode(code);
  // A key the browser has no code for that still types (some layouts'
  // extra keys, on-screen keyboards) is a character key.
  if (physical.key == Physical::kNone && IsOneCharacter(key)) physical = {Physical::kCharacter, 0, '\0'};
  const pckeys::KeyAction action = pckeys::ActionFor(physical, mods);
  switch (action.kind) {
    case pckeys::KeyKind::kKey:
      keys.push_back(action.key);
      effect.handled = true;
      break;
    case pckeys::KeyKind::kBreak:
      effect.breakRequested = true;
      effect.handled = true;
      break;
    case pckeys::KeyKind::kText: {
      // The character the layout types; a dead key's accent comes with the
      // key after it.
      if (!IsOneCharacter(key)) break;
      const size_t before = keys.size();
      pckeys::KeysForText(key, keys);
      effect.handled = keys.size() != before;
      break;
    }
    case pckeys::KeyKind::kNone: break;
  }
  return effect;
}

}  // namespace webhost
