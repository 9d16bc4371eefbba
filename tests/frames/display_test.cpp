// Frame display: the transitions' windows and steps, the screens they leave
// after chosen steps, and how long they take in virtual time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frames/display.h"
#include "pc/console.h"
#include "runfile/format.h"
#include "screen/recording_host.h"
#include "screen/screen.h"

namespace fr = runfile::fr;

namespace {

// Replays steps 1 to the given one from the start window, because AdvanceTransition changes the
// window in place and step numbers count from 1. lastCopied receives the answer of the final step
// only, and false when steps is 0.
TransitionWindow WindowAfter(uint8_t effect, int steps, bool* lastCopied = nullptr) {
  TransitionWindow w = TransitionStartWindow(effect);
  bool copied = false;
  for (int i = 1; i <= steps; ++i) copied = AdvanceTransition(effect, i, w);
  if (lastCopied != nullptr) *lastCopied = copied;
  return w;
}

// Windows are written left, right, top, bottom, counted from 1 with both ends included. A right or
// bottom one less than its left or top stands for an empty window, as in {1, 0, 1, 25}.
struct StartCase {
  uint8_t effect;
  TransitionKind kind;
  TransitionWindow start;
  int steps;
};

TEST(TransitionStartTest, WindowsAndStepCountsByEffectLetter) {
  // The step counts follow from the start windows. An opening moves its left edge from 40 to 1 in
  // 39 steps, a closing moves it from 0 to 40 in 40, a side wipe takes one step for each of 80
  // columns, and an edge wipe three for each of 25 rows.
  const StartCase cases[] = {
      {'A', TransitionKind::Opening, {40, 41, 13, 13}, 39},
      {'V', TransitionKind::Opening, {1, 80, 13, 13}, 39},
      {'H', TransitionKind::Opening, {40, 41, 1, 25}, 39},
      {'L', TransitionKind::SideWipe, {1, 0, 1, 25}, 80},
      {'R', TransitionKind::SideWipe, {81, 80, 1, 25}, 80},
      {'T', TransitionKind::EdgeWipe, {1, 80, 1, 0}, 75},
      {'B', TransitionKind::EdgeWipe, {1, 80, 26, 25}, 75},
      {'a', TransitionKind::Closing, {0, 81, 0, 26}, 40},
      {'v', TransitionKind::Closing, {1, 80, 0, 26}, 40},
      {'h', TransitionKind::Closing, {0, 81, 1, 25}, 40},
      {'D', TransitionKind::Dissolve, {}, 10000},
      // The letters are case-sensitive; anything else is shown at once.
      {'d', TransitionKind::None, {}, 0},
      {'X', TransitionKind::None, {}, 0},
      {0, TransitionKind::None, {}, 0},
      {'l', TransitionKind::None, {}, 0},
  };
  for (const auto& c : cases) {
    // Effect 0 is printed as the digit, since a NUL character would not be readable in the trace.
    SCOPED_TRACE(std::string("effect ") + static_cast<char>(c.effect ? c.effect : '0'));
    EXPECT_EQ(TransitionKindOf(c.effect), c.kind);
    EXPECT_EQ(TransitionSteps(c.effect), c.steps);
    // The remaining kinds work without a window, so there is no start value to compare for them.
    if (c.kind != TransitionKind::None && c.kind != TransitionKind::Dissolve) {
      EXPECT_EQ(TransitionStartWindow(c.effect), c.start);
    }
  }
}

struct StepCase {
  uint8_t effect;
  int step;
  TransitionWindow window;  // after this step
  bool copies;              // whether this step copies
};

TEST(TransitionStepTest, WindowAfterChosenSteps) {
  // In 'A' the columns grow by one on each side at every step, but the rows only at steps 1, 4, 7
  // and so on to 34: twelve times, which takes the top from 13 to 1. A closing counts likewise up
  // to step 40, fourteen times, so its top goes from 0 to 14 and its bottom from 26 to 12. Top
  // beyond bottom means that the two edges have crossed and no row is left over.
  const StepCase cases[] = {
      // Openings: the 4-by-3 block first; rows reach the edges at step 34.
      {'A', 1, {39, 42, 12, 14}, true},
      {'A', 2, {38, 43, 12, 14}, true},
      {'A', 4, {36, 45, 11, 15}, true},
      {'A', 34, {6, 75, 1, 25}, true},
      {'A', 39, {1, 80, 1, 25}, true},
      {'V', 1, {1, 80, 12, 14}, true},
      {'V', 39, {1, 80, 1, 25}, true},
      {'H', 1, {39, 42, 1, 25}, true},
      {'H', 39, {1, 80, 1, 25}, true},
      // Side wipes: column 1 (or 80) first, all 80 at the end.
      {'L', 1, {1, 1, 1, 25}, true},
      {'L', 80, {1, 80, 1, 25}, true},
      {'R', 1, {80, 80, 1, 25}, true},
      {'R', 80, {1, 80, 1, 25}, true},
      // Top and bottom wipes: a row every third step.
      {'T', 1, {1, 80, 1, 0}, false},
      {'T', 2, {1, 80, 1, 0}, false},
      {'T', 3, {1, 80, 1, 1}, true},
      {'T', 74, {1, 80, 1, 24}, false},
      {'T', 75, {1, 80, 1, 25}, true},
      {'B', 3, {1, 80, 25, 25}, true},
      {'B', 75, {1, 80, 1, 25}, true},
      // Closings end with every cell passed.
      {'a', 1, {1, 80, 1, 25}, true},
      {'a', 40, {40, 41, 14, 12}, true},
      {'v', 1, {1, 80, 1, 25}, true},
      {'v', 40, {1, 80, 14, 12}, true},
      {'h', 1, {1, 80, 1, 25}, true},
      {'h', 40, {40, 41, 1, 25}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("effect ") + static_cast<char>(c.effect) + " step " + std::to_string(c.step));
    bool copied = false;
    // Each case replays from the start, so the order of the table does not matter.
    const TransitionWindow w = WindowAfter(c.effect, c.step, &copied);
    EXPECT_EQ(w.left, c.window.left);
    EXPECT_EQ(w.right, c.window.right);
    EXPECT_EQ(w.top, c.window.top);
    EXPECT_EQ(w.bottom, c.window.bottom);
    EXPECT_EQ(copied, c.copies);
  }
}

TEST(StepDelayTest, NinetyNineLessTheSpeedUpToNinetyEight) {
  // The delay is 99 - speed and stops at 0: speed 50 gives 49 ms, while 100 and 255 must not wrap
  // round to a huge unsigned wait.
  const struct {
    uint8_t speed;
    uint32_t ms;
  } cases[] = {{0, 99}, {1, 98}, {50, 49}, {98, 1}, {99, 0}, {100, 0}, {255, 0}};
  // The speed is cast to int for the message because a uint8_t would be printed as a character.
  for (const auto& c : cases) EXPECT_EQ(StepDelayMs(c.speed), c.ms) << int(c.speed);
}

// ShowFrameScreen on a booted machine: the old screen in video memory, the
// new one in cx.FrameScreen.
class ShowFrameScreenTest : public testpc::MachineTest {
 protected:
  // The base SetUp comes first, since the copies below need its machine. The two patterns are
  // filled from different values, 1 and 40, so that a cell can be recognised as old or new.
  void SetUp() override {
    MachineTest::SetUp();
    testpc::FillPattern(oldScreen, 1);
    testpc::FillPattern(newScreen, 40);
    std::memcpy(VideoMem(cx.machine), oldScreen, 4000);
    std::memcpy(cx.FrameScreen.bytes, newScreen, 4000);
  }
  // Writes the effect and speed into the frame record, then runs the whole transition before
  // returning. Tests that look at steps in between must therefore set host.keepScreens beforehand.
  void Show(uint8_t effect, uint8_t speed) {
    Set8(fr::effect, effect);
    Set8(fr::effectSpeed, speed);
    ShowFrameScreen(cx);
  }
  // True when cell (col, row) of screen shows the new frame.
  bool IsNew(const uint8_t* screen, int col, int row) const {
    const int off = testpc::Off(col, row);
    return screen[off] == newScreen[off] && screen[off + 1] == newScreen[off + 1];
  }
  bool IsOld(const uint8_t* screen, int col, int row) const {
    const int off = testpc::Off(col, row);
    return screen[off] == oldScreen[off] && screen[off + 1] == oldScreen[off + 1];
  }
  // Every cell is new inside the predicate and old outside it.
  template <typename Inside>
  void ExpectScreen(const std::vector<uint8_t>& screen, Inside inside) {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if (inside(col, row)) {
          ASSERT_TRUE(IsNew(screen.data(), col, row)) << "old at " << col << "," << row;
        } else {
          ASSERT_TRUE(IsOld(screen.data(), col, row)) << "new at " << col << "," << row;
        }
      }
  }

  uint8_t oldScreen[4000];
  uint8_t newScreen[4000];
};

// With speed 98 each step ends with exactly one 1 ms wait, which presents
// the screen: screens[k - 1] is the display after step k.
TEST_F(ShowFrameScreenTest, LeftWipeUncoversAColumnPerStep) {
  host.keepScreens = true;
  Show('L', 98);
  // 80 steps of one wait each give 80 screens. The size is asserted first because the indices
  // below rely on it.
  ASSERT_EQ(host.screens.size(), 80u);
  ExpectScreen(host.screens[0], [](int col, int) { return col == 1; });
  // Index 39 is the display after step 40, when columns 1 to 40 are new.
  ExpectScreen(host.screens[39], [](int col, int) { return col <= 40; });
  ExpectScreen(host.screens[79], [](int, int) { return true; });
}

TEST_F(ShowFrameScreenTest, RightWipeStartsAtColumnEighty) {
  host.keepScreens = true;
  Show('R', 98);
  ASSERT_EQ(host.screens.size(), 80u);
  ExpectScreen(host.screens[0], [](int col, int) { return col == 80; });
  // After step 10 the ten columns 71 to 80 are uncovered.
  ExpectScreen(host.screens[9], [](int col, int) { return col >= 71; });
}

TEST_F(ShowFrameScreenTest, TopWipeShowsARowEveryThirdStep) {
  host.keepScreens = true;
  Show('T', 98);
  ASSERT_EQ(host.screens.size(), 75u);
  // Steps 1 and 2 copy nothing, so the display after step 2 is still entirely old; row 1 arrives
  // with step 3. In the same way step 74 still shows 24 rows and step 75 brings the last one.
  ExpectScreen(host.screens[1], [](int, int) { return false; });
  ExpectScreen(host.screens[2], [](int, int row) { return row == 1; });
  ExpectScreen(host.screens[73], [](int, int row) { return row <= 24; });
  ExpectScreen(host.screens[74], [](int, int) { return true; });
}

TEST_F(ShowFrameScreenTest, BottomWipeStartsWithRowTwentyFive) {
  host.keepScreens = true;
  Show('B', 98);
  ExpectScreen(host.screens[2], [](int, int row) { return row == 25; });
  // Index 5 is the display after step 6, the second step that copies a row.
  ExpectScreen(host.screens[5], [](int, int row) { return row >= 24; });
}

TEST_F(ShowFrameScreenTest, OpeningStartsWithTheCentreBlock) {
  host.keepScreens = true;
  Show('A', 98);
  ASSERT_EQ(host.screens.size(), 39u);
  // These bounds are the windows {39, 42, 12, 14} after step 1 and {36, 45, 11, 15} after step 4,
  // now checked on the display itself.
  ExpectScreen(host.screens[0], [](int col, int row) { return col >= 39 && col <= 42 && row >= 12 && row <= 14; });
  ExpectScreen(host.screens[3], [](int col, int row) { return col >= 36 && col <= 45 && row >= 11 && row <= 15; });
}

TEST_F(ShowFrameScreenTest, VerticalOpeningGrowsFromTheMiddleRows) {
  host.keepScreens = true;
  Show('V', 98);
  // The rows are new across their full width, as this effect's window spans columns 1 to 80 from
  // the start.
  ExpectScreen(host.screens[0], [](int, int row) { return row >= 12 && row <= 14; });
}

TEST_F(ShowFrameScreenTest, ClosingFromAllEdgesFirstCopiesTheOuterRing) {
  host.keepScreens = true;
  Show('a', 98);
  ASSERT_EQ(host.screens.size(), 40u);
  // Here the cells outside the closing window are new and the centre stays old, the reverse of an
  // opening.
  ExpectScreen(host.screens[0], [](int col, int row) { return row == 1 || row == 25 || col == 1 || col == 80; });
  // Step 4: rows 1..2 and 24..25, columns 1..4 and 77..80.
  ExpectScreen(host.screens[3], [](int col, int row) { return row <= 2 || row >= 24 || col <= 4 || col >= 77; });
}

TEST_F(ShowFrameScreenTest, ClosingFromTheSidesCopiesWholeColumns) {
  host.keepScreens = true;
  Show('h', 98);
  // After step 2, two whole columns are done on each side.
  ExpectScreen(host.screens[1], [](int col, int) { return col <= 2 || col >= 79; });
}

TEST_F(ShowFrameScreenTest, ClosingFromTopAndBottomCopiesWholeRows) {
  host.keepScreens = true;
  Show('v', 98);
  ExpectScreen(host.screens[0], [](int, int row) { return row == 1 || row == 25; });
  // Row 2 follows only at step 4, because closings also move their rows every third step.
  ExpectScreen(host.screens[3], [](int, int row) { return row <= 2 || row >= 24; });
}

TEST_F(ShowFrameScreenTest, DissolveDrawsTheSameCellsInEveryRunAndEndsComplete) {
  host.keepScreens = true;
  Show('D', 98);
  // The 10000 steps of a dissolve share 50 waits, so one kept screen stands for 200 draws instead
  // of a single step.
  ASSERT_EQ(host.screens.size(), 50u);
  const std::vector<uint8_t> afterFirst = host.screens[0];
  int newCells = 0;
  for (int i = 0; i < 2000; ++i) {
    // Turns the running number into a column and row from 1: cell 85 is column 6, row 2.
    if (IsNew(afterFirst.data(), i % 80 + 1, i / 80 + 1)) {
      ++newCells;
    } else {
      ASSERT_TRUE(IsOld(afterFirst.data(), i % 80 + 1, i / 80 + 1));
    }
  }
  // 200 draws, a few of them repeats.
  EXPECT_GT(newCells, 150);
  // 200 draws can reach at most 200 different cells, and repeats only lower the number.
  EXPECT_LE(newCells, 200);
  // Looks at video memory after the transition has returned: every cell has to be new by then,
  // however often draws repeated.
  EXPECT_EQ(testpc::ScreenDiff(newScreen, VideoMem(cx.machine)), "");

  // A fresh machine draws the very same cells.
  Boot(pc::MachineConfig{});
  // The reboot replaces the machine, so both screens and keepScreens are set again; the patterns
  // themselves are kept in the fixture and stay the same.
  std::memcpy(VideoMem(cx.machine), oldScreen, 4000);
  std::memcpy(cx.FrameScreen.bytes, newScreen, 4000);
  host.keepScreens = true;
  Show('D', 98);
  ASSERT_FALSE(host.screens.empty());
  // Compares the whole screen, so both the choice of cells and their contents must repeat.
  EXPECT_EQ(host.screens[0], afterFirst);
}

// Every effect ends with cx.FrameScreen in full, takes steps x (99 - speed) ms
// in 1 ms waits, and changes neither cx.FrameScreen, the attribute nor the cursor.
struct DurationCase {
  uint8_t effect;
  uint8_t speed;
  int64_t ms;
};

// The fixture does not derive from TestWithParam, so the parameter is added through
// WithParamInterface.
class TransitionDurationTest : public ShowFrameScreenTest, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(TransitionDurationTest, EndsWithTheWholeFrameInItsNominalTime) {
  const DurationCase& c = GetParam();
  // An unusual attribute and cursor position are set before the transition, so that a change to
  // either would show afterwards.
  SetAttr(cx.machine, 0x3A);
  Machine().console.GotoXY(17, 9);
  Show(c.effect, c.speed);
  EXPECT_EQ(testpc::ScreenDiff(newScreen, VideoMem(cx.machine)), "");
  // The expected times are written as steps times delay: 'R' at speed 49 waits 99 - 49 = 50 ms in
  // each of 80 steps, 4000 ms in all. 'D' counts its 50 waits, not its 10000 draws.
  EXPECT_EQ(host.nowMs, c.ms);
  EXPECT_EQ(host.waits, c.ms);  // one wait per millisecond
  EXPECT_EQ(std::memcmp(cx.FrameScreen.bytes, newScreen, 4000), 0);
  EXPECT_EQ(CurrentAttr(cx.machine), 0x3A);
  EXPECT_EQ(Machine().console.WhereX(), 17);
  EXPECT_EQ(Machine().console.WhereY(), 9);
}

INSTANTIATE_TEST_SUITE_P(Effects, TransitionDurationTest,
                         ::testing::Values(DurationCase{'L', 0, 80 * 99}, DurationCase{'R', 49, 80 * 50},
                                           DurationCase{'T', 0, 75 * 99}, DurationCase{'B', 98, 75},
                                           DurationCase{'A', 0, 39 * 99}, DurationCase{'V', 89, 39 * 10},
                                           DurationCase{'H', 98, 39}, DurationCase{'a', 0, 40 * 99},
                                           DurationCase{'v', 98, 40}, DurationCase{'h', 79, 40 * 20},
                                           DurationCase{'D', 0, 50 * 99}, DurationCase{'D', 99, 0},
                                           DurationCase{'L', 99, 0}, DurationCase{'A', 255, 0},
                                           // Shown at once, whatever the speed.
                                           DurationCase{'X', 0, 0}, DurationCase{'d', 0, 0}, DurationCase{0, 0, 0},
                                           DurationCase{'z', 10, 0}),
                         [](const auto& param_info) {
                           const uint8_t e = param_info.param.effect;
                           std::string name = e == 0 ? std::string("none") : std::string(1, static_cast<char>(e));
                           // Keeps the names of 'A' and 'a' at the same speed from differing in
                           // case alone: they become A_speed0 and small_a_speed0.
                           if (e >= 'a' && e <= 'z') name = "small_" + name;
                           return name + "_speed" + std::to_string(param_info.param.speed);
                         });

TEST_F(ShowFrameScreenTest, TheSameScreenAgainStillTakesTheEffectsTime) {
  // Video memory already equals the new frame, so nothing visible changes, yet the full 39 * 99 =
  // 3861 ms must pass. Skipping equal screens would alter the pace of a show.
  std::memcpy(VideoMem(cx.machine), newScreen, 4000);
  Show('A', 0);
  EXPECT_EQ(host.nowMs, 39 * 99);
}

TEST_F(ShowFrameScreenTest, WithoutAFrameRecordTheScreenIsShownAtOnce) {
  // Calls ShowFrameScreen directly, because Show first sets fields of the record that is taken
  // away here.
  cx.run = nullptr;
  ShowFrameScreen(cx);
  EXPECT_EQ(testpc::ScreenDiff(newScreen, VideoMem(cx.machine)), "");
  EXPECT_EQ(host.nowMs, 0);
}

}  // namespace
