// How the window shows a cell: palette, colour and monochrome attributes,
// the cursor's scan lines in the 16-line cell, blinking and the letterbox.
#include <gtest/gtest.h>

#include <string>

#include "hosts/window/window_look.h"

namespace winhost {
namespace {

// Checks the rules that decide how a cell looks, as plain functions of their arguments, with no
// window or font. An attribute becomes two palette indexes and a few flags, the cursor's start and
// end lines become rows of a 16-row cell, and a time in milliseconds becomes a blink phase. Since
// the time is passed in, blinking is tested without waiting. The rest covers where the picture
// sits in a window, which scale a display has room for, and the screen shown while a command runs.
TEST(WindowPalette, IsTheAdaptersSixteenColours) {
  const uint32_t expected[16] = {0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA,
                                 0xFFAA5500, 0xFFAAAAAA, 0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF,
                                 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteArgb(i), expected[i]) << "colour " << i;
}

// The phase is an input because the result depends on it: in the hidden half the glyph flag goes
// off, while the blinks flag stays on.
struct PaintCase {
  const char* name;
  uint8_t attr;
  bool mono;
  bool blinkVisible;
  CellPaint paint;  // fg, bg, glyph, underline, blinks
};

class AttributePaint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(AttributePaint, FollowsTheAdapter) {
  const PaintCase& c = GetParam();
  EXPECT_EQ(PaintFor(c.attr, c.mono, c.blinkVisible), c.paint);
}

// In colour the low four bits are the foreground, the next three the background and the top one
// blinks: 0x9F is 15 on 1, blinking. Monochrome goes by patterns instead. Low three bits of 1 mean
// underline whatever the background, so 0x71 is not reverse; 0x70 and 0x78 are reverse, 0x00 and
// 0x88 invisible, and the other values here show grey or, with bit 3, white on black. The hidden
// phase takes away the underline together with the glyph.
INSTANTIATE_TEST_SUITE_P(
    Table, AttributePaint,
    ::testing::Values(PaintCase{"ColourGreyOnBlack", 0x07, false, true, {7, 0, true, false, false}},
                      PaintCase{"ColourYellowOnBlue", 0x1E, false, true, {14, 1, true, false, false}},
                      // The top bit blinks; it never brightens the background.
                      PaintCase{"ColourBlinkShown", 0x9F, false, true, {15, 1, true, false, true}},
                      PaintCase{"ColourBlinkHidden", 0x9F, false, false, {15, 1, false, false, true}},
                      PaintCase{"ColourSteadyInHiddenPhase", 0x4E, false, false, {14, 4, true, false, false}},
                      PaintCase{"ColourForegroundOneIsBlue", 0x01, false, true, {1, 0, true, false, false}},
                      PaintCase{"MonoNormal", 0x07, true, true, {7, 0, true, false, false}},
                      PaintCase{"MonoIntense", 0x0F, true, true, {15, 0, true, false, false}},
                      PaintCase{"MonoUnderline", 0x01, true, true, {7, 0, true, true, false}},
                      PaintCase{"MonoIntenseUnderline", 0x09, true, true, {15, 0, true, true, false}},
                      PaintCase{"MonoUnderlineIgnoresBackground", 0x71, true, true, {7, 0, true, true, false}},
                      PaintCase{"MonoReverse", 0x70, true, true, {0, 7, true, false, false}},
                      PaintCase{"MonoReverseIntenseBit", 0x78, true, true, {0, 7, true, false, false}},
                      PaintCase{"MonoInvisible", 0x00, true, true, {0, 0, false, false, false}},
                      PaintCase{"MonoInvisibleIntenseBit", 0x88, true, true, {0, 0, false, false, true}},
                      PaintCase{"MonoColourBitsShowNormal", 0x1A, true, true, {15, 0, true, false, false}},
                      PaintCase{"MonoBlinkUnderlineHidden", 0x81, true, false, {7, 0, false, false, true}},
                      PaintCase{"MonoBlinkReverseHidden", 0xF0, true, false, {0, 7, false, false, true}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Empty rows in the table mean that no cursor is shown.
struct CursorCase {
  const char* name;
  uint8_t start, end;
  bool mono;
  CursorRows rows;
};

class CursorScanLines : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorScanLines, ScaleToTheSixteenLineCell) {
  const CursorCase& c = GetParam();
  EXPECT_EQ(CursorRowsFor(c.start, c.end, c.mono), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorScanLines,
                         ::testing::Values(CursorCase{"ColourUnderline", 6, 7, false, {true, 12, 15}},
                                           CursorCase{"ColourBlock", 0, 7, false, {true, 0, 15}},
                                           CursorCase{"ColourHalfBlock", 4, 7, false, {true, 8, 15}},
                                           CursorCase{"ColourOneLine", 7, 7, false, {true, 14, 15}},
                                           CursorCase{"MonoUnderline", 11, 12, true, {true, 12, 13}},
                                           CursorCase{"MonoBottomLines", 12, 13, true, {true, 13, 15}},
                                           CursorCase{"MonoBlock", 0, 13, true, {true, 0, 15}},
                                           // Past the adapter's cell the lines are a VGA's own.
                                           CursorCase{"ColourSixteenLineValues", 14, 15, false, {true, 14, 15}},
                                           CursorCase{"ColourEndPastSixteen", 3, 31, false, {true, 3, 15}},
                                           CursorCase{"HiddenByBitFive", 0x20, 7, false, {}},
                                           CursorCase{"HiddenByBitFiveMono", 0x2B, 12, true, {}},
                                           CursorCase{"StartBelowEnd", 7, 6, false, {}},
                                           CursorCase{"StartPastTheCell", 16, 17, false, {}},
                                           // The top two bits (skew) take no part in the shape.
                                           CursorCase{"SkewBitsIgnored", 0x46, 0x87, false, {true, 12, 15}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WindowBlink, TextAboutTwiceASecondAndTheCursorTwiceAsFast) {
  EXPECT_EQ(BlinkAt(0), (BlinkPhase{true, true}));
  EXPECT_EQ(BlinkAt(kCursorBlinkHalfMs - 1), (BlinkPhase{true, true}));
  EXPECT_EQ(BlinkAt(kCursorBlinkHalfMs), (BlinkPhase{true, false}));
  // By now the cursor has flipped twice and is visible again, just as the text goes dark for the
  // first time.
  EXPECT_EQ(BlinkAt(kTextBlinkHalfMs), (BlinkPhase{false, true}));
  EXPECT_EQ(BlinkAt(2 * kTextBlinkHalfMs), (BlinkPhase{true, true}));
  // A whole text cycle lasts close to half a second: about 2 Hz.
  EXPECT_GE(2 * kTextBlinkHalfMs, 400);
  EXPECT_LE(2 * kTextBlinkHalfMs, 550);
  // Times before zero count as zero, so a negative clock cannot give an odd phase.
  EXPECT_EQ(BlinkAt(-5), BlinkAt(0));
}

TEST(WindowBlink, NextChangeIsTheFirstFlipOfEither) {
  for (int64_t now : {int64_t{0}, int64_t{1}, kCursorBlinkHalfMs - 1, kCursorBlinkHalfMs, kTextBlinkHalfMs - 1,
                      int64_t{1000}, int64_t{123457}}) {
    const int64_t next = NextBlinkChangeMs(now);
    ASSERT_GT(next, now);
    // Two checks pin the answer down: the phase differs right at the returned time, and the loop
    // below finds no change before it.
    EXPECT_NE(BlinkAt(next), BlinkAt(next - 1)) << now;
    for (int64_t t = now + 1; t < next; ++t) EXPECT_EQ(BlinkAt(t), BlinkAt(now)) << now << " " << t;
  }
}

struct BoxCase {
  int w, h;
  PixelBox box;
};

TEST(WindowLetterbox, KeepsTheScreensShapeCentred) {
  // The shape is 640 to 400, rounded down: a width of 1001 allows 1001 * 400 / 640 = 625 rows, and
  // (801 - 625) / 2 = 88 goes above. A window without area gives an empty box, so there is nothing
  // to divide or draw.
  const BoxCase cases[] = {
      {1280, 800, {0, 0, 1280, 800}},                                    // the window as opened
      {640, 400, {0, 0, 640, 400}},    {1000, 400, {180, 0, 640, 400}},  // wide: bars left and right
      {640, 1000, {0, 300, 640, 400}},                                   // tall: bars above and below
      {1001, 801, {0, 88, 1001, 625}}, {0, 400, {0, 0, 0, 0}},          {-3, -3, {0, 0, 0, 0}},
  };
  for (const BoxCase& c : cases) EXPECT_EQ(Letterbox(c.w, c.h), c.box) << c.w << "x" << c.h;
}

TEST(WindowFit, TheLargestWholeScaleWithRoomForATitleBar) {
  // Each step of scale needs 640 x 400 pixels, plus 48 rows kept free: scale 3 takes 1200 rows, so
  // a height of 1248 is enough and 1247 falls back to 2. The width must fit too, and the result
  // stays between 1 and the given largest.
  const struct {
    int w, h, max, scale;
  } kCases[] = {
      {1366, 768, 8, 1},                                           // 800 rows would not fit
      {1920, 1080, 8, 2},                                          // 1200 rows would not
      {1920, 1248, 8, 3},                                          // just enough room
      {1920, 1247, 8, 2}, {2560, 1600, 8, 3}, {7680, 4320, 8, 8},  // never past the largest
      {7680, 4320, 4, 4}, {320, 200, 8, 1},                        // not even 1 fits: 1 all the same
  };
  for (const auto& c : kCases) EXPECT_EQ(FitScale(c.w, c.h, c.max), c.scale) << c.w << "x" << c.h;
}

TEST(WindowAside, SaysACommandIsRunningAndWhereItsOutputIs) {
  // Left unset, since AsideScreen has to write the cells itself; the loop below reads every
  // character.
  uint8_t cells[4000];
  AsideScreen(cells);
  std::string screen;
  for (int i = 0; i < 2000; ++i) {
    screen.push_back(static_cast<char>(cells[i * 2]));
    // Breaks the text after column 80, so a phrase is found only if it stands whole on one row.
    if (i % 80 == 79) screen.push_back('\n');
  }
  EXPECT_NE(screen.find("A command is running."), std::string::npos) << screen;
  EXPECT_NE(screen.find("in the terminal"), std::string::npos) << screen;
  // Keys typed while a command runs are thrown away, so the screen must not invite anyone to press
  // one.
  EXPECT_EQ(screen.find("key"), std::string::npos) << screen;
}

}  // namespace
}  // namespace winhost
