// The frame loop in process, for what a whole-program run does not show: the
// names the section run is left with and how the loop ends after a section
// change, a failed one, and Esc back to a menu whose file the frame had just
// left.
#include <gtest/gtest.h>

#include <string>

#include "pc/dos_files.h"
#include "player/cached_reads.h"
#include "player/frame_loop.h"
#include "state/context.h"
#include "state/run_state.h"
#include "support/frame_writer.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"

namespace {

class FrameLoopTest : public MachineFixture {
 protected:
  void Start(const std::string& keys) {
    BootMachine(MachineSetup{.keys = keys, .driveC = dir_.Path()});
    run_.fileName = &name_;
    run_.SectionNumber = "00";
    run_.frameRecord = record_;
    run_.menuRecord = menu_;
    run_.choiceLetters = letters_;
    run_.workArea = work_;
    cx.run = &run_;
    st.RunFile.Assign(name_);
    ASSERT_EQ(st.RunFile.Reset(), 0);
    bool ready = false;
    PreloadSection(cx, ready);
    ASSERT_TRUE(ready);
    st.ExitKeyChar = 'Q';  // so that Esc is free for the Esc rules
    st.EscLeaves = true;
    st.EscReturns = true;
  }
  void TearDown() override {
    if (st.RunFile.open) (void)st.RunFile.Close();
    GiveBackSectionCache(cx);
    cx.run = nullptr;
    cx.loop = nullptr;
    MachineFixture::TearDown();
  }
  void WriteSection(int n, const fw::Frame& frame) {
    fw::Section s;
    s.Add(frame);
    dir_.Write("DEMO.!" + std::string(n < 10 ? "0" : "") + std::to_string(n), s.Data());
  }

  TempDir dir_;
  std::string name_ = "DEMO.!00";
  SectionRun run_;
  uint8_t record_[55]{}, menu_[147]{}, letters_[29]{}, work_[4000]{};
};

TEST_F(FrameLoopTest, EscOnAFrameThatLeavesForAnotherFileReopensTheMenusFile) {
  // The frame's nextFile is taken before the Esc is: the section changes to
  // 03, and going back to the menu must open DEMO.!00 again.
  WriteSection(0, fw::Frame('A').Set("nextFile", 3));
  WriteSection(3, fw::Frame('A').Set("nextPos", -1));
  Start("Esc");
  cx.escBackTarget = 0;
  // The stretch's loops end (the menu's choice goes on after them), not the
  // whole run.
  EXPECT_EQ(RunFrameLoop(cx, 0), Outcome::kBackToMenu);
  EXPECT_EQ(name_, "DEMO.!00");
  EXPECT_EQ(run_.SectionNumber, "00");
  EXPECT_TRUE(st.RunFile.open);
  EXPECT_EQ(st.RunFile.name, "DEMO.!00");
  EXPECT_EQ(Count("frame"), 1);
  EXPECT_EQ(cx.loop, nullptr);
}

TEST_F(FrameLoopTest, EscWithoutAMenuToGoBackToOnlyLeavesTheFrame) {
  WriteSection(0, fw::Frame('A').Set("nextFile", 3));
  WriteSection(3, fw::Frame('A').Set("nextPos", -1));
  Start("Esc x");
  cx.escBackTarget = -1;
  // Play went on into section 03 and ended there at its negative nextPos.
  EXPECT_EQ(RunFrameLoop(cx, 0), Outcome::kGoOn);
  EXPECT_EQ(name_, "DEMO.!03");
  EXPECT_EQ(run_.SectionNumber, "03");
  EXPECT_EQ(Count("frame"), 2);
}

TEST_F(FrameLoopTest, ASectionFileThatIsMissingEndsTheSectionRunUnderItsName) {
  WriteSection(0, fw::Frame('T').Set("nextFile", 7));
  Start("");
  EXPECT_EQ(RunFrameLoop(cx, 0), Outcome::kStopSection);  // not the whole run
  EXPECT_EQ(name_, "DEMO.!07");
  ASSERT_EQ(Count("box"), 1);
  EXPECT_EQ(Events("box")[0].Str("code"), "F");
}

TEST_F(FrameLoopTest, ASectionChangeMakesTheNextLoopOutermost) {
  WriteSection(0, fw::Frame('T').Set("nextFile", 3));
  WriteSection(3, fw::Frame('T').Set("nextPos", -1));
  Start("");
  EXPECT_EQ(RunFrameLoop(cx, 0), Outcome::kGoOn);
  EXPECT_EQ(Count("frame"), 2);
  EXPECT_FALSE(run_.fileLoopStarted);  // a loop started now would be the outermost
  // The new file's blocks were loaded into the cache.
  bool cached = false;
  for (int i = 1; i <= st.SectionCache.Count(); ++i) cached = cached || st.SectionCache.Entry(i).sectionNumber == "03";
  EXPECT_TRUE(cached);
}

}  // namespace
