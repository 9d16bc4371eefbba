// Key scripts of the headless host.
//
// Tokens are separated by blanks. A token is a key: one printable character
// (`a`, `Y`, `5`, or a character of code page 437 written in UTF-8), a key
// name of hosts/common/key_names.h (`Enter`, `F1`, `Ctrl-A`, ...), `chr:N`
// (character N) or `scan:N` (the extended key 0, N), N from 0 to 255; or
// `"text"`, every character of the text a key (the text may hold blanks; the
// key `"` itself is written chr:34). `+N` before a key presses it N ms after
// the key before it was pressed (or after the start), whether or not the
// player is waiting; a key without it is pressed when the player next waits
// for a key with none waiting. In a script file `#` starts a comment that
// runs to the end of the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host.h"

struct ScriptKey {
  pc::KeyStroke key;
  int64_t afterMs = -1;  // -1: pressed when the player waits for it
  bool operator==(const ScriptKey&) const = default;
};

// Parses a script. Returns false and a one-line message naming the bad
// token on an error; `keys` then holds what came before it.
bool ParseKeyScript(const std::string& text, bool fromFile, std::vector<ScriptKey>& keys, std::string& error);
