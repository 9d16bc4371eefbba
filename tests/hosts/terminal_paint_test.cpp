// Painting screen changes onto a terminal: the bytes of every change read
// back through a terminal emulator (libvterm) must show exactly the screen,
// after every step, in every style of terminal; the choices of rendition
// changes, cursor motions and when to draw, by table.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_look.h"
#include "hosts/terminal/terminal_pace.h"
#include "hosts/terminal/terminal_paint.h"
#include "pc/cp437.h"
#include "support/pty_vterm.h"

namespace termhost {
namespace {

using Screen = std::array<uint8_t, 4000>;

// ---- rendition changes ------------------------------------------------------

TEST(SgrChange, SendsOnlyWhatDiffersAndResetsToSwitchOff) {
  // Colour numbers here are the terminal's own, not the PC's: 11 is dark yellow, 3, plus 8. With
  // sixteen colours that foreground goes out as 90 + 11 - 8 = 93 and background 4 as 40 + 4 = 44;
  // with 256 the same background becomes 48;5;4.
  CellLook plain;
  plain.fg = 7;
  plain.bg = 0;
  CellLook yellow = plain;
  yellow.fg = 11;
  CellLook yellowOnBlue = yellow;
  yellowOnBlue.bg = 4;
  CellLook blinking = yellowOnBlue;
  blinking.blink = true;
  struct Case {
    const char* label;
    bool known;
    CellLook from, to;
    int colours;
    std::string sgr;
  };
  // While the terminal's rendition is unknown, even two equal looks send everything after a reset,
  // because "from" then says nothing about the terminal. Switching blink off takes the reset 0,
  // which drops the colours as well, so 93 and 44 must follow it again.
  const Case cases[] = {
      {"unknown: everything", false, plain, plain, 16, "\x1b[0;37;40m"},
      {"same: nothing", true, yellow, yellow, 16, ""},
      {"foreground only", true, plain, yellow, 16, "\x1b[93m"},
      {"background only, 256 colours", true, yellow, yellowOnBlue, 256, "\x1b[48;5;4m"},
      {"blink on", true, yellowOnBlue, blinking, 16, "\x1b[5m"},
      {"blink off needs a reset", true, blinking, yellowOnBlue, 16, "\x1b[0;93;44m"},
      {"both colours", true, plain, yellowOnBlue, 16, "\x1b[93;44m"},
  };
  for (const Case& c : cases) EXPECT_EQ(SgrChange(c.known, c.from, c.to, c.colours), c.sgr) << c.label;
}

// ---- cursor motions -------------------------------------------------------

TEST(CursorMotion, TakesTheShortestWay) {
  struct Case {
    const char* label;
    // With a wrap pending the last column has just been written and fromCol is 80, one past the
    // last column counted from 0. Terminals differ in where a relative motion starts from there,
    // so the expected motions begin with a carriage return or are absolute.
    bool known, pendingWrap;
    // Positions count from 0 and the escape sequences from 1: row 9, column 19 is asked for as
    // 10;20.
    int fromRow, fromCol, row, col;
    bool lineFeed;
    std::string motion;
  };
  // Fewest bytes win: two backspaces take 2 bytes where the sequence for two left takes 4, but
  // going 50 back takes only 5 as a sequence. Where a line feed moves straight down it keeps the
  // column, so from column 30 to 14 on the next row is a line feed and 16 left.
  const Case cases[] = {
      {"unknown: absolute", false, false, 3, 3, 9, 19, true, "\x1b[10;20H"},
      {"unknown, to the corner", false, false, 3, 3, 0, 0, true, "\x1b[H"},
      {"column 1 drops its number", false, false, 0, 0, 4, 0, true, "\x1b[5H"},
      {"right on the row", true, false, 5, 10, 5, 30, true, "\x1b[20C"},
      {"one right", true, false, 5, 10, 5, 11, true, "\x1b[C"},
      {"two back by backspace", true, false, 5, 10, 5, 8, true, "\b\b"},
      {"far back", true, false, 5, 60, 5, 10, true, "\x1b[50D"},
      {"down a row, same column, by line feed", true, false, 5, 10, 6, 10, true, "\n"},
      {"down a row without line feeds", true, false, 5, 10, 6, 10, false, "\x1b[B"},
      {"next row's start", true, false, 5, 41, 6, 0, true, "\r\n"},
      {"down and back", true, false, 5, 30, 6, 14, true, "\n\x1b[16D"},
      {"up", true, false, 8, 10, 5, 10, true, "\x1b[3A"},
      {"after the last column: only a carriage return is sure", true, true, 5, 80, 6, 0, true, "\r\n"},
      {"after the last column, further on", true, true, 5, 80, 6, 40, true, "\x1b[7;41H"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CursorMotion(c.known, c.pendingWrap, c.fromRow, c.fromCol, c.row, c.col, c.lineFeed), c.motion)
        << c.label;
}

// ---- when to draw -----------------------------------------------------------

TEST(DrawBeforeWait, GathersChangesWithinADisplayFrame) {
  const int64_t f = kDisplayFrameUs;
  struct Case {
    const char* label;
    // All in microseconds: the wait runs from now to deadline, and pendingSince is when the oldest
    // undrawn change was made.
    int64_t now, deadline, pendingSince;
    bool draw;
  };
  // What decides is whether the wait would end before the oldest change is a frame old, at 1000 +
  // f. A deadline of 1000 + f - 1000 still leaves time to gather more; 1000 + f + 500 does not,
  // and neither does a deadline exactly at the frame's end.
  const Case cases[] = {
      {"a long wait after a change: at once", 1000, 1000 + 500000, 1000, true},
      {"a 1 ms step right after a change: gathered", 1000, 2000, 1000, false},
      {"steps until the oldest would be a frame old", 1000 + f - 2000, 1000 + f - 1000, 1000, false},
      {"the step that would pass the frame: drawn", 1000 + f - 500, 1000 + f + 500, 1000, true},
      {"the frame already over (a late wait)", 1000 + f + 10, 1000 + f, 1000, true},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawBeforeWait(c.now, c.deadline, c.pendingSince), c.draw) << c.label;
}

// ---- read back --------------------------------------------------------------

struct Style {
  const char* label;
  bool mono;
  int colours;
  GlyphSet glyphs;
  // Where the PC screen's top left cell lies on the terminal, counted from 0.
  int originRow, originCol;
  int rows, cols;  // the terminal's size
  bool lineFeed;
};

// GoogleTest finds this by argument lookup, so it must stay in Style's namespace; without it a
// failing parameter is printed as raw bytes.
void PrintTo(const Style& style, std::ostream* os) { *os << style.label; }

// The DEC line-drawing glyphs the emulator shows for the letters used here.
char32_t DecGlyph(char letter) {
  switch (letter) {
    case 'q': return U'\u2500';
    case 'x': return U'\u2502';
    case 'l': return U'\u250c';
    case 'k': return U'\u2510';
    case 'm': return U'\u2514';
    case 'j': return U'\u2518';
    case 't': return U'\u251c';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252c';
    case 'n': return U'\u253c';
    // 0 tells Shows to keep expecting the glyph table's entry. A letter added to acsChars in
    // Painted needs its case here too.
    default: return 0;
  }
}

// Ties one painter to one emulated terminal. The painter sends differences from what it sent
// before, so every byte it produces has to reach this terminal, in order, or the two no longer
// agree.
class Painted {
 public:
  explicit Painted(const Style& s) : style_(s), term_(s.rows, s.cols) {
    for (int i = 0; i < 256; ++i) glyphs_[i] = GlyphFor(static_cast<uint8_t>(i), s.glyphs, 1);
    paint_.mono = s.mono;
    paint_.colours = s.colours;
    paint_.glyphs = s.glyphs;
    // Refers to this object's own array, which therefore has to live as long as paint_ is used.
    paint_.glyphTable = glyphs_;
    paint_.originRow = s.originRow;
    paint_.originCol = s.originCol;
    paint_.lineFeedMovesDown = s.lineFeed;
    if (s.glyphs == GlyphSet::kLineDrawing) {
      // These switch the terminal to the DEC line-drawing set and back to ASCII. In that set the
      // letters themselves select the lines, so each one maps to itself.
      paint_.acsOn = "\x1b(0";
      paint_.acsOff = "\x1b(B";
      for (char c : std::string("qxlkmjtuvwn")) paint_.acsChars[static_cast<int>(c)] = c;
    }
    // Whatever the terminal held before: the first paint clears it.
    term_.FeedBytes("\x1b[31;42mleft over\r\nfrom before\x1b[7m");
  }

  // The cursor counts from 1, and row 0 means hidden. The size returned lets a test measure what a
  // change costs.
  size_t Paint(const Screen& cells, int cursorRow, int cursorCol) {
    const std::string bytes = painter_.Paint(paint_, cells.data(), cursorRow, cursorCol);
    term_.FeedBytes(bytes);
    return bytes.size();
  }

  // Every cell of the screen as the emulator shows it, and nothing around it.
  ::testing::AssertionResult Shows(const Screen& cells, int cursorRow, int cursorCol) const {
    // Walks the whole terminal, not just the 80 by 25 cells, so that stray output beside the
    // screen is caught too.
    for (int row = 0; row < style_.rows; ++row) {
      for (int col = 0; col < style_.cols; ++col) {
        const ptytest::Cell got = term_.CellAt(row, col);
        const int r = row - style_.originRow, c = col - style_.originCol;
        if (r < 0 || r >= 25 || c < 0 || c >= 80) {
          // An index of -1 is the terminal's default background.
          if (got.ch != U' ' || got.bgIndex != -1)
            return ::testing::AssertionFailure() << "outside the screen at row " << row << " col " << col;
          continue;
        }
        const uint8_t ch = cells[(r * 80 + c) * 2];
        const uint8_t attr = cells[(r * 80 + c) * 2 + 1];
        // The expectation uses the same LookFor and glyph table as the painter's style, so this
        // checks the painting and not the choice of looks or glyphs.
        const CellLook look = LookFor(attr, style_.mono, style_.colours);
        char32_t want = look.blank ? U' ' : glyphs_[ch];
        const char letter = style_.glyphs == GlyphSet::kLineDrawing ? LineDrawingLetter(ch) : 0;
        if (!look.blank && letter != 0 && DecGlyph(letter) != 0) want = DecGlyph(letter);
        auto where = [&] {
          return "cell (" + std::to_string(c + 1) + "," + std::to_string(r + 1) + ") code " + std::to_string(ch) +
                 " attr " + std::to_string(attr) + ": ";
        };
        if (got.ch != want)
          return ::testing::AssertionFailure() << where() << "shows U+" << std::hex << static_cast<uint32_t>(got.ch)
                                               << " for U+" << static_cast<uint32_t>(want);
        // Reverse and underline are visible even on a blank, so they are compared for every cell.
        // The message gives only the backgrounds; equal numbers there mean one of the other two
        // differs.
        if (got.bgIndex != look.bg || got.reverse != look.reverse || got.underline != look.underline)
          return ::testing::AssertionFailure() << where() << "background " << got.bgIndex << " for " << look.bg;
        // A blank shows only its background.
        if (want != U' ' && (got.fgIndex != look.fg || got.bold != look.bold || got.blink != look.blink))
          return ::testing::AssertionFailure() << where() << "foreground " << got.fgIndex << " for " << look.fg;
      }
    }
    // With the origin at 3,7 a cursor at row 1, column 1 must be at 3,7 on the terminal. A hidden
    // cursor is not checked.
    if (cursorRow > 0 && (term_.CursorRow() != style_.originRow + cursorRow - 1 ||
                          term_.CursorCol() != style_.originCol + cursorCol - 1))
      return ::testing::AssertionFailure() << "cursor at " << term_.CursorRow() << "," << term_.CursorCol();
    return ::testing::AssertionSuccess();
  }

 private:
  Style style_;
  ptytest::PtyTerminal term_;
  char32_t glyphs_[256] = {};
  PaintStyle paint_;
  TerminalPainter painter_;
};

// Screen changes of every kind a presentation makes: whole new screens,
// wipe columns and rows, boxes in line drawing, scattered cells, colour
// changes of blanks, the bottom-right cell, codes of every kind.
class Changes {
 public:
  // A fixed seed repeats the run with the same build. Another compiler or library may give other
  // screens, since the distribution's algorithm and the order in which arguments are evaluated are
  // not fixed.
  explicit Changes(uint32_t seed) : rng_(seed) {
    for (size_t i = 0; i < screen_.size(); i += 2) {
      screen_[i] = ' ';
      screen_[i + 1] = 0x07;
    }
  }
  // Each step alters the screen left by the one before. The reference is to the member itself, so
  // a caller that wants to keep or edit a screen must copy it.
  const Screen& Next(int step) {
    switch (step % 7) {
      case 0:  // a new screen of everything
        for (size_t i = 0; i < screen_.size(); ++i) screen_[i] = Byte();
        break;
      case 1: {  // a wipe's column
        const int col = Pick(0, 79);
        const uint8_t attr = Byte();
        for (int row = 0; row < 25; ++row) Set(col, row, Byte(), attr);
        break;
      }
      case 2: {  // rows of text in one colour
        // The width depends on left, so the text ends by column 79: from column 60 at most 20
        // cells. Rows may run past the bottom and are cut at 25.
        const int top = Pick(0, 24), rows = Pick(1, 4), left = Pick(0, 60), width = Pick(1, 80 - left);
        const uint8_t attr = Byte();
        for (int row = top; row < std::min(25, top + rows); ++row)
          for (int col = left; col < left + width; ++col) Set(col, row, static_cast<uint8_t>(Pick(32, 126)), attr);
        break;
      }
      case 3: {  // a box in single and double lines
        // The largest box still fits: 60 + 19 = 79 and 18 + 6 = 24.
        const int left = Pick(0, 60), top = Pick(0, 18), right = left + Pick(2, 19), bottom = top + Pick(2, 6);
        const uint8_t attr = static_cast<uint8_t>(Pick(0, 0x7F));
        for (int col = left; col <= right; ++col) {
          Set(col, top, 0xC4, attr);
          Set(col, bottom, 0xCD, attr);
        }
        for (int row = top; row <= bottom; ++row) {
          Set(left, row, 0xB3, attr);
          Set(right, row, 0xBA, attr);
        }
        // Corners come last because both loops above have written edge characters over them.
        Set(left, top, 0xDA, attr);
        Set(right, top, 0xBF, attr);
        Set(left, bottom, 0xC8, attr);
        Set(right, bottom, 0xBC, attr);
        break;
      }
      case 4:  // scattered cells
        for (int n = Pick(1, 40); n > 0; --n) Set(Pick(0, 79), Pick(0, 24), Byte(), Byte());
        break;
      case 5:  // blanks that change colour only, and the last cell
        for (int n = Pick(1, 200); n > 0; --n) Set(Pick(0, 79), Pick(0, 24), ' ', Byte());
        // On a terminal of exactly 25 rows a character here leaves a wrap pending in the last
        // cell; one more character would scroll the whole screen up.
        Set(79, 24, Byte(), Byte());
        break;
      default:  // nothing at all changes
        break;
    }
    return screen_;
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

 private:
  // Drawn as an int, since the standard distribution is not defined for character-sized types.
  uint8_t Byte() { return static_cast<uint8_t>(Pick(0, 255)); }
  void Set(int col, int row, uint8_t ch, uint8_t attr) {
    // Keeps the index inside the array, whose last byte is (24 * 80 + 79) * 2 + 1 = 3999.
    if (col < 0 || col > 79 || row < 0 || row > 24) return;
    screen_[(row * 80 + col) * 2] = ch;
    screen_[(row * 80 + col) * 2 + 1] = attr;
  }
  std::mt19937 rng_;
  Screen screen_{};
};

class PaintReadBack : public ::testing::TestWithParam<Style> {};

TEST_P(PaintReadBack, EveryStepShowsTheScreen) {
  const Style style = GetParam();
  Painted painted(style);
  // Plain 256 colours gives 1792, monochrome 1793 and the placed screen 1799; the two
  // sixteen-colour styles share 112 and so go through the same changes.
  Changes changes(static_cast<uint32_t>(style.colours * 7 + style.originCol + style.mono));
  for (int step = 0; step < 150; ++step) {
    const Screen& cells = changes.Next(step);
    // Now and then a hidden cursor (0): the paint leaves it anywhere.
    const bool hidden = step % 5 == 4;
    // The cursor comes from the same generator as the screens, so changing these picks changes
    // every later screen. Hidden steps come every fifth and the kinds of change every seventh, so
    // each kind meets a hidden cursor within 35 steps.
    const int row = hidden ? 0 : changes.Pick(1, 25), col = hidden ? 0 : changes.Pick(1, 80);
    painted.Paint(cells, row, col);
    // Stops at the first wrong step, as later paints build on it.
    ASSERT_TRUE(painted.Shows(cells, row, col)) << style.label << ", step " << step;
  }
}

// Only the last style has terminal around the screen; the others fill it exactly, so any scrolling
// there would show.
INSTANTIATE_TEST_SUITE_P(
    Styles, PaintReadBack,
    ::testing::Values(Style{"256 colours", false, 256, GlyphSet::kUnicode, 0, 0, 25, 80, true},
                      Style{"16 colours, no line feeds", false, 16, GlyphSet::kUnicode, 0, 0, 25, 80, false},
                      Style{"8 colours, ASCII", false, 8, GlyphSet::kAscii, 0, 0, 25, 80, true},
                      Style{"monochrome", true, 256, GlyphSet::kUnicode, 0, 0, 25, 80, true},
                      Style{"line drawing", false, 16, GlyphSet::kLineDrawing, 0, 0, 25, 80, true},
                      Style{"placed in a larger terminal", false, 256, GlyphSet::kUnicode, 3, 7, 31, 94, true}),
    [](const ::testing::TestParamInfo<Style>& param_info) {
      // Test names may hold only letters, digits and underscores and must be unique, so labels
      // must still differ once spaces and commas are gone.
      std::string name;
      for (const char* p = param_info.param.label; *p != 0; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// Only what changed is sent: a screen presented again costs nothing, one
// changed cell a few bytes.
TEST(PaintBytes, OnlyChangesAreSent) {
  const Style style{"256 colours", false, 256, GlyphSet::kUnicode, 0, 0, 25, 80, true};
  Painted painted(style);
  Changes changes(1);
  Screen cells = changes.Next(0);
  const size_t whole = painted.Paint(cells, 5, 5);
  EXPECT_GT(whole, 4000u);
  // Nothing at all may be sent, not even a cursor motion, as the cursor has not moved either.
  EXPECT_EQ(painted.Paint(cells, 5, 5), 0u);
  // Flipping the lowest bit always gives a different character code and leaves the attribute
  // alone.
  cells[(10 * 80 + 40) * 2] = static_cast<uint8_t>(cells[(10 * 80 + 40) * 2] ^ 1);
  EXPECT_LT(painted.Paint(cells, 5, 5), 40u);
  // The limit above would also pass if nothing had been sent; this proves that the change arrived.
  EXPECT_TRUE(painted.Shows(cells, 5, 5));
}

}  // namespace
}  // namespace termhost
