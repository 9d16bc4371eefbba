// The one table of key names and the PC's (character, scan code) pairs they
// stand for. Key scripts of the headless host use these names; every host
// that reads keys translates to these pairs.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "pc/host.h"

namespace keynames {

struct NamedKey {
  std::string name;  // "Enter", "F1", "Shift-F1", "Ctrl-A", "Alt-X", ...
  pc::KeyStroke key;
};

// Every named key, in a fixed order.
const std::vector<NamedKey>& KeyNameTable();

// The pair for a name (names compare without regard to case), or nothing.
// The names other tools give some keys are taken too: Escape, Return,
// BackSpace, Delete, Insert, PageUp, PageDown (and Page_Up, Page_Down,
// Prior, Next), ArrowUp and the like.
std::optional<pc::KeyStroke> KeyFromName(const std::string& name);

// For a name KeyFromName does not know: " (did you mean Enter?)" when one
// of the table's names is a near miss, else "".
std::string KeyNameSuggestion(const std::string& name);

// A name for a pair: the table's name, the character itself when it is
// printable ASCII, else "chr:N" or "scan:N".
std::string NameOfKey(pc::KeyStroke key);

}  // namespace keynames
