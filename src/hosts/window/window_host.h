// The window host: video memory drawn in an SDL2 window with the PC's 8x16
// font and palette, blinking as the adapter blinks, the window's keys as PC
// pairs, and real time against deadlines with events taken while waiting.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/host.h"

struct WindowOptions {
  bool mono = false;     // monochrome attributes (video mode 7)
  int scale = 2;         // window pixels per PC pixel at the start
  std::string fontPath;  // a PSF font to take glyphs from first, or empty
  std::vector<std::string> fontDirs;  // where to look for fonts; empty: the usual places
  // The shortest time between two paintings, so that a run of short waits
  // is not slowed by drawing: the adapter's own frame. 0 paints every change
  // at once.
  int64_t frameMs = 14;
};

constexpr int kMaxWindowScale = 8;

// Opens the window. Returns nullptr, with a message for the viewer in
// `error`, when there is no PC font or no display to open it on.
std::unique_ptr<pc::Host> MakeWindowHost(const WindowOptions& options, std::string& error);

// The SDL window of a window host, or nullptr for any other host (for
// checks that read back what it shows).
SDL_Window* WindowOf(pc::Host& host);
