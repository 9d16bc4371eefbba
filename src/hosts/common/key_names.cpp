#include "hosts/common/key_names.h"
#include "hosts/common/near_names.h"
#include "pc/cp437.h"

#include <cstdint>

namespace keynames {
namespace {

pc::KeyStroke Ch(int ch) { return pc::KeyStroke{static_cast<uint8_t>(ch), 0}; }
pc::KeyStroke Ext(int scan) { return pc::KeyStroke{0, static_cast<uint8_t>(scan)}; }

// The scan codes of the letter keys, A to Z, as the PC keyboard has them.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::vector<NamedKey> BuildTable() {
  std::vector<NamedKey> t = {
      {"Enter", Ch(13)},       {"Esc", Ch(27)},          {"Backspace", Ch(8)},   {"Tab", Ch(9)},
      {"Space", Ch(32)},       {"Shift-Tab", Ext(15)},   {"Home", Ext(71)},      {"Up", Ext(72)},
      {"PgUp", Ext(73)},       {"Left", Ext(75)},        {"Right", Ext(77)},     {"End", Ext(79)},
      {"Down", Ext(80)},       {"PgDn", Ext(81)},        {"Ins", Ext(82)},       {"Del", Ext(83)},
      {"Ctrl-Left", Ext(115)}, {"Ctrl-Right", Ext(116)}, {"Ctrl-End", Ext(117)}, {"Ctrl-PgDn", Ext(118)},
      {"Ctrl-Home", Ext(119)}, {"Ctrl-PgUp", Ext(132)},
  };
  // Function keys: F1..F10 are contiguous per shift state; F11 and F12 came
  // later and sit at 133 upwards.
  const struct {
    const char* prefix;
    int firstScan;
    int f11Scan;
  } kFunctionRows[] = {{"", 59, 133}, {"Shift-", 84, 135}, {"Ctrl-", 94, 137}, {"Alt-", 104, 139}};
  for (const auto& row : kFunctionRows) {
    for (int i = 1; i <= 10; ++i)
      t.push_back({std::string(row.prefix) + "F" + std::to_string(i), Ext(row.firstScan + i - 1)});
    t.push_back({std::string(row.prefix) + "F11", Ext(row.f11Scan)});
    t.push_back({std::string(row.prefix) + "F12", Ext(row.f11Scan + 1)});
  }
  for (int i = 0; i < 26; ++i) {
    const std::string letter(1, static_cast<char>('A' + i));
    t.push_back({"Ctrl-" + letter, Ch(i + 1)});
    t.push_back({"Alt-" + letter, Ext(kLetterScan[i])});
  }
  // Alt with the digit row: Alt-1 .. Alt-9 are 120..128, Alt-0 is 129.
  for (int d = 1; d <= 9; ++d) t.push_back({"Alt-" + std::to_string(d), Ext(119 + d)});
  t.push_back({"Alt-0", Ext(129)});
  return t;
}

}  // namespace

const std::vector<NamedKey>& KeyNameTable() {
  static const std::vector<NamedKey> table = BuildTable();
  return table;
}

// Other tools' names for keys of the table (key scripts written for
// terminal multiplexers, X input tools and browsers use them).
struct KeyAlias {
  const char* alias;
  const char* name;
};
constexpr KeyAlias kAliases[] = {
    {"Escape", "Esc"},       {"Return", "Enter"},    {"BackSpace", "Backspace"}, {"Delete", "Del"},
    {"Insert", "Ins"},       {"PageUp", "PgUp"},     {"PageDown", "PgDn"},       {"Page_Up", "PgUp"},
    {"Page_Down", "PgDn"},   {"Prior", "PgUp"},      {"Next", "PgDn"},           {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},   {"ArrowLeft", "Left"},  {"ArrowRight", "Right"},    {"BTab", "Shift-Tab"},
    {"ISO_Left_Tab", "Shift-Tab"},
};

std::optional<pc::KeyStroke> KeyFromName(const std::string& name) {
  for (const auto& entry : KeyNameTable())
    if (pc::SameIgnoringAsciiCase(entry.name, name)) return entry.key;
  for (const KeyAlias& alias : kAliases)
    if (pc::SameIgnoringAsciiCase(alias.alias, name)) return KeyFromName(alias.name);
  return std::nullopt;
}

std::string KeyNameSuggestion(const std::string& name) {
  std::vector<std::string> names;
  for (const auto& entry : KeyNameTable()) names.push_back(entry.name);
  const std::string near = hostcommon::NearestName(name, names);
  return near.empty() ? "" : " (did you mean " + near + "?)";
}

std::string NameOfKey(pc::KeyStroke key) {
  // Printable characters stand for themselves (the blank is "Space").
  if (key.ch > 32 && key.ch < 127) return std::string(1, static_cast<char>(key.ch));
  for (const auto& entry : KeyNameTable())
    if (entry.key == key) return entry.name;
  if (key.ch != 0) return "chr:" + std::to_string(key.ch);
  return "scan:" + std::to_string(key.scan);
}

}  // namespace keynames
