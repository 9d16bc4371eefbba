// Helpers of the export tests: pictures decoded to RGB, the ansilove
// command run on a screen, and screens that use every glyph and colour.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "export/gif_reader.h"
#include "hosts/export/screen_png.h"

namespace exporttest {

using giftest::Rgb;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  bool operator==(const Picture&) const = default;
};

// False when the bytes are not a PNG that libgd reads.
bool DecodePng(const std::string& bytes, Picture& picture);
inline bool DecodePng(const std::vector<uint8_t>& bytes, Picture& picture) {
  return DecodePng(std::string(bytes.begin(), bytes.end()), picture);
}

// Runs /usr/bin/ansilove on the 4,000 bytes as a binary screen of 80
// columns with the same options; the PNG it wrote, or "" on failure.
std::string AnsiloveCommandPng(const uint8_t* cells, const exporthost::PictureOptions& options,
                               const std::string& workDir);

// Where two pictures first differ ("" when they are equal).
std::string FirstDifference(const Picture& expected, const Picture& actual);

// Every code from 0 to 255 on every one of the 128 attributes without the
// blink bit, spread over the screen.
std::array<uint8_t, 4000> EveryGlyphAndColour();

}  // namespace exporttest
