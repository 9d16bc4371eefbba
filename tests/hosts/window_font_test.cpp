// The window's PC font: PSF1 and PSF2 console fonts (plain or gzipped)
// parsed, their glyphs put in code page 437 order through the Unicode
// table, gaps filled, and the search for a usable font.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/window/console_font.h"

namespace winhost {
namespace {

namespace fs = std::filesystem;

// A glyph whose rows all hold `value`, so each glyph is told apart.
std::vector<uint8_t> Solid(uint8_t value, int height = 16) { return std::vector<uint8_t>(height, value); }

// Appends v low byte first, the byte order of PSF2 header fields: 16 becomes 10 00 00 00. The
// damaged-header test relies on this order, as it writes to the fourth byte of a field to make the
// value huge.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Handles one to three bytes of UTF-8, so code points up to FFFFh. For example, 0391h becomes CE
// 91 and 2500h becomes E2 94 80. A code point above that would need a fourth byte, which has no
// branch here.
void PutUtf8(std::vector<uint8_t>& b, char32_t cp) {
  if (cp < 0x80) {
    b.push_back(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    b.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
    b.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    b.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
    b.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    b.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// One glyph of a made-up PSF2 font. Its place in the list passed to Psf2 is its glyph number,
// which is what the tests expect to find in glyphOf. The fill byte is repeated in every row, so
// checking any one row tells which glyph was taken.
struct GlyphSpec {
  uint8_t fill;
  std::vector<char32_t> codePoints;
  std::vector<char32_t> sequence;  // a combined sequence after the singles
};

// A PSF2 font of 8-pixel-wide glyphs with a UTF-8 table.
std::vector<uint8_t> Psf2(const std::vector<GlyphSpec>& glyphs, int height = 16, bool table = true) {
  // The four magic bytes of PSF2, followed by seven 32-bit fields, which makes the 32 bytes that
  // the header size field states. Offsets used by the tests follow from this order: header size at
  // 8, glyph count at 16, bytes per glyph at 20.
  std::vector<uint8_t> b = {0x72, 0xB5, 0x4A, 0x86};
  Put32(b, 0);
  Put32(b, 32);
  // Flag bit 0 announces the Unicode table after the glyphs; it has to agree with the block below
  // that writes the table.
  Put32(b, table ? 1 : 0);
  Put32(b, static_cast<uint32_t>(glyphs.size()));
  // Bytes per glyph and height are the same number because a row 8 pixels wide takes exactly one
  // byte. A wider glyph would need both this field and the width changed.
  Put32(b, static_cast<uint32_t>(height));
  Put32(b, static_cast<uint32_t>(height));
  Put32(b, 8);
  for (const GlyphSpec& g : glyphs) {
    const auto rows = Solid(g.fill, height);
    b.insert(b.end(), rows.begin(), rows.end());
  }
  if (table) {
    // The table has no glyph numbers in it: entries stand in glyph order and FFh closes each one,
    // so a glyph without code points still gets its end marker. FEh opens a sequence. Neither byte
    // can occur in UTF-8 text, so they cannot be mistaken for part of a code point.
    for (const GlyphSpec& g : glyphs) {
      for (char32_t cp : g.codePoints) PutUtf8(b, cp);
      if (!g.sequence.empty()) {
        b.push_back(0xFE);
        for (char32_t cp : g.sequence) PutUtf8(b, cp);
      }
      b.push_back(0xFF);
    }
  }
  return b;
}

// A PSF1 font of 256 glyphs; glyph i is filled with `fills[i]` (0 beyond),
// and `table` maps glyphs to 16-bit code points.
std::vector<uint8_t> Psf1(const std::vector<std::pair<int, std::vector<uint16_t>>>& table,
                          const std::vector<std::pair<int, uint8_t>>& fills) {
  // Two magic bytes, the mode and the glyph height. Mode bit 02h says a Unicode table follows;
  // without it the file ends after the 256 glyphs, which is how the tests make a font with no
  // table.
  std::vector<uint8_t> b = {0x36, 0x04, static_cast<uint8_t>(table.empty() ? 0 : 0x02), 16};
  std::vector<uint8_t> glyphs(256 * 16, 0);
  // Glyph numbers must stay within 0..255, since the offset goes straight into the buffer: glyph
  // 65 fills bytes 1040 to 1055.
  for (const auto& [glyph, fill] : fills) std::memset(glyphs.data() + glyph * 16, fill, 16);
  b.insert(b.end(), glyphs.begin(), glyphs.end());
  if (!table.empty()) {
    // Walks all 256 glyphs and not just those in the table, because entries are found by position.
    // A glyph missing from the table still writes its FFFFh end marker, or every later entry would
    // belong to the wrong glyph.
    for (int g = 0; g < 256; ++g) {
      for (const auto& [glyph, cps] : table)
        if (glyph == g)
          for (uint16_t cp : cps) {
            // PSF1 code points are 16 bits, low byte first. Values go out as given, so a caller
            // can put FFFEh in the list to open a sequence.
            b.push_back(static_cast<uint8_t>(cp));
            b.push_back(static_cast<uint8_t>(cp >> 8));
          }
      b.push_back(0xFF);
      b.push_back(0xFF);
    }
  }
  return b;
}

// The entry of glyph 1 is 41, CE 91, FE, 41 CC 81, FF. The parser has to map the two code points
// before FEh and then pass over the rest up to FFh, so that glyph 2 still gets the entry after it.
TEST(PsfParsing, Psf2TableMapsSingleCodePointsAndSkipsSequences) {
  PsfFont font;
  std::string error;
  ASSERT_TRUE(
      ParsePsf(Psf2({{0x00, {U' '}, {}}, {0x11, {U'A', 0x0391}, {0x0041, 0x0301}}, {0x22, {0x2500}, {}}}), font, error))
      << error;
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 16);
  EXPECT_EQ(font.glyphCount, 3);
  EXPECT_EQ(font.glyphOf.at(U'A'), 1);
  EXPECT_EQ(font.glyphOf.at(0x0391), 1);
  EXPECT_EQ(font.glyphOf.at(0x2500), 2);
  // The combining accent of the sequence is not a glyph of its own.
  EXPECT_EQ(font.glyphOf.count(0x0301), 0u);
}

TEST(PsfParsing, Psf1TableWithSequences) {
  // Glyph 196 maps 2500h; then FFFEh opens the sequence 0020h 0301h, neither of which may become a
  // mapping from that entry.
  std::vector<uint8_t> b = Psf1({{65, {0x0041}}, {196, {0x2500, 0xFFFE, 0x0020, 0x0301}}}, {{65, 0x41}});
  PsfFont font;
  std::string error;
  ASSERT_TRUE(ParsePsf(b, font, error)) << error;
  EXPECT_EQ(font.glyphCount, 256);
  EXPECT_TRUE(font.hasUnicodeTable);
  EXPECT_EQ(font.glyphOf.at(0x41), 65);
  EXPECT_EQ(font.glyphOf.at(0x2500), 196);
  EXPECT_EQ(font.glyphOf.count(0x0301), 0u);
  // Bitmaps lie one after another, 16 bytes a glyph here, so this is the fourth row of glyph 65.
  EXPECT_EQ(font.bitmaps[65 * 16 + 3], 0x41);
}

// Every refusal must also leave a message in error, as the loop checks for each damaged file. The
// PSF2 case keeps 40 bytes: the whole 32-byte header, but only 8 of the glyph's 16 rows.
TEST(PsfParsing, DamagedFontsAreRefused) {
  const std::vector<uint8_t> good = Psf2({{0x11, {U'A'}, {}}});
  struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a font", {'h', 'e', 'l', 'l', 'o'}},
      {"psf1 header only", {0x36, 0x04, 0x00}},
      {"psf1 glyphs cut short", {0x36, 0x04, 0x00, 16, 1, 2, 3}},
      {"psf1 of zero height", {0x36, 0x04, 0x00, 0}},
      {"psf2 glyphs cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
  };
  for (auto& c : cases) {
    PsfFont font;
    std::string error;
    EXPECT_FALSE(ParsePsf(c.bytes, font, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Header fields out of bounds: the glyph count, the glyph size.
  for (size_t field : {16u, 20u, 8u}) {
    // A fresh copy each time, so one field alone is wrong. Setting its top byte turns a glyph
    // count of 1 into 7F000001h, far more than the file holds. Offset 8 does the same to the
    // header size.
    std::vector<uint8_t> bad = good;
    bad[field + 3] = 0x7F;
    PsfFont font;
    std::string error;
    EXPECT_FALSE(ParsePsf(bad, font, error)) << "field at " << field;
  }
}

// Unlike glyph data cut short, a short table is no reason to refuse the font. The table is 41 FF
// 42 FF and loses its last two bytes, so the glyphs are whole and "A" is still mapped.
TEST(PsfParsing, ATableCutShortMapsWhatItReaches) {
  std::vector<uint8_t> b = Psf2({{0x11, {U'A'}, {}}, {0x22, {U'B'}, {}}});
  b.resize(b.size() - 2);  // "B" and its end marker gone
  PsfFont font;
  std::string error;
  ASSERT_TRUE(ParsePsf(b, font, error)) << error;
  EXPECT_EQ(font.glyphOf.at(U'A'), 0);
  EXPECT_EQ(font.glyphOf.count(U'B'), 0u);
}

// Each fill byte equals the code the glyph should land on, so a glyph put under the wrong code
// shows up as a wrong row value.
TEST(PcFontOrder, CodesTakeTheGlyphsOfTheirCodePoints) {
  PsfFont font;
  std::string error;
  // Glyphs out of the PC's order: the table alone says which is which.
  ASSERT_TRUE(ParsePsf(Psf2({{0xC4, {0x2500}, {}},  // code C4h, the horizontal line
                             {0x41, {U'A'}, {}},
                             {0x10, {0x25B6}, {}},  // code 10h under another code point
                             {0x82, {0x00E9}, {}},  // e acute, code 82h
                             {0x20, {U' '}, {}}}),
                       font, error));
  PcFont pc;
  // Five glyphs fill seven codes: C4h, 41h, 10h and 82h take one each, and the space serves three.
  EXPECT_EQ(FillFromFont(font, pc), 7);  // 0, 32 and 255 are all blanks
  EXPECT_EQ(pc.rows[0xC4][5], 0xC4);
  EXPECT_EQ(pc.rows[int{'A'}][0], 0x41);
  EXPECT_EQ(pc.rows[0x10][15], 0x10);
  EXPECT_EQ(pc.rows[0x82][7], 0x82);
  EXPECT_EQ(pc.rows[0x20][0], 0x20);
  EXPECT_TRUE(pc.present[0x00]);
  EXPECT_FALSE(pc.present[int{'B'}]);
}

// The result of FillFromFont counts codes newly filled, not glyphs in the font. The second font
// has both letters but adds only "B", because "A" is already present and keeps its 11h rows.
TEST(PcFontOrder, AnEarlierFontWinsAndALaterOneFillsIn) {
  PsfFont first;
  PsfFont second;
  std::string error;
  ASSERT_TRUE(ParsePsf(Psf2({{0x11, {U'A'}, {}}}), first, error));
  ASSERT_TRUE(ParsePsf(Psf2({{0x99, {U'A'}, {}}, {0x22, {U'B'}, {}}}), second, error));
  PcFont pc;
  EXPECT_EQ(FillFromFont(first, pc), 1);
  EXPECT_EQ(FillFromFont(second, pc), 1);
  EXPECT_EQ(pc.rows[int{'A'}][0], 0x11);
  EXPECT_EQ(pc.rows[int{'B'}][0], 0x22);
}

// A font 14 rows high parses without error; the size is checked when the PC font is filled.
// Nothing is taken from it and the result is 0.
TEST(PcFontOrder, OnlyEightBySixteenFontsServe) {
  PsfFont font;
  std::string error;
  ASSERT_TRUE(ParsePsf(Psf2({{0x11, {U'A'}, {}}}, 14), font, error));
  PcFont pc;
  EXPECT_EQ(FillFromFont(font, pc), 0);
  EXPECT_FALSE(pc.present[int{'A'}]);
}

// With no table, glyph number and PC code are the same. All 256 codes count as filled, even those
// whose glyph is all zero: what counts is that the font has the glyph, not that it has pixels.
TEST(PcFontOrder, AFontWithoutATableIsInThePcsOrder) {
  PsfFont font;
  std::string error;
  ASSERT_TRUE(ParsePsf(Psf1({}, {{0xB0, 0x55}, {'A', 0x41}}), font, error));
  EXPECT_FALSE(font.hasUnicodeTable);
  PcFont pc;
  EXPECT_EQ(FillFromFont(font, pc), 256);
  EXPECT_EQ(pc.rows[0xB0][2], 0x55);
  EXPECT_EQ(pc.rows[int{'A'}][2], 0x41);
}

TEST(PcFontOrder, GapsShowThePlainStandInOrABlank) {
  PsfFont font;
  std::string error;
  ASSERT_TRUE(ParsePsf(Psf2({{0x65, {U'e'}, {}}, {0x7C, {U'|'}, {}}}), font, error));
  PcFont pc;
  FillFromFont(font, pc);
  std::memset(pc.rows[0xE9], 0xEE, 16);  // left over from nowhere: must be cleared
  const int empty = FillGaps(pc);
  EXPECT_EQ(empty, 254);
  EXPECT_EQ(pc.rows[0x82][0], 0x65);  // e acute shows the bare e
  EXPECT_EQ(pc.rows[0xB3][0], 0x7C);  // the line shows the bar
  EXPECT_EQ(pc.rows[0xE9][0], 0x00);  // theta's stand-in is not in the font
  EXPECT_FALSE(pc.present[0x82]);
}

// Gives each test an empty folder of its own, which is then passed to the font search as its only
// real directory. What the search finds is therefore just what the test wrote.
class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process in the name: runs side by side never share a folder.
    dir_ = fs::temp_directory_path() / ("ll_window_font_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process number may have left if it ended before
    // TearDown.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes, bool gzip) {
    const std::string path = (dir_ / name).string();
    if (gzip) {
      gzFile f = gzopen(path.c_str(), "wb");
      gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
      // Closing writes out what zlib still buffers; a reader that came earlier would find the file
      // incomplete.
      gzclose(f);
    } else {
      // The stream is a temporary, so it is flushed and closed at the end of this statement,
      // before the caller gets the path.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return path;
  }

  fs::path dir_;
};

TEST_F(FontFiles, PlainAndGzippedFilesReadTheSame) {
  const std::vector<uint8_t> font = Psf2({{0x11, {U'A'}, {}}, {0x22, {U'B'}, {}}});
  std::vector<uint8_t> plain;
  std::vector<uint8_t> packed;
  std::string error;
  ASSERT_TRUE(ReadFontFile(Write("a.psf", font, false), plain, error)) << error;
  ASSERT_TRUE(ReadFontFile(Write("a.psf.gz", font, true), packed, error)) << error;
  EXPECT_EQ(plain, font);
  EXPECT_EQ(packed, font);
  EXPECT_FALSE(ReadFontFile((dir_ / "missing.psf").string(), plain, error));
  // Only a regular file: a FIFO is refused at once, never waited on, and a
  // device never read without end.
  ASSERT_EQ(::mkfifo((dir_ / "fifo.psf").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFontFile((dir_ / "fifo.psf").string(), plain, error));
  EXPECT_NE(error.find("not a regular file (a FIFO)"), std::string::npos) << error;
  EXPECT_FALSE(ReadFontFile("/dev/zero", plain, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_FALSE(ReadFontFile(dir_.string(), plain, error));  // a directory
}

// "A" is in three of the fonts with different fills, so the row value tells which file won. Files
// that the search must leave out are the text file and the Terminus font, although the latter has
// VGA16 in its name.
TEST_F(FontFiles, TheSearchMergesTheKnownFontsBeforeOthers) {
  Write("Lat15-VGA16.psf.gz", Psf2({{0x11, {U'A'}, {}}, {0x33, {U'C'}, {}}}), true);
  Write("FullGreek-VGA16.psf.gz", Psf2({{0x22, {U'A'}, {}}}), true);
  Write("Zzz-VGA16.psf", Psf2({{0x44, {U'D'}, {}}, {0x55, {U'A'}, {}}}), false);
  Write("Zzz-TerminusBoldVGA16.psf", Psf2({{0x66, {U'E'}, {}}}), false);
  Write("notes.txt", {'x'}, false);
  const auto candidates = FontCandidates("", {dir_.string()});
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(fs::path(candidates[0]).filename(), "FullGreek-VGA16.psf.gz");
  EXPECT_EQ(fs::path(candidates[1]).filename(), "Lat15-VGA16.psf.gz");
  EXPECT_EQ(fs::path(candidates[2]).filename(), "Zzz-VGA16.psf");

  PcFont pc;
  std::string error;
  ASSERT_TRUE(LoadPcFont("", {dir_.string()}, pc, error)) << error;
  // FullGreek comes first and gives "A"; Lat15 then adds only "C", and Zzz only "D".
  EXPECT_EQ(pc.rows[int{'A'}][0], 0x22);
  EXPECT_EQ(pc.rows[int{'C'}][0], 0x33);
  EXPECT_EQ(pc.rows[int{'D'}][0], 0x44);
  EXPECT_EQ(pc.rows[int{'E'}][0], 0x00);  // only in a Terminus font, which is not the PC's
}

// The explicit font supplies "A" and the folder's font fills in "B", which mine.psf lacks. When
// the explicit font is of the wrong size, missing or not a font, loading fails with the reason,
// even though the folder still holds a usable one.
TEST_F(FontFiles, AnExplicitFontComesFirstAndMustBeUsable) {
  Write("Uni2-VGA16.psf.gz", Psf2({{0x22, {U'A'}, {}}, {0x33, {U'B'}, {}}}), true);
  const std::string mine = Write("mine.psf", Psf2({{0x11, {U'A'}, {}}}), false);
  PcFont pc;
  std::string error;
  ASSERT_TRUE(LoadPcFont(mine, {dir_.string()}, pc, error)) << error;
  EXPECT_EQ(pc.rows[int{'A'}][0], 0x11);
  EXPECT_EQ(pc.rows[int{'B'}][0], 0x33);

  const std::string small = Write("small.psf", Psf2({{0x11, {U'A'}, {}}}, 14), false);
  EXPECT_FALSE(LoadPcFont(small, {dir_.string()}, pc, error));
  EXPECT_NE(error.find("8x14, not 8x16"), std::string::npos) << error;
  EXPECT_FALSE(LoadPcFont((dir_ / "none.psf").string(), {dir_.string()}, pc, error));
  EXPECT_NE(error.find("none.psf"), std::string::npos) << error;
  const std::string junk = Write("junk.psf", {1, 2, 3, 4, 5}, false);
  EXPECT_FALSE(LoadPcFont(junk, {dir_.string()}, pc, error));
  EXPECT_NE(error.find("not a PSF console font"), std::string::npos) << error;
}

TEST_F(FontFiles, NoFontAtAllSaysWhereItLookedAndWhatToInstall) {
  // The name fits the search but the content is no font, so having a candidate is not enough. The
  // second folder does not exist, and the message must list it all the same.
  Write("Broken-VGA16.psf.gz", {9, 9, 9}, true);
  PcFont pc;
  std::string error;
  EXPECT_FALSE(LoadPcFont("", {dir_.string(), "/nonexistent/fonts"}, pc, error));
  EXPECT_NE(error.find(dir_.string()), std::string::npos) << error;
  EXPECT_NE(error.find("/nonexistent/fonts"), std::string::npos) << error;
  EXPECT_NE(error.find("console-setup-linux"), std::string::npos) << error;
}

// The installed console fonts give the adapter's own glyphs for every code.
TEST(InstalledPcFont, HoldsAllOfCodePage437) {
  PcFont pc;
  std::string error;
  if (FontCandidates("", StandardFontDirs()).empty()) GTEST_SKIP() << "no console fonts installed";
  ASSERT_TRUE(LoadPcFont("", StandardFontDirs(), pc, error)) << error;
  for (int code = 0; code < 256; ++code) EXPECT_TRUE(pc.present[code]) << "code " << code;
  // One byte a row, top row first, with the highest bit as the leftmost pixel: 10h in the third
  // row is the single pixel at the tip of the A.
  const uint8_t letterA[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                               0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  const uint8_t smile[16] = {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xA5,
                             0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00};
  const uint8_t ringA[16] = {0x00, 0x38, 0x6C, 0x38, 0x00, 0x78, 0x0C, 0x7C,
                             0xCC, 0xCC, 0xCC, 0x76, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(pc.rows[int{'A'}], letterA, 16), 0);
  EXPECT_EQ(std::memcmp(pc.rows[0x01], smile, 16), 0);
  EXPECT_EQ(std::memcmp(pc.rows[0x86], ringA, 16), 0);  // from a Latin font: FullGreek lacks it
  for (int line = 0; line < 16; ++line) {
    EXPECT_EQ(pc.rows[0xDB][line], 0xFF);                     // full block
    // 55h and AAh alternate, which shifts the dots by one pixel from line to line and gives a
    // checkerboard.
    EXPECT_EQ(pc.rows[0xB1][line], line % 2 ? 0xAA : 0x55);   // medium shade
    EXPECT_EQ(pc.rows[0xC4][line], line == 7 ? 0xFF : 0x00);  // horizontal line
    EXPECT_EQ(pc.rows[0x00][line], 0x00);
    EXPECT_EQ(pc.rows[0xFF][line], 0x00);
  }
}

}  // namespace
}  // namespace winhost
