// How the window shows a PC text cell: the 16-colour palette, colour and
// monochrome attributes, blinking, the cursor's scan lines in the 16-line
// cell, and where the 640x400 picture goes in a window of any size. Pure
// decisions, so tables of cases test them without a window.
#pragma once
#include <cstdint>
#include "pc/screen_geometry.h"

namespace winhost {

constexpr int kScreenWidthPx = pc::kScreenCols * 8;
constexpr int kScreenHeightPx = pc::kScreenRows * 16;
constexpr int kCellLines = 16;  // scan lines of a character cell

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

// The cursor as rows top..bottom (0..15) of the 16-line cell.
struct CursorRows {
  bool shown = false;
  int top = 0;
  int bottom = 0;
  bool operator==(const CursorRows&) const = default;
};
// The scan lines the program set are the adapter's: 8-line cells on the
// colour adapter, 14-line ones on the monochrome. They are scaled to the
// 16-line cell; lines past the adapter's cell but within 16 are taken as
// they stand, as a VGA would. Bit 5 of the start hides the cursor, as does a
// start below the end or past the cell.
CursorRows CursorRowsFor(uint8_t startLine, uint8_t endLine, bool mono);

// Blinking as the adapter times it from its 70 Hz frames: characters 16
// frames on, 16 off (about 2 Hz); the cursor twice as fast.
constexpr int64_t kTextBlinkHalfMs = 229;
constexpr int64_t kCursorBlinkHalfMs = 114;
struct BlinkPhase {
  bool textVisible = true;
  bool cursorVisible = true;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase BlinkAt(int64_t nowMs);
// The first time after nowMs at which either phase changes.
int64_t NextBlinkChangeMs(int64_t nowMs);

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
