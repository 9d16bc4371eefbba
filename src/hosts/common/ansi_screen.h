// Video memory and the cursor as terminal escape bytes: UTF-8 glyphs of code
// page 437, SGR colours in the sixteen-colour palette, cursor positioning.
// The recordings of every host draw through this, so a recording plays back
// the same whichever host made it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "pc/host.h"
#include "pc/screen_geometry.h"

namespace ansiscreen {

// The ANSI colour number (0..15: black, red, green, yellow, blue, magenta,
// cyan, white, then the bright ones) of PC colour pcColour (0..15: black,
// blue, green, cyan, red, magenta, brown, light grey, then the bright ones).
int AnsiColour(int pcColour);

// The SGR escape that selects a colour-text attribute from scratch: low
// nibble foreground (90..97 for the bright half), bits 4..6 background,
// bit 7 blink.
std::string SgrFor(uint8_t attr);

// The colour attribute that looks like a monochrome adapter's attribute:
// invisible cells black, reverse video black on light grey, intense white,
// everything else light grey (underline cannot be shown in colour); the
// blink bit is kept.
uint8_t MonoAsColour(uint8_t attr);

// Bit 5 of the start line hides the cursor, as does a start below the end.
bool CursorShown(const pc::CursorState& cursor);

// What the terminal shows now, so that the next picture sends only what
// changed.
struct ShownScreen {
  bool valid = false;  // false: nothing known, the next picture is drawn whole
  std::array<uint8_t, pc::kScreenBytes> cells{};
  int cursorCol = 1;
  int cursorRow = 1;
  bool cursorShown = true;
};

// The bytes that bring a terminal of 80 x 25 (or more) cells from `shown` to
// `cells` and `cursor`, and `shown` brought up to date. The first picture
// resets the rendition and clears the screen; later ones send only the
// cells that changed and the cursor when it moved or changed. Nothing is
// sent when nothing changed.
std::string RenderUpdate(ShownScreen& shown, const uint8_t* cells, const pc::CursorState& cursor);

}  // namespace ansiscreen
