// The video memory primitives: text, attributes, blocks, frames, panels, flag
// bits and the cursor shape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/video.h"
#include "screen/recording_host.h"
#include "screen/screen.h"

using testpc::AttrAt;
using testpc::CharAt;

namespace {

// Fixture that lets a test say what it wrote and also that it wrote nothing else: SetUp puts a
// pattern in video memory and keeps a copy, the test draws, and ChangedCells compares the two. A
// cell rewritten with the value it already held does not count as changed, so the exact counts
// below rely on the pattern differing from what is drawn.
class ScreenTest : public testpc::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A recognisable screen underneath, so that untouched cells are checked.
    testpc::FillPattern(VideoMem(cx.machine), 3);
    std::memcpy(before, VideoMem(cx.machine), sizeof before);
  }
  // The cells that differ from the screen before, as linear cell numbers.
  std::vector<int> ChangedCells() const {
    std::vector<int> out;
    // 80 x 25 cells of two bytes, character then attribute. Comparing both bytes catches a change
    // in either, and the ascending loop gives a sorted list, which lets a test take front() and
    // back() as the first and last changed cell.
    for (int i = 0; i < 2000; ++i)
      if (std::memcmp(before + i * 2, VideoMem(cx.machine) + i * 2, 2) != 0) out.push_back(i);
    return out;
  }
  uint8_t before[4000];
};

// Bits 8 and up have no place in a byte: their mask is 0, so BitSet is false for them even against
// 0xFF.
TEST(BitMaskTest, PowersOfTwoForBitsZeroToSevenAndZeroBeyond) {
  const struct {
    uint8_t bit;
    uint8_t mask;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 128}, {8, 0}, {9, 0}, {255, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BitMask(c.bit), c.mask) << "bit " << int(c.bit);
    EXPECT_EQ(BitSet(c.bit, 0xFF), c.mask != 0) << "bit " << int(c.bit);
    EXPECT_FALSE(BitSet(c.bit, static_cast<uint8_t>(~c.mask))) << "bit " << int(c.bit);
  }
}

// Coordinates count from 1 and offsets from 0, so column and row are both reduced by one: 12 full
// rows and 40 cells make 1000 cells, byte 2000. The last cell begins at 3998, with its attribute
// at 3999.
TEST(CellOffsetTest, RowMajorTwoBytesPerCell) {
  EXPECT_EQ(CellOffset(1, 1), 0);
  EXPECT_EQ(CellOffset(80, 1), 158);
  EXPECT_EQ(CellOffset(1, 2), 160);
  EXPECT_EQ(CellOffset(41, 13), ((12 * 80) + 40) * 2);
  EXPECT_EQ(CellOffset(80, 25), 3998);
}

TEST_F(ScreenTest, SetAttrMakesTheWholeByteCurrentIncludingTheTopBit) {
  SetAttr(cx.machine, 0x9E);
  EXPECT_EQ(CurrentAttr(cx.machine), 0x9E);
  EXPECT_EQ(Machine().console.TextAttr(), 0x9E);
  SetAttr(cx.machine, 0x1F);
  EXPECT_EQ(CurrentAttr(cx.machine), 0x1F);
}

TEST_F(ScreenTest, VideoMemIsThePcsVideoMemory) { EXPECT_EQ(VideoMem(cx.machine), Machine().video.VideoMemory()); }

// PutText's reach: which linear cells receive text.
struct PutTextCase {
  const char* name;
  uint8_t col, row;
  int length;
  int firstCell;  // -1: nothing written
  int lastCell;
};

class PutTextTest : public ScreenTest, public ::testing::WithParamInterface<PutTextCase> {};

TEST_P(PutTextTest, WritesConsecutiveCellsInCurrentAttr) {
  const PutTextCase& c = GetParam();
  std::string s;
  for (int i = 0; i < c.length; ++i) s += static_cast<char>('a' + i % 26);
  SetAttr(cx.machine, 0x4E);
  PutText(cx.machine, c.col, c.row, s);
  const std::vector<int> changed = ChangedCells();
  // Must return here: front() and back() on an empty vector are undefined.
  if (c.firstCell < 0) {
    EXPECT_TRUE(changed.empty());
    return;
  }
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(changed.front(), c.firstCell);
  EXPECT_EQ(changed.back(), c.lastCell);
  // The list is sorted and has no duplicates, so first, last and size together prove that no cell
  // in between was skipped.
  EXPECT_EQ(static_cast<int>(changed.size()), c.lastCell - c.firstCell + 1);
  // Where the first character would go, on the screen or not. For column 0 of row 1 it is -1, so
  // cell 0 must hold the second character, 'b'; counting from firstCell would hide the dropped
  // one.
  const int start = (c.row - 1) * 80 + c.col - 1;
  for (int cell = c.firstCell; cell <= c.lastCell; ++cell) {
    EXPECT_EQ(VideoMem(cx.machine)[cell * 2], static_cast<uint8_t>('a' + (cell - start) % 26)) << "cell " << cell;
    EXPECT_EQ(VideoMem(cx.machine)[cell * 2 + 1], 0x4E) << "cell " << cell;
  }
}

// Text starts at cell (row - 1) * 80 + col - 1: "runsOffTheEnd" starts at 24 * 80 + 77 = 1997 and
// has room for three of its ten characters, while "belowTheScreen" starts at 2000, one past the
// last cell. The names become part of the test names, where gtest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PutTextTest,
                         ::testing::Values(PutTextCase{"short", 5, 2, 3, 84, 86},
                                           // Only the first 80 characters are used.
                                           PutTextCase{"hundredAtHome", 1, 1, 100, 0, 79},
                                           // No clipping at the right edge: on into the next row.
                                           PutTextCase{"wrapsToNextRow", 75, 3, 10, 2 * 80 + 74, 3 * 80 + 3},
                                           PutTextCase{"empty", 10, 10, 0, -1, -1},
                                           // Past the last cell of the screen nothing is written.
                                           PutTextCase{"runsOffTheEnd", 78, 25, 10, 1997, 1999},
                                           PutTextCase{"belowTheScreen", 1, 26, 5, -1, -1},
                                           // Column 0 of row 1 lies before the screen; its first
                                           // character is dropped.
                                           PutTextCase{"columnZero", 0, 1, 3, 0, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ScreenTest, PutCharsKeepsTheAttributesUnderneath) {
  PutChars(cx.machine, 10, 5, "HELLO");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(CharAt(VideoMem(cx.machine), 10 + i, 5), static_cast<uint8_t>("HELLO"[i]));
    EXPECT_EQ(AttrAt(VideoMem(cx.machine), 10 + i, 5), AttrAt(before, 10 + i, 5));
  }
  EXPECT_EQ(ChangedCells().size(), 5u);
}

TEST_F(ScreenTest, PutCharsUsesOnlyTheFirstEightyCharacters) {
  PutChars(cx.machine, 1, 7, std::string(90, '#'));
  EXPECT_EQ(ChangedCells().size(), 80u);
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 1, 8), CharAt(before, 1, 8));
}

TEST_F(ScreenTest, PutAttrsKeepsTheTextAndNeedsACountOfOneOrMore) {
  PutAttrs(cx.machine, 79, 4, 4, 0x2F);  // wraps to row 5
  const int cells[][2] = {{79, 4}, {80, 4}, {1, 5}, {2, 5}};
  for (const auto& c : cells) {
    EXPECT_EQ(AttrAt(VideoMem(cx.machine), c[0], c[1]), 0x2F);
    EXPECT_EQ(CharAt(VideoMem(cx.machine), c[0], c[1]), CharAt(before, c[0], c[1]));
  }
  EXPECT_EQ(ChangedCells().size(), 4u);

  // Fresh copy, so that the four cells above do not count against the calls below.
  std::memcpy(before, VideoMem(cx.machine), sizeof before);
  PutAttrs(cx.machine, 1, 1, 0, 0x11);
  PutAttrs(cx.machine, 1, 1, -3, 0x11);
  PutAttrs(cx.machine, 80, 25, 500, 0x11);  // only the last cell is on the screen
  EXPECT_EQ(ChangedCells(), std::vector<int>{1999});
}

TEST_F(ScreenTest, ClearBlockBlanksTheRectangleInCurrentAttr) {
  SetAttr(cx.machine, 0x35);
  // The arguments are left column, top row, bottom row and width: columns 10 to 13 of rows 3 to 5,
  // 3 x 4 = 12 cells. Rows are given by both ends, but columns by a count.
  ClearBlock(cx.machine, 10, 3, 5, 4);
  const std::vector<int> changed = ChangedCells();
  EXPECT_EQ(changed.size(), 12u);
  for (int row = 3; row <= 5; ++row)
    for (int col = 10; col <= 13; ++col) {
      EXPECT_EQ(CharAt(VideoMem(cx.machine), col, row), 0x20);
      EXPECT_EQ(AttrAt(VideoMem(cx.machine), col, row), 0x35);
    }
}

TEST_F(ScreenTest, ClearBlockWithNoWidthOrRowsChangesNothing) {
  ClearBlock(cx.machine, 10, 3, 5, 0);
  ClearBlock(cx.machine, 10, 3, 5, -2);
  // Top row 6 lies below bottom row 5, so there are no rows to clear even though the width is
  // good.
  ClearBlock(cx.machine, 10, 6, 5, 10);
  EXPECT_TRUE(ChangedCells().empty());
}

TEST_F(ScreenTest, ClearBlockFarOutsideTheScreenStaysInsideVideoMemory) {
  SetAttr(cx.machine, 0x11);
  // Rows above, on and below the screen, with a width far over 80: each visible cell must still
  // come out in the new attribute.
  ClearBlock(cx.machine, 1, -30000, 30000, 32767);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(VideoMem(cx.machine)[i * 2 + 1], 0x11) << i;
  std::memcpy(before, VideoMem(cx.machine), sizeof before);
  // Starts at cell 25 * 80 + 199 = 2199, already past the end, and goes on from there.
  ClearBlock(cx.machine, 200, 26, 400, 100);
  EXPECT_TRUE(ChangedCells().empty());
}

// The border characters by style: corners, edges and sides.
struct FrameStyleCase {
  int16_t style;
  // One character serves both sides, but top and bottom are separate, since style 3 uses 0xDF
  // above and 0xDC below.
  uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
};

class DrawFrameStyleTest : public ScreenTest, public ::testing::WithParamInterface<FrameStyleCase> {};

TEST_P(DrawFrameStyleTest, DrawsOnlyTheBorderWithTheStylesCharacters) {
  const FrameStyleCase& c = GetParam();
  SetAttr(cx.machine, 0x3C);
  // Width and height are distances to the far corner, not counts of cells: 5 + 10 = 15 and 4 + 3 =
  // 7, so the frame is 11 columns by 4 rows.
  DrawFrame(cx.machine, c.style, 5, 4, 10, 3);  // columns 5..15, rows 4..7
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 5, 4), c.topLeft);
  EXPECT_EQ(CharAt(v, 15, 4), c.topRight);
  EXPECT_EQ(CharAt(v, 5, 7), c.bottomLeft);
  EXPECT_EQ(CharAt(v, 15, 7), c.bottomRight);
  for (int col = 6; col <= 14; ++col) {
    EXPECT_EQ(CharAt(v, col, 4), c.top) << col;
    EXPECT_EQ(CharAt(v, col, 7), c.bottom) << col;
  }
  for (int row = 5; row <= 6; ++row) {
    EXPECT_EQ(CharAt(v, 5, row), c.side);
    EXPECT_EQ(CharAt(v, 15, row), c.side);
  }
  // 2 x 11 edge cells and 2 x 2 side cells, all in the current attribute;
  // the inside is untouched.
  const std::vector<int> changed = ChangedCells();
  EXPECT_EQ(changed.size(), 26u);
  for (int cell : changed) EXPECT_EQ(v[cell * 2 + 1], 0x3C);
  EXPECT_EQ(CharAt(v, 10, 5), CharAt(before, 10, 5));
}

// Styles 1 to 3 pick a set of line or block characters; 42 and 0 have no set, so the style number
// itself is the character drawn, 42 being '*'.
INSTANTIATE_TEST_SUITE_P(Styles, DrawFrameStyleTest,
                         ::testing::Values(FrameStyleCase{1, 0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9},
                                           FrameStyleCase{2, 0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC},
                                           FrameStyleCase{3, 0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB},
                                           FrameStyleCase{42, '*', '*', '*', '*', '*', '*', '*'},
                                           FrameStyleCase{0, 0, 0, 0, 0, 0, 0, 0}),
                         [](const auto& param_info) { return "style" + std::to_string(param_info.param.style); });

// Width 1 still means two columns, 10 and 11, with no top or bottom edge between the corners: 2
// columns x 3 rows = 6 cells.
TEST_F(ScreenTest, DrawFrameOfWidthOneHasCornersSideBySide) {
  DrawFrame(cx.machine, 1, 10, 10, 1, 2);
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 10, 10), 0xDA);
  EXPECT_EQ(CharAt(v, 11, 10), 0xBF);
  EXPECT_EQ(CharAt(v, 10, 11), 0xB3);
  EXPECT_EQ(CharAt(v, 11, 11), 0xB3);
  EXPECT_EQ(CharAt(v, 10, 12), 0xC0);
  EXPECT_EQ(CharAt(v, 11, 12), 0xD9);
  EXPECT_EQ(ChangedCells().size(), 6u);
}

// Rows 10 and 11 are both corner rows, so nothing is left for a side character: 2 x 4 = 8 cells.
TEST_F(ScreenTest, DrawFrameOfHeightOneHasNoSides) {
  DrawFrame(cx.machine, 2, 10, 10, 3, 1);
  const uint8_t* v = VideoMem(cx.machine);
  const uint8_t top[] = {0xC9, 0xCD, 0xCD, 0xBB};
  const uint8_t bottom[] = {0xC8, 0xCD, 0xCD, 0xBC};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CharAt(v, 10 + i, 10), top[i]);
    EXPECT_EQ(CharAt(v, 10 + i, 11), bottom[i]);
  }
  EXPECT_EQ(ChangedCells().size(), 8u);
}

// Left and right fall on the same column, so the expected characters pin the order of drawing:
// what belongs to the right must overwrite what belongs to the left. Three rows of one column
// leave 3 changed cells.
TEST_F(ScreenTest, DrawFrameOfWidthZeroLetsTheRightHandCharactersWin) {
  DrawFrame(cx.machine, 1, 30, 5, 0, 2);
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 30, 5), 0xBF);  // top-right over top-left
  EXPECT_EQ(CharAt(v, 30, 6), 0xB3);
  EXPECT_EQ(CharAt(v, 30, 7), 0xD9);  // bottom-right over bottom-left
  EXPECT_EQ(ChangedCells().size(), 3u);
}

TEST_F(ScreenTest, DrawFrameOffTheScreenDropsTheCellsOutside) {
  DrawFrame(cx.machine, 1, 70, 20, 20000, 20000);
  // Ends at column -40 and row -40, so no part is visible; it is drawn before the checks so that a
  // stray write over the first frame could show.
  DrawFrame(cx.machine, 1, -50, -50, 10, 10);
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 70, 20), 0xDA);
  EXPECT_EQ(CharAt(v, 71, 20), 0xC4);
  EXPECT_EQ(CharAt(v, 70, 25), 0xB3);
}

TEST_F(ScreenTest, DrawBoxBlanksTheInsideAndDrawsTheBorder) {
  SetAttr(cx.machine, 0x4B);
  DrawBox(cx.machine, 2, 20, 10, 33, 4);
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 20, 10), 0xC9);
  EXPECT_EQ(CharAt(v, 53, 14), 0xBC);
  for (int row = 11; row <= 13; ++row)
    for (int col = 21; col <= 52; ++col) {
      ASSERT_EQ(CharAt(v, col, row), 0x20);
      ASSERT_EQ(AttrAt(v, col, row), 0x4B);
    }
  EXPECT_EQ(ChangedCells().size(), 34u * 5u);
}

// DrawPanel as the logo uses it: a block border in the inside's background.
TEST_F(ScreenTest, DrawPanelOnColourHasABlockBorderAndAColouredInside) {
  // Unlike DrawFrame, the panel takes its far corner itself: columns 19 to 61, rows 7 to 12. The
  // border attribute keeps the background of 0x57 and takes 9 as its foreground: 0x50 + 9 = 0x59.
  DrawPanel(cx.machine, 19, 7, 61, 12, 0x57, 9, st.MonoDisplay);
  const uint8_t* v = VideoMem(cx.machine);
  for (int col = 19; col <= 61; ++col) {
    const uint8_t top = (col == 19 || col == 61) ? 0xDB : 0xDF;
    const uint8_t bottom = (col == 19 || col == 61) ? 0xDB : 0xDC;
    EXPECT_EQ(CharAt(v, col, 7), top) << col;
    EXPECT_EQ(CharAt(v, col, 12), bottom) << col;
    EXPECT_EQ(AttrAt(v, col, 7), 0x59);
    EXPECT_EQ(AttrAt(v, col, 12), 0x59);
  }
  for (int row = 8; row <= 11; ++row) {
    EXPECT_EQ(CharAt(v, 19, row), 0xDB);
    EXPECT_EQ(CharAt(v, 61, row), 0xDB);
    EXPECT_EQ(AttrAt(v, 61, row), 0x59);
    for (int col = 20; col <= 60; ++col) {
      ASSERT_EQ(CharAt(v, col, row), 0x20);
      ASSERT_EQ(AttrAt(v, col, row), 0x57);
    }
  }
  EXPECT_EQ(ChangedCells().size(), 43u * 6u);
  // The border's 0x59 must not be left current, or text put next in the current attribute would
  // take it.
  EXPECT_EQ(CurrentAttr(cx.machine), 0x57);
}

TEST_F(ScreenTest, DrawPanelOnMonoUsesADoubleBorderInTheNormalAttribute) {
  st.MonoDisplay = true;
  SetAttr(cx.machine, 0x70);
  DrawPanel(cx.machine, 19, 7, 61, 12, 0x57, 9, st.MonoDisplay);
  const uint8_t normal = Machine().console.NormalAttr();
  const uint8_t* v = VideoMem(cx.machine);
  EXPECT_EQ(CharAt(v, 19, 7), 0xC9);
  EXPECT_EQ(CharAt(v, 40, 7), 0xCD);
  EXPECT_EQ(CharAt(v, 61, 7), 0xBB);
  EXPECT_EQ(CharAt(v, 19, 9), 0xBA);
  EXPECT_EQ(CharAt(v, 19, 12), 0xC8);
  EXPECT_EQ(CharAt(v, 61, 12), 0xBC);
  for (int cell : ChangedCells()) ASSERT_EQ(VideoMem(cx.machine)[cell * 2 + 1], normal) << cell;
  EXPECT_EQ(CharAt(v, 30, 10), 0x20);
  EXPECT_EQ(CurrentAttr(cx.machine), normal);
}

TEST_F(ScreenTest, CursorShapeIsSetAndReadWithoutMovingTheCursor) {
  Machine().console.GotoXY(12, 7);
  SetCursorShape(cx.machine, 3, 9);
  uint8_t start = 0;
  uint8_t end = 0;
  GetCursorShape(cx.machine, start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(Machine().console.WhereX(), 12);
  EXPECT_EQ(Machine().console.WhereY(), 7);
  // 0x20 sets bit 5 of the start line, which hides the cursor; it must come back unmasked, and end
  // must fall from 9 to 0.
  SetCursorShape(cx.machine, 0x20, 0);  // hidden
  GetCursorShape(cx.machine, start, end);
  EXPECT_EQ(start, 0x20);
  EXPECT_EQ(end, 0);
}

}  // namespace
