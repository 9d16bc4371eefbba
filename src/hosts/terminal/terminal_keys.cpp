// The terminal host's one table of keys: what a terminal sends, as the
// PC's (character, scan code) pairs. Pairs come from the shared key-name
// table, so the terminal and key scripts agree on every name.
#include "hosts/terminal/terminal_keys.h"

#include <string>

#include "hosts/common/key_names.h"
#include "pc/cp437.h"

namespace termhost {
namespace {

KeyAction Key(uint8_t ch, uint8_t scan) { return KeyAction{KeyKind::kKey, pc::KeyStroke{ch, scan}}; }

KeyAction Named(const std::string& name) {
  const auto key = keynames::KeyFromName(name);
  if (!key) return KeyAction{};
  return KeyAction{KeyKind::kKey, *key};
}

std::vector<KeyCapability> BuildCapabilities() {
  // Capability names of the terminal description, and the key each one is.
  // Shifted, Ctrl and Alt function keys follow the common xterm layout:
  // kf13.. Shift, kf25.. Ctrl, kf49.. Alt.
  const struct {
    const char* cap;
    const char* keyName;
  } kNamed[] = {
      {"kbs", "Backspace"},
      {"kent", "Enter"},
      {"kcbt", "Shift-Tab"},
      {"khome", "Home"},
      {"kcuu1", "Up"},
      {"kpp", "PgUp"},
      {"kcub1", "Left"},
      {"kcuf1", "Right"},
      {"kend", "End"},
      {"kcud1", "Down"},
      {"knp", "PgDn"},
      {"kich1", "Ins"},
      {"kdch1", "Del"},
      {"kLFT5", "Ctrl-Left"},
      {"kRIT5", "Ctrl-Right"},
      {"kHOM5", "Ctrl-Home"},
      {"kEND5", "Ctrl-End"},
      {"kPRV5", "Ctrl-PgUp"},
      {"kNXT5", "Ctrl-PgDn"},
      // Shift with the grey keys gives the same codes as the keys alone.
      {"kri", "Up"},
      {"kind", "Down"},
      {"kLFT", "Left"},
      {"kRIT", "Right"},
      {"kHOM", "Home"},
      {"kEND", "End"},
      {"kPRV", "PgUp"},
      {"kNXT", "PgDn"},
      {"kIC", "Ins"},
      {"kDC", "Del"},
  };
  std::vector<KeyCapability> caps;
  auto add = [&caps](const std::string& cap, const std::string& keyName) {
    const auto key = keynames::KeyFromName(keyName);
    if (key) caps.push_back(KeyCapability{cap, *key});
  };
  for (const auto& entry : kNamed) add(entry.cap, entry.keyName);
  const struct {
    int firstCap;
    const char* prefix;
  } kFunctionRows[] = {{1, ""}, {13, "Shift-"}, {25, "Ctrl-"}, {49, "Alt-"}};
  for (const auto& row : kFunctionRows)
    for (int i = 0; i < 12; ++i)
      add("kf" + std::to_string(row.firstCap + i), std::string(row.prefix) + "F" + std::to_string(i + 1));
  return caps;
}

}  // namespace

KeyAction ActionForCharacter(char32_t ch) {
  switch (ch) {
    case 3: return KeyAction{KeyKind::kBreak, {}};
    case 0: return Key(0, 3);    // Ctrl-@ (Ctrl-2 on the PC)
    case 127: return Key(8, 0);  // the terminal's Backspace is DEL
    default: break;
  }
  // Enter (13), Tab (9), Esc (27), Ctrl-letters and the other control
  // characters are what the PC gives for the same keys.
  if (ch < 32) return Key(static_cast<uint8_t>(ch), 0);
  const int code = pc::UnicodeToCp437(ch);
  if (code < 32) return KeyAction{};
  return Key(static_cast<uint8_t>(code), 0);
}

KeyAction ActionForAltCharacter(char32_t ch) {
  if (ch >= 'a' && ch <= 'z') ch -= 32;
  const bool letter = ch >= 'A' && ch <= 'Z';
  const bool digit = ch >= '0' && ch <= '9';
  if (!letter && !digit) return KeyAction{};
  return Named(std::string("Alt-") + static_cast<char>(ch));
}

const std::vector<KeyCapability>& KeyCapabilities() {
  static const std::vector<KeyCapability> caps = BuildCapabilities();
  return caps;
}

}  // namespace termhost
