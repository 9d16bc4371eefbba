// The terminal host: the 80x25 screen drawn through ncursesw, keys read as
// the PC's (character, scan code) pairs, the terminal given back on every
// way out.
#pragma once
#include <memory>
#include <string>
#include "pc/host.h"

struct TerminalOptions {
  // Monochrome attributes whatever the video mode (it is 7 on a monochrome
  // machine anyway). Recordings of a run wrap the host (hosts/export).
  bool mono = false;
};

// Takes over the terminal. Returns nullptr, leaving the terminal alone, when
// standard input or output is not a terminal, curses cannot start on it, or
// its description cannot place the cursor (TERM=dumb); `why`, when given,
// then says what the terminal lacks (empty when curses did not know it).
std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions& options, std::string* why = nullptr);
