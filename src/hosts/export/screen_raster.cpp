/*
 * Renders one screen holding every glyph and colour through ScreenPng, decodes the PNG with gd,
 * and keeps the result as a GlyphAtlas of ink flags and colours. Screens are then drawn from that
 * atlas alone, as palette indices, with no further PNG work. MakeGlyphAtlas must therefore have
 * succeeded before RasterCell or RasterScreen is given the atlas.
 */
#include "hosts/export/screen_raster.h"

#include <gd.h>

#include <cstring>
#include "pc/screen_geometry.h"

namespace exporthost {
namespace {

constexpr int kGlyphColour = 15;  // the atlas draws glyphs white on black
constexpr uint8_t kFullBlock = 219;

// Cells 0..255 hold every code, white on black; cells 256..271 a full block
// in each of the sixteen colours.
void AtlasScreen(uint8_t* cells) {
  // Blanks the whole screen first, since the loops below fill only cells 0 to 271.
  for (int i = 0; i < pc::kScreenCells; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 0x07;
  }
  for (int code = 0; code < 256; ++code) {
    cells[code * 2] = static_cast<uint8_t>(code);
    cells[code * 2 + 1] = kGlyphColour;
  }
  // A full block shows its foreground at its top left pixel, so one pixel read there gives the
  // colour.
  for (int colour = 0; colour < 16; ++colour) {
    cells[(256 + colour) * 2] = kFullBlock;
    cells[(256 + colour) * 2 + 1] = static_cast<uint8_t>(colour);
  }
}

// The colour of a pixel of the unscaled atlas picture.
std::array<uint8_t, 3> PixelRgb(gdImagePtr image, int x, int y) {
  const int c = gdImageGetPixel(image, x, y);
  // gd returns a packed colour for a true colour image but a palette index otherwise, so each
  // needs its own unpacking.
  if (gdImageTrueColor(image))
    return {static_cast<uint8_t>(gdTrueColorGetRed(c)), static_cast<uint8_t>(gdTrueColorGetGreen(c)),
            static_cast<uint8_t>(gdTrueColorGetBlue(c))};
  return {static_cast<uint8_t>(gdImageRed(image, c)), static_cast<uint8_t>(gdImageGreen(image, c)),
          static_cast<uint8_t>(gdImageBlue(image, c))};
}

}  // namespace

bool MakeGlyphAtlas(const PictureOptions& options, GlyphAtlas& atlas, std::string& error) {
  error = CheckPictureOptions(options);
  if (!error.empty()) return false;
  // Keeps the requested scale for RasterCell, though the ink below is stored unscaled. After a
  // later failure the atlas must not be used.
  atlas.options = options;
  // The atlas is read at scale 1; scaling repeats pixels, as the renderer's does.
  PictureOptions unscaled = options;
  unscaled.scale = 1;
  uint8_t cells[pc::kScreenBytes];
  AtlasScreen(cells);
  std::vector<uint8_t> png;
  if (!ScreenPng(cells, unscaled, png, error)) return false;
  gdImagePtr image = gdImageCreateFromPngPtr(static_cast<int>(png.size()), png.data());
  if (image == nullptr) {
    error = "the renderer's picture cannot be read";
    return false;
  }
  const int w = options.cellWidth;
  auto cellX = [&](int cell) { return (cell % pc::kScreenCols) * w; };
  auto cellY = [&](int cell) { return (cell / pc::kScreenCols) * kCellHeight; };
  // The colours come before the ink, which is found by comparing pixels with colour 15.
  for (int colour = 0; colour < 16; ++colour)
    atlas.rgb[colour] = PixelRgb(image, cellX(256 + colour), cellY(256 + colour));
  // One byte per pixel, not one bit: 256 glyphs of 8 x 16 take 32,768 bytes.
  atlas.ink.assign(static_cast<size_t>(256 * w * kCellHeight), 0);
  for (int code = 0; code < 256; ++code)
    for (int y = 0; y < kCellHeight; ++y)
      for (int x = 0; x < w; ++x)
        atlas.ink[(code * kCellHeight + y) * w + x] =
            PixelRgb(image, cellX(code) + x, cellY(code) + y) == atlas.rgb[kGlyphColour] ? 1 : 0;
  gdImageDestroy(image);
  return true;
}

void RasterCell(const GlyphAtlas& atlas, const uint8_t* cells, int cell, uint8_t* pixels) {
  const int w = atlas.options.cellWidth;
  const int s = atlas.options.scale;
  const int width = PictureWidth(atlas.options);
  const uint8_t code = cells[cell * 2];
  const uint8_t attr = cells[cell * 2 + 1];
  const uint8_t fg = attr & 15;
  const uint8_t bg = (attr >> 4) & 7;  // as the still pictures: no blink
  const uint8_t* ink = &atlas.ink[static_cast<size_t>(code) * kCellHeight * w];
  // At width 8 and scale 2, cell 81 (row 1, column 1) starts at x 16, y 32.
  const int left = (cell % pc::kScreenCols) * w * s;
  const int top = (cell / pc::kScreenCols) * kCellHeight * s;
  if (s == 1) {  // the usual case, kept simple enough to vectorise
    for (int y = 0; y < kCellHeight; ++y) {
      uint8_t* row = &pixels[static_cast<size_t>(top + y) * width + left];
      const uint8_t* inkRow = ink + y * w;
      // Ink must be exactly 0 or 1, as negating it makes a mask of no bits or all bits. With fg 14
      // and bg 1, ink 1 gives 1 ^ 15 = 14 and ink 0 leaves 1.
      for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(bg ^ ((fg ^ bg) & -inkRow[x]));
    }
    return;
  }
  // Room for the widest case, 9 pixels at scale 8.
  uint8_t line[9 * kMaxScale];
  for (int y = 0; y < kCellHeight; ++y) {
    const uint8_t* inkRow = ink + y * w;
    for (int x = 0, at = 0; x < w; ++x)
      for (int k = 0; k < s; ++k) line[at++] = inkRow[x] ? fg : bg;
    // The widened line is built once, then copied to s successive picture rows.
    for (int k = 0; k < s; ++k)
      std::memcpy(&pixels[static_cast<size_t>(top + y * s + k) * width + left], line, static_cast<size_t>(w * s));
  }
}

// Nothing is cleared beforehand, because the cells together overwrite the whole picture.
void RasterScreen(const GlyphAtlas& atlas, const uint8_t* cells, std::vector<uint8_t>& pixels) {
  pixels.resize(static_cast<size_t>(PictureWidth(atlas.options)) * PictureHeight(atlas.options));
  for (int cell = 0; cell < pc::kScreenCells; ++cell) RasterCell(atlas, cells, cell, pixels.data());
}

}  // namespace exporthost
