// Drawing many screens fast, pixel for pixel as the picture renderer draws
// them: its glyphs and colours are taken once, from a picture it draws of
// every glyph and colour, and then every screen is laid out from those.
// Recordings draw a picture for every change of the screen; going through
// PNG each time would cost far more than the drawing.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/export/screen_png.h"

namespace exporthost {

struct GlyphAtlas {
  PictureOptions options;
  // For each code, cellWidth x 16 bits: 1 where the glyph's foreground shows.
  std::vector<uint8_t> ink;
  // The sixteen colours, as red, green, blue.
  std::array<std::array<uint8_t, 3>, 16> rgb{};
};

// Draws the atlas screen through the renderer and reads it back. False with
// a message when the options are bad or the renderer fails.
bool MakeGlyphAtlas(const PictureOptions& options, GlyphAtlas& atlas, std::string& error);

// The screen as one palette index (0..15, the PC colour) per pixel, rows of
// PictureWidth pixels, PictureHeight rows; blinking text is shown as the
// still pictures show it.
void RasterScreen(const GlyphAtlas& atlas, const uint8_t* cells, std::vector<uint8_t>& pixels);

// Only cell `cell` (row * 80 + column, from 0) into a picture of the
// screen's size.
void RasterCell(const GlyphAtlas& atlas, const uint8_t* cells, int cell, uint8_t* pixels);

}  // namespace exporthost
