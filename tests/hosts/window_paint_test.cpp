// The window's picture of video memory, pixel by pixel: glyphs in their
// cells, colours, blinking, the cursor's rows and monochrome attributes.
#include <gtest/gtest.h>

#include <vector>

#include "hosts/window/screen_paint.h"

namespace winhost {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000AA;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr uint32_t kYellow = 0xFFFFFF55;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kRed = 0xFFAA0000;

class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    // 'A' is a diagonal, so a glyph drawn shifted or mirrored shows.
    for (int line = 0; line < 16; ++line) font_.rows[int{'A'}][line] = static_cast<uint8_t>(0x80 >> (line % 8));
    for (int line = 0; line < 16; ++line) font_.rows[0xDB][line] = 0xFF;
    for (int i = 0; i < 2000; ++i) {
      cells_[i * 2] = ' ';
      cells_[i * 2 + 1] = 0x07;
    }
    cursor_.startLine = 0x20;  // hidden unless a test shows it
  }

  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    cells_[((row - 1) * 80 + col - 1) * 2] = ch;
    cells_[((row - 1) * 80 + col - 1) * 2 + 1] = attr;
  }

  void Paint(bool mono = false, BlinkPhase phase = {}) {
    PaintScreen(cells_, cursor_, mono, phase, font_, pixels_.data());
  }

  // The pixel at (x, y) of the cell at (col, row).
  uint32_t At(int col, int row, int x, int y) const {
    return pixels_[((row - 1) * 16 + y) * kScreenWidthPx + (col - 1) * 8 + x];
  }

  // Every pixel of one cell row is `colour`.
  bool LineIs(int col, int row, int y, uint32_t colour) const {
    for (int x = 0; x < 8; ++x)
      if (At(col, row, x, y) != colour) return false;
    return true;
  }

  PcFont font_;
  uint8_t cells_[4000] = {};
  pc::CursorState cursor_;
  std::vector<uint32_t> pixels_ = std::vector<uint32_t>(kScreenWidthPx * kScreenHeightPx, 0x12345678);
};

TEST_F(Painting, GlyphPixelsInTheirCellAndColours) {
  Put(3, 2, 'A', 0x1E);  // yellow on blue
  Put(80, 25, 0xDB, 0x4F);
  Paint();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(3, 2, x, y), x == y % 8 ? kYellow : kBlue) << x << "," << y;
  // The bottom-right cell is whole, and the cells around 'A' are untouched.
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(80, 25, y, kWhite));
  for (int y = 0; y < 16; ++y) {
    EXPECT_TRUE(LineIs(2, 2, y, kBlack));
    EXPECT_TRUE(LineIs(4, 2, y, kBlack));
  }
  // Every pixel was drawn.
  for (uint32_t pixel : pixels_) ASSERT_NE(pixel, 0x12345678u);
}

TEST_F(Painting, BlinkingTextShowsOnlyItsBackgroundInTheHiddenHalf) {
  Put(1, 1, 0xDB, 0x9E);  // blinking yellow on blue
  Put(2, 1, 0xDB, 0x1E);  // steady
  Paint(false, {true, true});
  EXPECT_TRUE(LineIs(1, 1, 0, kYellow));
  Paint(false, {false, true});
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(1, 1, y, kBlue)) << y;
  EXPECT_TRUE(LineIs(2, 1, 0, kYellow));
}

TEST_F(Painting, TheCursorCoversItsRowsInTheCellsForeground) {
  Put(10, 5, ' ', 0x4E);  // yellow on red
  cursor_ = pc::CursorState{10, 5, 6, 7};
  Paint();
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(10, 5, y, y >= 12 ? kYellow : kRed)) << y;

  cursor_.startLine = 0;  // a block
  Paint();
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(10, 5, y, kYellow)) << y;

  Paint(false, {true, false});  // the cursor's dark half
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(10, 5, y, kRed)) << y;

  cursor_.startLine = 0x20;  // hidden by bit 5
  Paint();
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(10, 5, y, kRed)) << y;
}

TEST_F(Painting, TheCursorKeepsItsColourOverBlinkingTextAndTheMonoScale) {
  Put(1, 1, ' ', 0x9E);
  cursor_ = pc::CursorState{1, 1, 7, 7};
  Paint(false, {false, true});
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(1, 1, y, y >= 14 ? kYellow : kBlue)) << y;
  // On the monochrome adapter 11..12 of 14 lines are rows 12..13 of 16.
  Put(1, 1, ' ', 0x07);
  cursor_ = pc::CursorState{1, 1, 11, 12};
  Paint(true);
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(1, 1, y, (y == 12 || y == 13) ? kGrey : kBlack)) << y;
}

TEST_F(Painting, ACursorOffTheScreenIsNotDrawn) {
  for (pc::CursorState c : {pc::CursorState{81, 1, 0, 7}, pc::CursorState{1, 26, 0, 7}, pc::CursorState{0, 0, 0, 7},
                            pc::CursorState{-5, 300, 0, 7}}) {
    cursor_ = c;
    Paint();
    for (uint32_t pixel : pixels_) ASSERT_EQ(pixel, kBlack);
  }
}

TEST_F(Painting, MonochromeAttributes) {
  Put(1, 1, 'A', 0x01);   // underlined
  Put(2, 1, 'A', 0x0F);   // intense
  Put(3, 1, 'A', 0x70);   // reverse
  Put(4, 1, 0xDB, 0x00);  // invisible
  Put(5, 1, 'A', 0x81);   // blinking underline
  Paint(true, {true, true});
  for (int y = 0; y < 16; ++y) {
    if (y == kUnderlineRow) {
      EXPECT_TRUE(LineIs(1, 1, y, kGrey));
    } else {
      for (int x = 0; x < 8; ++x) EXPECT_EQ(At(1, 1, x, y), x == y % 8 ? kGrey : kBlack) << x << "," << y;
    }
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(2, 1, x, y), x == y % 8 ? kWhite : kBlack);
      EXPECT_EQ(At(3, 1, x, y), x == y % 8 ? kBlack : kGrey);
    }
    EXPECT_TRUE(LineIs(4, 1, y, kBlack));
  }
  EXPECT_TRUE(LineIs(5, 1, kUnderlineRow, kGrey));
  Paint(true, {false, true});
  for (int y = 0; y < 16; ++y) EXPECT_TRUE(LineIs(5, 1, y, kBlack)) << y;
  // The same attribute on the colour adapter is blue, not underlined.
  Paint(false, {true, true});
  EXPECT_EQ(At(1, 1, 0, kUnderlineRow), kBlack);
  EXPECT_EQ(At(1, 1, 0, 0), kBlue);
}

TEST_F(Painting, AnythingBlinksWhenAnAttributeOrTheCursorDoes) {
  EXPECT_FALSE(AnythingBlinks(cells_, cursor_, false));
  Put(40, 12, 'A', 0x87);
  EXPECT_TRUE(AnythingBlinks(cells_, cursor_, false));
  Put(40, 12, 'A', 0x07);
  cursor_ = pc::CursorState{1, 1, 6, 7};
  EXPECT_TRUE(AnythingBlinks(cells_, cursor_, false));
  cursor_.col = 81;
  EXPECT_FALSE(AnythingBlinks(cells_, cursor_, false));
}

TEST_F(Painting, OneCellRepaintedIsWhatAWholeRepaintGivesThere) {
  Put(3, 2, 'A', 0x1E);
  Put(4, 2, 'A', 0x4F);
  cursor_ = pc::CursorState{3, 2, 6, 7};
  Paint(false, BlinkPhase{true, true});
  const BlinkPhase off{true, false};
  // The cursor's blink, cell by cell: only the cursor's cell changes.
  std::vector<uint32_t> whole(pixels_.size());
  PaintScreen(cells_, cursor_, false, off, font_, whole.data());
  PaintCellAndCursor(cells_, cursor_, false, off, font_, pixels_.data(), 1 * 80 + 2);
  EXPECT_TRUE(pixels_ == whole);
  // A cell without the cursor is drawn without it; outside the screen nothing is.
  std::vector<uint32_t> before = pixels_;
  PaintCellAndCursor(cells_, cursor_, false, BlinkPhase{true, true}, font_, pixels_.data(), 1 * 80 + 3);
  EXPECT_TRUE(pixels_ == before);
  PaintCellAndCursor(cells_, cursor_, false, BlinkPhase{true, true}, font_, pixels_.data(), 2000);
  EXPECT_TRUE(pixels_ == before);
  PaintCellAndCursor(cells_, cursor_, false, BlinkPhase{true, true}, font_, pixels_.data(), 1 * 80 + 2);
  const CursorRows rows = CursorRowsFor(6, 7, false);
  ASSERT_TRUE(rows.shown);
  EXPECT_TRUE(LineIs(3, 2, rows.top, kYellow) && LineIs(3, 2, rows.bottom, kYellow));
}

}  // namespace
}  // namespace winhost
