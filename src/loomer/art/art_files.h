// Screens drawn in text-art editors: ANSI files (code page 437 text with
// the escape sequences such editors write), BIN files (character and
// attribute pairs) and XBin files (raw or compressed), each with the SAUCE
// record that may follow it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace loomer {

// A picture of width x height cells, character and attribute per cell, row
// after row.
struct ArtImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> cells;
  std::vector<std::string> warnings;  // what the player will show otherwise
};

// The SAUCE record at the end of a file (128 bytes from "SAUCE00"); the
// art's data ends before it, its comment block and the end-of-file byte.
struct SauceRecord {
  bool present = false;
  uint8_t dataType = 0;
  uint8_t fileType = 0;
  uint16_t info1 = 0;   // ANSI: width in characters
  uint16_t info2 = 0;   // ANSI: number of lines
  uint8_t flags = 0;    // bit 0: bright backgrounds instead of blinking
  size_t dataSize = 0;  // bytes of art before the record
};
SauceRecord ReadSauce(const std::vector<uint8_t>& bytes);

// Each decoder gives false and a message for a file it cannot take, or one
// wider than 80 columns or taller than 25 rows.
bool DecodeAnsi(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error);
bool DecodeBin(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error);
bool DecodeXBin(const std::vector<uint8_t>& bytes, ArtImage& out, std::string& error);

// By the name's ending: .ans, .bin, .xb (any case).
enum class ArtKind { kNone, kAnsi, kBin, kXBin };
ArtKind ArtKindOf(const std::string& path);
bool ReadArtFile(const std::string& path, ArtImage& out, std::string& error);

// The source of a presentation of one frame showing the picture (loomer
// import): its characters in a screen block, its colours in a colour grid.
std::string ImportArtSource(const ArtImage& art, const std::string& fileName);

}  // namespace loomer
