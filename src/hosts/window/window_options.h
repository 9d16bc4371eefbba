// The window host's options, apart from the window itself: the program
// reads them without loading the module that draws the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
