// The terminal host: the 80x25 screen drawn through ncursesw, keys read as
// the PC's (character, scan code) pairs, the terminal given back on every
// way out.
#pragma once
#include <memory>
#include <string>
#include "pc/host.h"

struct TerminalOptions {
  bool mono = false;        // monochrome attributes (video mode 7)
  std::string recordCast;   // asciicast file to write, or empty
};

// Takes over the terminal. Returns nullptr, leaving the terminal alone, when
// standard input or output is not a terminal or curses cannot start on it.
std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions& options);
