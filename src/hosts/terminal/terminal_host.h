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
// standard input or output is not a terminal or curses cannot start on it.
std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions& options);
