// How PC cells look on a terminal: attributes, colour pairs, the cursor's
// shape, glyph fallbacks and the screen left behind after the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "hosts/terminal/terminal_look.h"
#include "pc/cp437.h"

namespace termhost {
namespace {

struct MonoCase {
  uint8_t attr;
  bool blank, underline, bold, reverse, blink;
};

class MonoAttributes : public ::testing::TestWithParam<MonoCase> {};

TEST_P(MonoAttributes, FollowTheMonochromeAdapter) {
  const MonoCase c = GetParam();
  const CellLook look = MonoLook(c.attr);
  EXPECT_EQ(look.blank, c.blank);
  EXPECT_EQ(look.underline, c.underline);
  EXPECT_EQ(look.bold, c.bold);
  EXPECT_EQ(look.reverse, c.reverse);
  EXPECT_EQ(look.blink, c.blink);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonoAttributes,
    ::testing::Values(MonoCase{0x07, false, false, false, false, false},  // normal
                      MonoCase{0x0F, false, false, true, false, false},   // intense
                      MonoCase{0x01, false, true, false, false, false},   // underline
                      MonoCase{0x09, false, true, true, false, false},    // intense underline
                      MonoCase{0x71, false, true, false, false, false},   // underline ignores the background
                      MonoCase{0x70, false, false, false, true, false},   // reverse
                      MonoCase{0x78, false, false, false, true, false},
                      MonoCase{0xF0, false, false, false, true, true},   // reverse blinking
                      MonoCase{0x00, true, false, false, false, false},  // invisible
                      MonoCase{0x08, true, false, false, false, false}, MonoCase{0x80, true, false, false, false, true},
                      MonoCase{0x88, true, false, false, false, true},
                      MonoCase{0x87, false, false, false, false, true},    // blinking
                      MonoCase{0x1F, false, false, true, false, false}));  // other backgrounds are black

TEST(ColourLook, TopBitBlinksAndDoesNotBrightenTheBackground) {
  const CellLook look = ColourLook(0xCE, 256);  // yellow on red, blinking
  EXPECT_TRUE(look.blink);
  EXPECT_EQ(look.pcBg, 4);
  EXPECT_EQ(look.pcFg, 14);
  EXPECT_EQ(look.bg, ColourLook(0x4E, 256).bg);
}

TEST(ColourLook, FollowsTheTerminalsPalette) {
  bool bold = false;
  // Sixteen ANSI colours: PC blue (1) is ANSI 4, PC light red (12) is ANSI 9.
  EXPECT_EQ(TerminalColour(1, 16, bold), 4);
  EXPECT_EQ(TerminalColour(12, 16, bold), 9);
  EXPECT_FALSE(bold);
  // Eight colours: bright foregrounds are the dark colour made bold.
  const CellLook bright = ColourLook(0x1E, 8);  // yellow on blue
  EXPECT_EQ(bright.fg, 3);
  EXPECT_EQ(bright.bg, 4);
  EXPECT_TRUE(bright.bold);
  EXPECT_EQ(bright.pcFg, 6);
  EXPECT_FALSE(ColourLook(0x16, 8).bold);
  // No colour at all: a coloured background shows reversed.
  EXPECT_TRUE(ColourLook(0x70, 0).reverse);
  // Text in its background colour is a blank everywhere; dark grey on black
  // is not (it is bold black on an eight-colour terminal).
  EXPECT_TRUE(ColourLook(0x44, 256).blank);
  EXPECT_TRUE(ColourLook(0x00, 8).blank);
  EXPECT_FALSE(ColourLook(0x08, 8).blank);
  EXPECT_FALSE(ColourLook(0x4C, 256).blank);
  EXPECT_FALSE(ColourLook(0x07, 0).reverse);
  EXPECT_EQ(ColourLook(0x07, 0).fg, -1);
}

// A true-colour terminal gets the PC's own colours, written by their red,
// green and blue; COLORTERM says so, and only where the terminal has colours.
TEST(ColourLook, TrueColourTerminalsGetThePcsOwnColours) {
  EXPECT_EQ(ColoursFor(256, "truecolor"), kTrueColours);
  EXPECT_EQ(ColoursFor(8, "24bit"), kTrueColours);
  EXPECT_EQ(ColoursFor(256, nullptr), 256);
  EXPECT_EQ(ColoursFor(256, "yes"), 256);
  EXPECT_EQ(ColoursFor(0, "truecolor"), 0);
  const struct {
    int pc;
    int rgb;
  } kColours[] = {{0, 0x000000}, {1, 0x0000AA}, {6, 0xAA5500}, {7, 0xAAAAAA},
                  {8, 0x555555}, {9, 0x5555FF}, {14, 0xFFFF55}, {15, 0xFFFFFF}};
  bool bold = false;
  for (const auto& c : kColours) EXPECT_EQ(TerminalColour(c.pc, kTrueColours, bold), c.rgb) << c.pc;
  EXPECT_FALSE(bold);
  EXPECT_EQ(SgrFor(ColourLook(0x1E, kTrueColours), kTrueColours), "\x1b[0;38;2;255;255;85;48;2;0;0;170m");
}

TEST(ColourLook, MonochromeScreensAreLightGreyOnBlack) {
  const CellLook look = LookFor(0x70, true, 256);
  EXPECT_TRUE(look.reverse);
  EXPECT_EQ(look.fg, LookFor(0x07, false, 256).fg);
  EXPECT_EQ(look.bg, LookFor(0x07, false, 256).bg);
}

TEST(ColourPairs, EveryCombinationHasItsOwnPair) {
  const struct { int colours, pairs; } kTerminals[] = {{256, 65536}, {256, 256}, {16, 256}, {8, 64}, {8, 65}};
  for (const auto& t : kTerminals) {
    SCOPED_TRACE(std::to_string(t.colours) + " colours, " + std::to_string(t.pairs) + " pairs");
    const int width = PairCombinations(t.colours) / 8;
    std::set<int> used;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < width; ++fg) {
        const int pair = PairNumber(fg, bg, t.colours, t.pairs);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, t.pairs);
        used.insert(pair);
      }
    }
    EXPECT_EQ(static_cast<int>(used.size()), width * 8);
  }
  // With exactly enough pairs black on black is the default pair; light
  // grey on black never is.
  EXPECT_EQ(PairNumber(0, 0, 8, 64), 0);
  EXPECT_NE(PairNumber(7, 0, 8, 64), 0);
  EXPECT_NE(PairNumber(7, 0, 16, 256), 0);
  EXPECT_EQ(PairNumber(7, 0, 0, 0), -1);
}

struct CursorCase {
  uint8_t start, end;
  bool mono;
  CursorLook look;
};

class CursorShapes : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorShapes, FollowTheScanLines) {
  const CursorCase c = GetParam();
  EXPECT_EQ(CursorLookFor(c.start, c.end, c.mono), c.look)
      << int(c.start) << ".." << int(c.end) << (c.mono ? " mono" : " colour");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorShapes,
    ::testing::Values(CursorCase{6, 7, false, CursorLook::kUnderline},  // the colour adapter's own
                      CursorCase{5, 7, false, CursorLook::kUnderline},
                      CursorCase{4, 7, false, CursorLook::kBlock},  // half the cell
                      CursorCase{0, 7, false, CursorLook::kBlock},
                      CursorCase{0, 15, false, CursorLook::kBlock},     // end past the cell
                      CursorCase{0x20, 7, false, CursorLook::kHidden},  // the hidden bit
                      CursorCase{0x26, 7, false, CursorLook::kHidden},
                      CursorCase{7, 6, false, CursorLook::kHidden},      // start below the end
                      CursorCase{9, 10, false, CursorLook::kHidden},     // below the cell
                      CursorCase{11, 12, true, CursorLook::kUnderline},  // the monochrome adapter's own
                      CursorCase{6, 13, true, CursorLook::kBlock}, CursorCase{9, 10, true, CursorLook::kUnderline},
                      CursorCase{0x20, 0, true, CursorLook::kHidden}));

TEST(CursorShapes, VisibleShapesBlinkAsThePcsCursor) {
  EXPECT_EQ(CursorStyleNumber(CursorLook::kBlock), 1);
  EXPECT_EQ(CursorStyleNumber(CursorLook::kUnderline), 3);
}

TEST(Glyphs, FallBackWhereTheTerminalCannotShowThem) {
  // UTF-8: the real glyph when it is one column wide, the stand-in otherwise.
  EXPECT_EQ(GlyphFor(0xC9, GlyphSet::kUnicode, 1), U'\u2554');
  EXPECT_EQ(GlyphFor(0x01, GlyphSet::kUnicode, 1), U'\u263A');
  EXPECT_EQ(GlyphFor(0x01, GlyphSet::kUnicode, 2), static_cast<char32_t>(pc::Cp437ToAscii(1)));
  EXPECT_EQ(GlyphFor(0x82, GlyphSet::kAscii, 1), U'e');
  EXPECT_EQ(GlyphFor(0xC9, GlyphSet::kLineDrawing, 1), U'+');
  // Blanks stay blanks, whatever the set.
  for (uint8_t ch : {uint8_t{0}, uint8_t{32}, uint8_t{255}})
    for (GlyphSet set : {GlyphSet::kUnicode, GlyphSet::kLineDrawing, GlyphSet::kAscii})
      EXPECT_EQ(GlyphFor(ch, set, 1), U' ');
  // Every stand-in is printable ASCII.
  for (int ch = 0; ch < 256; ++ch) {
    const char32_t g = GlyphFor(static_cast<uint8_t>(ch), GlyphSet::kAscii, 1);
    EXPECT_GE(g, U' ') << ch;
    EXPECT_LT(g, U'\x7f') << ch;
  }
}

TEST(Glyphs, LineDrawingCoversEveryBoxCharacter) {
  // All of B3..DA draw as lines (double lines as single ones), so that a
  // box never falls apart into '+' and '-' halfway.
  for (int ch = 0xB3; ch <= 0xDA; ++ch) EXPECT_NE(LineDrawingLetter(static_cast<uint8_t>(ch)), 0) << ch;
  EXPECT_EQ(LineDrawingLetter(0xC4), LineDrawingLetter(0xCD));
  EXPECT_EQ(LineDrawingLetter(0xC9), 'l');
  EXPECT_EQ(LineDrawingLetter(0xBC), 'j');
  EXPECT_EQ(LineDrawingLetter('A'), 0);
}

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4000; i += 2) {
      cells_[i] = ' ';
      cells_[i + 1] = 0x07;
    }
    for (int i = 0; i < 256; ++i) glyphs_[i] = GlyphFor(static_cast<uint8_t>(i), GlyphSet::kUnicode, 1);
  }
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    cells_[((row - 1) * 80 + col - 1) * 2] = ch;
    cells_[((row - 1) * 80 + col - 1) * 2 + 1] = attr;
  }
  std::vector<std::string> Rows(bool mono, int colours) {
    const std::string text = ScreenAsText(cells_, 25, mono, colours, glyphs_);
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
      rows.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size());
    return rows;
  }
  uint8_t cells_[4000];
  char32_t glyphs_[256];
};

TEST_F(ScreenText, KeepsColoursAndDropsTrailingBlanks) {
  Put(1, 1, 'H', 0x1F);
  Put(2, 1, 0xCD, 0x1F);
  Put(3, 2, ' ', 0x40);  // a red blank still shows
  Put(5, 3, 'x', 0x00);  // black on black shows nothing
  const std::vector<std::string> rows = Rows(false, 256);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "\x1b[0;38;5;231;48;5;19mH\u2550\x1b[0m");
  EXPECT_EQ(rows[1], "\x1b[0;38;5;248;48;5;16m  \x1b[0;38;5;16;48;5;124m \x1b[0m");
  EXPECT_EQ(rows[2], "\x1b[0m");
  EXPECT_EQ(rows[24], "\x1b[0m");
}

TEST_F(ScreenText, MonochromeAttributesAndSixteenColours) {
  Put(1, 1, 'U', 0x01);
  Put(2, 1, 'I', 0x00);  // invisible: not shown at all
  Put(1, 2, 'R', 0xF0);
  EXPECT_EQ(Rows(true, 256)[0], "\x1b[0;4;38;5;248;48;5;16mU\x1b[0m");
  EXPECT_EQ(Rows(true, 256)[1], "\x1b[0;5;7;38;5;248;48;5;16mR\x1b[0m");
  Put(1, 3, 'c', 0x3C);  // light red on cyan
  EXPECT_EQ(Rows(false, 16)[2], "\x1b[0;91;46mc\x1b[0m");
  EXPECT_EQ(Rows(false, 8)[2], "\x1b[0;1;31;46mc\x1b[0m");
}

TEST_F(ScreenText, RowsLeftReachTheLastRowThatShowsAnythingOrTheCursor) {
  const struct {
    const char* what;
    std::vector<std::array<int, 3>> puts;  // col, row, attr (character 'x')
    int cursorCol, cursorRow;
    bool mono;
    int rows;
  } kCases[] = {
      {"an empty screen, cursor home", {}, 1, 1, false, 0},
      {"text on row 2, cursor at the start of row 4", {{1, 2, 0x1F}}, 1, 4, false, 3},
      {"text on row 2, cursor past column 1 on row 4", {{1, 2, 0x1F}}, 5, 4, false, 4},
      {"text lower than the cursor", {{3, 20, 0x07}}, 1, 2, false, 20},
      {"a blue blank counts", {{80, 7, 0x10}}, 1, 1, false, 7},
      {"black on black does not", {{1, 9, 0x00}}, 1, 1, false, 0},
      {"the last row", {{1, 25, 0x07}}, 1, 1, false, 25},
      {"a cursor below the screen", {}, 1, 30, false, 25},
      {"mono: underline counts", {{4, 5, 0x01}}, 1, 1, true, 5},
      {"mono: invisible does not", {{4, 5, 0x00}}, 1, 1, true, 0},
  };
  for (const auto& c : kCases) {
    SetUp();
    for (const auto& [col, row, attr] : c.puts) Put(col, row, 'x', static_cast<uint8_t>(attr));
    EXPECT_EQ(RowsToLeave(cells_, c.cursorRow, c.cursorCol, c.mono, 256, glyphs_), c.rows) << c.what;
  }
  // Only those rows are written.
  Put(1, 2, 'x', 0x1F);
  const std::string text = ScreenAsText(cells_, 3, false, 256, glyphs_);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

}  // namespace
}  // namespace termhost
