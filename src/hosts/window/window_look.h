// How the window shows a PC text cell: the 16-colour palette, colour and
// monochrome attributes, blinking, the cursor's scan lines in the 16-line
// cell, and where the 640x400 picture goes in a window of any size. Pure
// decisions, so tables of cases test them without a window.
#pragma once
#include <cstdint>

#include "hosts/common/cell_look.h"
#include "pc/screen_geometry.h"

namespace winhost {

constexpr int kScreenWidthPx = pc::kScreenCols * 8;
constexpr int kScreenHeightPx = pc::kScreenRows * 16;
using hostcommon::kCellLines;  // scan lines of a character cell

// Palette colour 0..15 as 0xAARRGGBB (opaque), the adapter's 00/55/AA/FF
// levels with brown's halved green.
uint32_t PaletteArgb(int colour);

// What one cell shows: palette colours of the glyph's pixels and of the
// rest, and whether an underline (monochrome) is drawn under the glyph.
struct CellPaint {
  int fg = 7;
  int bg = 0;
  bool glyph = true;  // false: the glyph is hidden (blink off, invisible)
  bool underline = false;
  bool blinks = false;  // the attribute asks for blinking
  bool operator==(const CellPaint&) const = default;
};

// A colour-adapter attribute: low nibble foreground, bits 4..6 background,
// bit 7 blink (the adapter's power-on setting, not a bright background).
// `blinkVisible` is the blink's phase: in its hidden half a blinking cell
// shows only its background.
CellPaint ColourPaint(uint8_t attr, bool blinkVisible);
// A monochrome-adapter attribute: light grey on black; x0h/x8h invisible
// (the blink bit aside), 70h reverse, foreground 1 underlined, bit 3
// intense, bit 7 blink.
CellPaint MonoPaint(uint8_t attr, bool blinkVisible);
CellPaint PaintFor(uint8_t attr, bool mono, bool blinkVisible);

// The underline's scan line in the 16-line cell.
constexpr int kUnderlineRow = 14;

// The cursor's scan lines and the blink rates, shared with the other hosts
// that draw pixels.
using hostcommon::BlinkAt;
using hostcommon::BlinkPhase;
using hostcommon::CursorRows;
using hostcommon::CursorRowsFor;
using hostcommon::kCursorBlinkHalfMs;
using hostcommon::kTextBlinkHalfMs;
using hostcommon::NextBlinkChangeMs;

// The largest rectangle of the screen's 8:5 shape that fits the window's
// drawable area, centred; the rest stays black.
struct PixelBox {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelBox&) const = default;
};
PixelBox Letterbox(int outputWidth, int outputHeight);

// The largest whole-number scale (1 to maxScale) at which the 640x400
// screen and room for the window's title bar fit the display's usable
// area; 1 when not even that fits.
int FitScale(int usableWidth, int usableHeight, int maxScale);
constexpr int kTitleBarAllowancePx = 48;

// What the window shows while a command runs: the command's output goes to
// the terminal the player was started from, so the window says so instead
// of showing the last screen (whose "press a key" would mislead).
void AsideScreen(uint8_t cells[pc::kScreenBytes]);

}  // namespace winhost
