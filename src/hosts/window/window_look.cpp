/*
 * Turns text attributes into drawing instructions and works out how the 640x400 picture sits in a
 * window. PaintFor picks the colour or mono reading of an attribute; both give palette indices,
 * which PaletteArgb turns into pixels' ARGB values. The remaining functions size the window,
 * centre the picture in it and fill a notice screen in cell format. Nothing here keeps state, so
 * the blink phase comes in as an argument.
 */
#include "hosts/window/window_look.h"

#include <algorithm>
#include <cstring>
#include "pc/screen_geometry.h"

namespace winhost {
namespace {

constexpr uint32_t kPalette[16] = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF,
};

}  // namespace

uint32_t PaletteArgb(int colour) { return kPalette[colour & 15]; }

// Bit 7 means blink, so backgrounds reach only 0 to 7: 0x9E gives foreground 14 on background 1,
// blinking.
CellPaint ColourPaint(uint8_t attr, bool blinkVisible) {
  CellPaint paint;
  paint.fg = attr & 15;
  paint.bg = (attr >> 4) & 7;
  paint.blinks = (attr & 0x80) != 0;
  paint.glyph = !paint.blinks || blinkVisible;
  return paint;
}

CellPaint MonoPaint(uint8_t attr, bool blinkVisible) {
  CellPaint paint;
  paint.blinks = (attr & 0x80) != 0;
  const bool intense = (attr & 0x08) != 0;
  // The mask leaves out intensity and blink, so 0x00, 0x08, 0x80 and 0x88 all come out blank.
  if ((attr & 0x77) == 0) {
    paint.fg = 0;
    paint.bg = 0;
    paint.glyph = false;
    return paint;
  }
  if ((attr & 0x77) == 0x70) {
    paint.fg = 0;
    paint.bg = 7;
  } else {
    paint.fg = intense ? 15 : 7;
    paint.bg = 0;
    paint.underline = (attr & 0x07) == 0x01;
  }
  // The underline goes out with the glyph; the background stays, so a reversed cell blinks to a
  // solid block.
  if (paint.blinks && !blinkVisible) {
    paint.glyph = false;
    paint.underline = false;
  }
  return paint;
}

CellPaint PaintFor(uint8_t attr, bool mono, bool blinkVisible) {
  return mono ? MonoPaint(attr, blinkVisible) : ColourPaint(attr, blinkVisible);
}

// The title bar allowance is added once, unscaled. Scale 1 is returned even when it does not fit.
int FitScale(int usableWidth, int usableHeight, int maxScale) {
  int scale = maxScale;
  while (scale > 1 &&
         (kScreenWidthPx * scale > usableWidth || kScreenHeightPx * scale + kTitleBarAllowancePx > usableHeight))
    --scale;
  return scale;
}

void AsideScreen(uint8_t cells[pc::kScreenBytes]) {
  for (int i = 0; i < pc::kScreenCells; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 0x07;
  }
  const char* const lines[] = {"A command is running.",        "", "Its output and its questions are in the terminal",
                               "the player was started from.", "", "The presentation goes on here when it ends."};
  int row = 10;
  for (const char* line : lines) {
    const int length = static_cast<int>(std::strlen(line));
    const int col = (pc::kScreenCols - length) / 2;
    for (int i = 0; i < length; ++i) {
      // row and col count from 0 here.
      cells[pc::CellOffset(col + i + 1, row + 1)] = static_cast<uint8_t>(line[i]);
      cells[pc::CellOffset(col + i + 1, row + 1) + 1] = row == 10 ? 0x0F : 0x07;
    }
    ++row;
  }
}

PixelBox Letterbox(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  PixelBox box;
  // Width over height is 8:5; the side that is short decides.
  if (static_cast<int64_t>(outputWidth) * kScreenHeightPx <= static_cast<int64_t>(outputHeight) * kScreenWidthPx) {
    box.w = outputWidth;
    box.h = static_cast<int>(static_cast<int64_t>(outputWidth) * kScreenHeightPx / kScreenWidthPx);
  } else {
    // For example, 1920x1080 gives a 1728x1080 box at x 96.
    box.h = outputHeight;
    box.w = static_cast<int>(static_cast<int64_t>(outputHeight) * kScreenWidthPx / kScreenHeightPx);
  }
  box.x = (outputWidth - box.w) / 2;
  box.y = (outputHeight - box.h) / 2;
  return box;
}

}  // namespace winhost
