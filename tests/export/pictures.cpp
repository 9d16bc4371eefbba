/*
 * Decodes PNG bytes to plain RGB pixels, obtains a reference PNG from the external ansilove
 * command, and words the first mismatch between two pictures as text. A test takes the 4000-byte
 * screen built here, renders it in two ways, brings both results to Picture and compares those. A
 * failed decode returns false and a failed command returns an empty string, so callers check these
 * before they compare.
 */
#include "export/pictures.h"

#include <gd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace exporttest {

bool DecodePng(const std::string& bytes, Picture& picture) {
  gdImagePtr image = gdImageCreateFromPngPtr(static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
  if (image == nullptr) return false;
  picture.width = gdImageSX(image);
  picture.height = gdImageSY(image);
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      // In a palette image this value is an index into the colour table, in a true-colour image
      // the packed colour itself, so the two kinds are unpacked differently.
      const int c = gdImageGetPixel(image, x, y);
      Rgb& p = picture.pixels[static_cast<size_t>(y) * picture.width + x];
      if (gdImageTrueColor(image))
        p = {static_cast<uint8_t>(gdTrueColorGetRed(c)), static_cast<uint8_t>(gdTrueColorGetGreen(c)),
             static_cast<uint8_t>(gdTrueColorGetBlue(c))};
      else
        p = {static_cast<uint8_t>(gdImageRed(image, c)), static_cast<uint8_t>(gdImageGreen(image, c)),
             static_cast<uint8_t>(gdImageBlue(image, c))};
    }
  gdImageDestroy(image);
  return true;
}

std::string AnsiloveCommandPng(const uint8_t* cells, const exporthost::PictureOptions& options,
                               const std::string& workDir) {
  const std::string in = workDir + "/screen.bin";
  const std::string out = workDir + "/screen-ansilove.png";
  {
    // The inner block closes the stream, so all 4000 bytes are on disk before the command reads
    // them.
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(cells), 4000);
  }
  std::string command = "/usr/bin/ansilove -q -t bin -c 80 -f 80x25 -b " + std::to_string(options.cellWidth);
  if (options.scale > 1) command += " -R " + std::to_string(options.scale);
  command += " -o '" + out + "' '" + in + "' >/dev/null 2>&1";
  // Removes the result of an earlier run in the same directory, which could otherwise be read back
  // as this run's picture.
  std::remove(out.c_str());
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream file(out, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string FirstDifference(const Picture& expected, const Picture& actual) {
  // Sizes must match first: the loop below uses one index for both pictures.
  if (expected.width != actual.width || expected.height != actual.height)
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  for (size_t i = 0; i < expected.pixels.size(); ++i) {
    if (expected.pixels[i] == actual.pixels[i]) continue;
    // Pixels are stored row by row: at width 640, index 1285 is x 5, y 2.
    const int x = static_cast<int>(i % expected.width);
    const int y = static_cast<int>(i / expected.width);
    std::ostringstream text;
    text << "pixel (" << x << "," << y << ") is " << int(actual.pixels[i][0]) << "," << int(actual.pixels[i][1]) << ","
         << int(actual.pixels[i][2]) << ", expected " << int(expected.pixels[i][0]) << "," << int(expected.pixels[i][1])
         << "," << int(expected.pixels[i][2]);
    return text.str();
  }
  return "";
}

std::array<uint8_t, 4000> EveryGlyphAndColour() {
  std::array<uint8_t, 4000> cells{};
  for (int i = 0; i < 2000; ++i) {
    cells[i * 2] = static_cast<uint8_t>(i % 256);
    // 2000 cells: every attribute 0..127 comes with many codes (stepping by
    // 7 keeps glyph and colour from pairing the same way on every row).
    cells[i * 2 + 1] = static_cast<uint8_t>((i * 7 + i / 256) % 128);
  }
  return cells;
}

}  // namespace exporttest
