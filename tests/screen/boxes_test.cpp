// The problem and shortage boxes, the key click and the bell.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "screen/boxes.h"
#include "screen/recording_host.h"
#include "screen/screen.h"

using testpc::AttrAt;
using testpc::CharAt;

namespace {

// One row of the parameter table: which box to raise, with what code, and what must then be seen
// on the screen, in the notes and on the clock.
struct BoxCase {
  const char* name;
  bool problem;  // problem box, else shortage box
  char code;
  // The code expected in the host's note, kept apart from the one passed in because they can
  // differ: the shortage box given 'x' notes "H".
  const char* traceCode;
  std::vector<std::string> lines;  // rows 11, 12 (, 13)
  int64_t showMs;
};

// Column of the right border, 1-based. The two boxes share their left column, 20, and top row, 10,
// so the right and bottom edges are all that depend on the kind.
int RightCol(const BoxCase& c) { return c.problem ? 53 : 57; }
int BottomRow(const BoxCase& c) { return c.problem ? 14 : 13; }
// Border cells count as inside, since both ends of each range are included.
bool InBox(const BoxCase& c, int col, int row) {
  return col >= 20 && col <= RightCol(c) && row >= 10 && row <= BottomRow(c);
}

void Show(Context& cx, const BoxCase& c) {
  if (c.problem)
    ShowProblemBox(cx, c.code);
  else
    ShowShortageBox(cx, c.code);
}

// Runs each test against each box. The screen is filled with a pattern first, so that a cell
// wrongly overwritten or not put back shows up as a difference from the copy in `before`.
class BoxTest : public testpc::MachineTest, public ::testing::WithParamInterface<BoxCase> {
 protected:
  // The base class has to boot the machine first, as the video memory filled and copied here
  // belongs to it.
  void SetUp() override {
    MachineTest::SetUp();
    testpc::FillPattern(VideoMem(cx.machine), 11);
    std::memcpy(before, VideoMem(cx.machine), sizeof before);
  }

  // Checks the box on a screen: border, blank inside, text, and the cells
  // around it untouched. boxAttr/textAttr are the attributes expected.
  void ExpectBox(const uint8_t* screen, uint8_t boxAttr, uint8_t textAttr) {
    const BoxCase& c = GetParam();
    const int right = RightCol(c);
    const int bottom = BottomRow(c);
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const uint8_t ch = CharAt(screen, col, row);
        const uint8_t attr = AttrAt(screen, col, row);
        // Cells outside must match the copy in both character and attribute; the box may not even
        // recolour them.
        if (!InBox(c, col, row)) {
          ASSERT_TRUE(ch == CharAt(before, col, row) && attr == AttrAt(before, col, row))
              << "outside the box at " << col << "," << row;
          continue;
        }
        uint8_t wantCh = ' ';
        uint8_t wantAttr = boxAttr;
        const bool topOrBottom = row == 10 || row == bottom;
        const bool side = col == 20 || col == right;
        if (topOrBottom && side) {
          // Corners go by row, then column: C9 and BB at the top, C8 and BC at the bottom.
          wantCh = row == 10 ? (col == 20 ? 0xC9 : 0xBB) : (col == 20 ? 0xC8 : 0xBC);
        } else if (topOrBottom) {
          wantCh = 0xCD;
        } else if (side) {
          wantCh = 0xBA;
        } else {
          const size_t line = static_cast<size_t>(row - 11);
          // Text starts in column 22, leaving column 21 blank. A 29-character line fills columns
          // 22 to 50; the cells after it up to the border must be spaces in the box's own
          // attribute.
          if (line < c.lines.size() && col >= 22 && col < 22 + static_cast<int>(c.lines[line].size())) {
            wantCh = static_cast<uint8_t>(c.lines[line][static_cast<size_t>(col - 22)]);
            wantAttr = textAttr;
          }
        }
        // A failed ASSERT leaves this helper at the first bad cell, but the calling test carries
        // on with its other checks.
        ASSERT_EQ(ch, wantCh) << "at " << col << "," << row;
        ASSERT_EQ(attr, wantAttr) << "at " << col << "," << row;
      }
    }
  }

  // 80 columns by 25 rows, two bytes a cell: character, then attribute.
  uint8_t before[4000];
};

TEST_P(BoxTest, ShowsItsTextForItsTimeAndPutsTheScreenBack) {
  const BoxCase& c = GetParam();
  // Differs from the box's 0x4E, so the check of the current attribute after the call can tell the
  // two apart.
  SetAttr(cx.machine, 0x1E);
  const uint32_t freeBefore = Machine().memory.MemAvail();
  Show(cx, c);
  // What the viewer saw during the wait.
  ExpectBox(host.lastPresented, 0x4B, 0x4E);
  EXPECT_EQ(host.nowMs, c.showMs);
  EXPECT_EQ(testpc::ScreenDiff(before, VideoMem(cx.machine)), "");
  EXPECT_EQ(CurrentAttr(cx.machine), 0x4E);  // the box does not restore the caller's colour
  // The copy of the screen taken for the box has been given back to the heap.
  EXPECT_EQ(Machine().memory.MemAvail(), freeBefore);
  ASSERT_EQ(host.notes.size(), 1u);
  EXPECT_EQ(host.notes[0].ev, "box");
  ASSERT_EQ(host.notes[0].text.size(), 1u);
  EXPECT_EQ(host.notes[0].text[0].first, "code");
  EXPECT_EQ(host.notes[0].text[0].second, c.traceCode);
}

// The loop asks for 4,096 bytes while more than 8,000 are free in one piece and 1,024 below that,
// so no request exceeds the largest block. It ends under 4,000, too little for a screen copy, so
// the box is looked for in live video memory after the call, not in the last presented screen.
TEST_P(BoxTest, StaysOnTheScreenWhenTheHeapCannotSpareTheCopy) {
  const BoxCase& c = GetParam();
  // Eat the heap down to below one screen's worth.
  while (Machine().memory.MaxAvail() >= 4000)
    ASSERT_NE(Machine().memory.GetMem(Machine().memory.MaxAvail() > 8000 ? 4096 : 1024), 0u);
  Show(cx, c);
  EXPECT_EQ(host.nowMs, c.showMs);
  ExpectBox(VideoMem(cx.machine), 0x4B, 0x4E);
}

// With one attribute for both box and text, 0x70 is expected throughout and is still current
// afterwards.
TEST_P(BoxTest, OnMonoTheBoxTakesTheCurrentAttribute) {
  const BoxCase& c = GetParam();
  st.MonoDisplay = true;
  SetAttr(cx.machine, 0x70);
  Show(cx, c);
  ExpectBox(host.lastPresented, 0x70, 0x70);
  EXPECT_EQ(host.nowMs, c.showMs);
  EXPECT_EQ(testpc::ScreenDiff(before, VideoMem(cx.machine)), "");
  EXPECT_EQ(CurrentAttr(cx.machine), 0x70);
}

// The key is waiting before the box appears, so a box that polled or flushed the keyboard would
// take it. The full wait is not cut short by it either.
TEST_P(BoxTest, LeavesKeysAndCursorAlone) {
  Machine().console.GotoXY(5, 22);
  host.AddKey('x');
  Show(cx, GetParam());
  EXPECT_EQ(host.keysTaken, 0);
  EXPECT_TRUE(Machine().keyboard.KeyPressed());
  EXPECT_EQ(Machine().console.WhereX(), 5);
  EXPECT_EQ(Machine().console.WhereY(), 22);
}

// Each case's name becomes part of its test's name, so names must be unique and made only of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Codes, BoxTest,
    ::testing::Values(
        BoxCase{"damaged",
                true,
                'C',
                "C",
                {"Unable to run this part of the", "program .. the runtime file may", "be corrupted!"},
                4000},
        BoxCase{"notFound",
                true,
                'F',
                "F",
                {"Unable to locate and run the", "file that is being called at", "this point!"},
                4000},
        BoxCase{"heap", false, 'H', "H", {"Unable to run this subprogram", "now due to heap shortage!"}, 3000},
        BoxCase{"stack", false, 'S', "S", {"Unable to run this subprogram", "now due to stack shortage!"}, 3000},
        // Any code but 'S' is the heap text.
        BoxCase{
            "otherShortage", false, 'x', "H", {"Unable to run this subprogram", "now due to heap shortage!"}, 3000}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BoxGeometry, TheLongestProblemLineEndsOneColumnInsideTheBorder) {
  // "program .. the runtime file may" from column 22 ends in column 52; the
  // border is in column 53.
  EXPECT_EQ(22 + static_cast<int>(std::string("program .. the runtime file may").size()) - 1, 52);
}

class SoundsTest : public testpc::MachineTest {};

// The click is logged as two events: 300 Hz at the start, then frequency 0, which ends the tone, 3
// ms later.
TEST_F(SoundsTest, KeyClickIsThreeMillisecondsAtThreeHundredHertz) {
  KeyClick(cx.machine);
  ASSERT_EQ(host.tones.size(), 2u);
  EXPECT_EQ(host.tones[0].atMs, 0);
  EXPECT_EQ(host.tones[0].freqHz, 300u);
  EXPECT_EQ(host.tones[1].atMs, 3);
  EXPECT_EQ(host.tones[1].freqHz, 0u);
}

// The cursor is parked mid-screen and the cells are patterned, so a bell sent out as a printed
// character would show in one or the other.
TEST_F(SoundsTest, TheBellBeepsOnceAndWritesNothing) {
  testpc::FillPattern(VideoMem(cx.machine), 1);
  uint8_t before[4000];
  std::memcpy(before, VideoMem(cx.machine), sizeof before);
  Machine().console.GotoXY(40, 12);
  RingBell(cx.machine);
  EXPECT_EQ(host.bells.size(), 1u);
  EXPECT_EQ(Machine().console.WhereX(), 40);
  EXPECT_EQ(Machine().console.WhereY(), 12);
  EXPECT_EQ(testpc::ScreenDiff(before, VideoMem(cx.machine)), "");
}

}  // namespace
