// The frame loop in process, for what a whole-program run does not show: the
// names and flags the section run is left with after a section change, a
// failed one, and Esc back to a menu whose file the frame had just left.
#include <gtest/gtest.h>

#include <string>

#include "pc/dos_files.h"
#include "player/contexts.h"
#include "player/frame_loop.h"
#include "player/run_state.h"
#include "runfile/section_cache.h"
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
    CurrentRun = &run_;
    RunFile.Assign(name_);
    ASSERT_EQ(RunFile.Reset(), 0);
    bool ready = false;
    PreloadSection(ready);
    ASSERT_TRUE(ready);
    ExitKeyChar = 'Q';  // so that Esc is free for the Esc rules
    EscLeaves = true;
    EscReturns = true;
  }
  void TearDown() override {
    if (RunFile.open) (void)RunFile.Close();
    GiveBackSectionCache();
    CurrentRun = nullptr;
    CurrentLoop = nullptr;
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
  EscBackTarget = 0;
  RunFrameLoop(0);
  EXPECT_EQ(name_, "DEMO.!00");
  EXPECT_EQ(run_.SectionNumber, "00");
  EXPECT_TRUE(RunFile.open);
  EXPECT_EQ(RunFile.name, "DEMO.!00");
  EXPECT_FALSE(GoBackPending);
  EXPECT_TRUE(run_.SectionStop);  // the stretch's loops end; the menu clears it
  EXPECT_FALSE(StopRequested);
  EXPECT_EQ(Count("frame"), 1);
  EXPECT_EQ(CurrentLoop, nullptr);
}

TEST_F(FrameLoopTest, EscWithoutAMenuToGoBackToOnlyLeavesTheFrame) {
  WriteSection(0, fw::Frame('A').Set("nextFile", 3));
  WriteSection(3, fw::Frame('A').Set("nextPos", -1));
  Start("Esc x");
  EscBackTarget = -1;
  RunFrameLoop(0);
  // Play went on into section 03 and ended there at its negative nextPos.
  EXPECT_EQ(name_, "DEMO.!03");
  EXPECT_EQ(run_.SectionNumber, "03");
  EXPECT_EQ(Count("frame"), 2);
  EXPECT_FALSE(run_.SectionStop);
}

TEST_F(FrameLoopTest, ASectionFileThatIsMissingEndsTheSectionRunUnderItsName) {
  WriteSection(0, fw::Frame('T').Set("nextFile", 7));
  Start("");
  RunFrameLoop(0);
  EXPECT_EQ(name_, "DEMO.!07");
  EXPECT_TRUE(run_.SectionStop);
  EXPECT_FALSE(StopRequested);
  ASSERT_EQ(Count("box"), 1);
  EXPECT_EQ(Events("box")[0].Str("code"), "F");
}

TEST_F(FrameLoopTest, ASectionChangeMakesTheNextLoopOutermostAndClearsTheFlags) {
  WriteSection(0, fw::Frame('T').Set("nextFile", 3));
  WriteSection(3, fw::Frame('T').Set("nextPos", -1));
  Start("");
  FrameDamaged = false;
  HotKeyJumpPending = true;  // left from before: a section change drops it
  RunFrameLoop(0);
  EXPECT_EQ(Count("frame"), 2);
  EXPECT_FALSE(HotKeyJumpPending);
  EXPECT_FALSE(FileLoopStarted);  // a loop started now would be the outermost
  // The new file's blocks were loaded into the cache.
  bool cached = false;
  for (int i = 1; i <= SectionCount; ++i) cached = cached || SectionCache[i].sectionNumber == "03";
  EXPECT_TRUE(cached);
}

}  // namespace
