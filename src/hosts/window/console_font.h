// The PC's 8x16 character set for the window: console fonts (PSF1 or PSF2,
// often gzipped) read and re-ordered into code page 437 through their
// Unicode tables. The console fonts hold the adapter's own glyphs, but in
// their own order and each with only part of the 256 codes, so a code comes
// from the first font of a list that has its glyph.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace winhost {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// A parsed console font. Glyph g's row r is the byte
// bitmaps[g * bytesPerGlyph + r * bytesPerRow] onwards, leftmost pixel in
// the top bit.
struct PsfFont {
  int width = 0;
  int height = 0;
  int glyphCount = 0;
  int bytesPerRow = 0;
  int bytesPerGlyph = 0;
  std::vector<uint8_t> bitmaps;
  bool hasUnicodeTable = false;
  // Code point -> glyph, single code points only (the table's sequences
  // describe combined characters, which the PC never shows).
  std::unordered_map<char32_t, int> glyphOf;
};

// Parses PSF1 or PSF2 bytes (already decompressed). False, with a reason,
// when the bytes are not a whole font.
bool ParsePsf(const std::vector<uint8_t>& bytes, PsfFont& font, std::string& error);

// The 256 glyphs of code page 437, 16 rows of 8 pixels each.
struct PcFont {
  uint8_t rows[256][kGlyphHeight] = {};
  bool present[256] = {};
};

// Takes the glyph of every code not yet present from `font`, when it is an
// 8x16 font that has it (through the Unicode table, or by position in a
// font without one, which is in the PC's own order). Returns how many
// codes it supplied.
int FillFromFont(const PsfFont& font, PcFont& pc);

// Codes no font supplied show the glyph of their plain stand-in (an accent
// missing shows the bare letter), else a blank. Returns how many were empty.
int FillGaps(PcFont& pc);

// The whole contents of a font file, gunzipped when it is compressed.
bool ReadFontFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The font files to try, best first: `explicitPath` when not empty, then
// the known VGA fonts and then any other 8x16 VGA font in `fontDirs`.
std::vector<std::string> FontCandidates(const std::string& explicitPath, const std::vector<std::string>& fontDirs);
// Where console fonts are installed.
const std::vector<std::string>& StandardFontDirs();

// Builds the PC font from the candidates. False, with a message fit for
// the viewer, when no usable font file exists (or `explicitPath` cannot be
// used).
bool LoadPcFont(const std::string& explicitPath, const std::vector<std::string>& fontDirs, PcFont& pc,
                std::string& error);

}  // namespace winhost
