// The window host's options, apart from the window itself: the program
// reads them without loading the module that draws the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WindowOptions {
  bool mono = false;  // monochrome attributes (video mode 7)
  // Window pixels per PC pixel at the start; 0: the largest whole number
  // that fits the display's usable area.
  int scale = 0;
  bool fullscreen = false;  // start in full screen (Alt-Enter toggles)
  // The presentation's name, shown in the window's title before the
  // program's ("DEMO — Lessonloom"); empty: the program's alone.
  std::string name;
  // Refuse a display that shows nothing (no DISPLAY or WAYLAND_DISPLAY, a
  // video driver such as "dummy"): a run nobody could see would go on for
  // ever. Tests of the host itself in the dummy driver turn it off.
  bool requireVisible = true;
  std::string fontPath;               // a PSF font to take glyphs from first, or empty
  std::vector<std::string> fontDirs;  // where to look for fonts; empty: the usual places
  // The shortest time between two paintings, so that a run of short waits
  // is not slowed by drawing: the adapter's own frame. 0 paints every change
  // at once.
  int64_t frameMs = 14;
};

constexpr int kMaxWindowScale = 8;

// The window's title for a presentation's name (empty: none yet); a dash
// of ASCII where the locale cannot carry the long one.
inline std::string WindowTitle(const std::string& name, bool utf8) {
  if (name.empty()) return "Lessonloom";
  return name + (utf8 ? " \u2014 " : " - ") + "Lessonloom";
}

// How every "no display" failure of the window host begins, so that the
// program can tell it from the others by its own exit code.
inline constexpr char kWindowNoDisplay[] = "no display to open a window on";
