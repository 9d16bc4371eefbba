// Presentation and section runs, and the frame loop's heap tests, in
// process: the checks of the runtime file, the authoring program's file, and
// shortages at the points a whole-program run cannot reach exactly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "keys/key_handler.h"
#include "keys/subprogram.h"
#include "pc/dos_files.h"
#include "pc/memory.h"
#include "player/cached_reads.h"
#include "player/frame_loop.h"
#include "player/section_run.h"
#include "state/context.h"
#include "state/run_state.h"
#include "support/frame_writer.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

struct AuthoringCase {
  std::string name;
  std::string expected;
};

class AuthoringNameTest : public ::testing::TestWithParam<AuthoringCase> {};

TEST_P(AuthoringNameTest, CutsAtTheDotOfTheFileName) {
  EXPECT_EQ(AuthoringFileNameOf(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AuthoringNameTest,
                         ::testing::Values(AuthoringCase{"DEMO.!00", "DEMO.LL!"}, AuthoringCase{"DEMO", "LL!"},
                                           AuthoringCase{"A.B.C", "A.LL!"},
                                           AuthoringCase{"C:\\SHOWS\\DEMO.!03", "C:\\SHOWS\\DEMO.LL!"},
                                           // a dot in a directory above does not count
                                           AuthoringCase{"V1.2\\DEMO.!00", "V1.2\\DEMO.LL!"},
                                           AuthoringCase{"V1.2\\DEMO", "V1.2\\LL!"}));

class SectionRunTest : public MachineFixture {
 protected:
  void Boot(uint32_t heapKb = 480, const std::string& keys = "") {
    BootMachine(MachineSetup{.keys = keys, .heapKb = heapKb, .driveC = dir_.Path()});
    st.HotKeyTable = table_;
  }
  void SetUp() override { Boot(); }
  void TearDown() override {
    if (st.RunFile.open) (void)st.RunFile.Close();
    GiveBackSectionCache(cx);
    st.HotKeyTable = nullptr;
    cx.run = nullptr;
    cx.loop = nullptr;
    MachineFixture::TearDown();
  }
  std::string Screen() {
    const ScreenBytes now = VideoNow(Machine().video);
    std::string all;
    for (int row = 1; row <= 25; ++row) all += RowText(now, row) + "\n";
    return all;
  }
  // Leaves the largest free block at exactly bytes (as the heap rounds).
  void LeaveFree(uint32_t bytes) {
    while (Machine().memory.MaxAvail() > bytes) {
      const uint32_t take = Machine().memory.MaxAvail() - bytes;
      if (Machine().memory.GetMem(take < 8 ? 8 : take) == 0) break;
    }
  }

  TempDir dir_;
  HotKeyEntry table_[20]{};
};

TEST_F(SectionRunTest, AVanishedFileWithTheAuthoringFileTellsSoAndNamesThatFile) {
  dir_.Write("DEMO.LL!", std::string("x"));
  st.RuntimeFileName = "DEMO.!00";
  EXPECT_EQ(RunPresentation(cx), Outcome::kStopAll);  // no further pass, with repeat or without
  EXPECT_EQ(st.RuntimeFileName, "DEMO.LL!");
  const std::string screen = Screen();
  EXPECT_NE(screen.find("There is no runtime file of that name, but a developer's version exists."), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("You will have to make a runtime file from within the Loomer program."), std::string::npos)
      << screen;
  EXPECT_EQ(Count("frame"), 0);
}

TEST_F(SectionRunTest, NeitherFileTellsTheViewerToTryAgain) {
  st.RuntimeFileName = "DEMO";
  st.RepeatShow = true;
  EXPECT_EQ(RunPresentation(cx), Outcome::kStopAll);
  EXPECT_EQ(st.RuntimeFileName, "LL!");
  EXPECT_NE(Screen().find("No tutorial file found with that name.   Try again."), std::string::npos) << Screen();
}

TEST_F(SectionRunTest, AnEmptyNameDoesNothing) {
  st.RuntimeFileName.clear();
  EXPECT_EQ(RunPresentation(cx), Outcome::kGoOn);
  EXPECT_EQ(Screen().find_first_not_of(" \n"), std::string::npos);
}

TEST_F(SectionRunTest, TheRunGivesBackEveryBufferItTook) {
  fw::Section s;
  s.Add(fw::Frame('T').Set("nextPos", -1));
  dir_.Write("DEMO.!00", s.Data());
  st.RuntimeFileName = "DEMO.!00";
  const uint32_t before = Machine().memory.MemAvail();
  EXPECT_EQ(RunPresentation(cx), Outcome::kGoOn);  // the last frame, no end mark: another pass may follow
  EXPECT_EQ(Count("frame"), 1);
  EXPECT_EQ(Machine().memory.MemAvail(), before);
  EXPECT_FALSE(st.RunFile.open);
  EXPECT_EQ(cx.run, nullptr);
  EXPECT_EQ(cx.loop, nullptr);
}

TEST_F(SectionRunTest, APassWithoutHeapForItsRunLeavesTheFileClosed) {
  fw::Section s;
  s.Add(fw::Frame('T').Set("nextPos", -1));
  dir_.Write("DEMO.!00", s.Data());
  Boot(4);  // room for the hot-key table, not for the run's buffers
  st.RuntimeFileName = "DEMO.!00";
  EXPECT_EQ(RunPresentation(cx), Outcome::kStopAll);
  ASSERT_EQ(Count("box"), 1);
  EXPECT_EQ(Events("box")[0].Str("code"), "H");
  EXPECT_FALSE(st.RunFile.open);
}

TEST_F(SectionRunTest, TheHotKeyTableIsBuiltOnlyBeforeTheExitKeyIsSet) {
  fw::Section s;
  s.Add(fw::Frame('T').Set("hotKeyKind", 'N').Set("hotKeyChar", 'J').Set("nextPos", -1));
  dir_.Write("DEMO.!00", s.Data());
  std::string name = "DEMO.!00";
  EXPECT_EQ(RunSection(cx, name), Outcome::kGoOn);
  EXPECT_EQ(st.HotKeyCount, 1);
  EXPECT_EQ(st.ExitKeyChar, 27);  // the first frame set it
  st.HotKeyCount = 0;
  RunSection(cx, name);
  EXPECT_EQ(st.HotKeyCount, 0);
}

TEST_F(SectionRunTest, AFileWhoseBlocksAreCachedPlaysWithoutAnotherPreload) {
  fw::Section s;
  s.Add(fw::Frame('T').Set("nextPos", -1));
  dir_.Write("DEMO.!00", s.Data());
  std::string name = "DEMO.!00";
  RunSection(cx, name);
  ASSERT_EQ(st.SectionCache.Count(), 1);
  RunSection(cx, name);  // as an 'F' choice to a file played before does
  EXPECT_EQ(st.SectionCache.Count(), 1);
  EXPECT_EQ(Count("frame"), 2);
  EXPECT_EQ(Count("box"), 0);
}

TEST_F(SectionRunTest, AFirstFileThatCannotBePlayedEndsThePassesABranchDoesNot) {
  SectionRun menuRun;  // stands for the menu's run that a branch comes from
  for (const bool branch : {false, true}) {
    for (const bool heapShort : {false, true}) {
      Boot(heapShort ? 4 : 480);
      cx.run = branch ? &menuRun : nullptr;
      std::string name = "DEMO.!05";  // not there
      EXPECT_EQ(RunSection(cx, name), branch ? Outcome::kGoOn : Outcome::kStopAll)
          << "branch " << branch << " heap short " << heapShort;
      ASSERT_EQ(Count("box"), 1);
      EXPECT_EQ(Events("box")[0].Str("code"), heapShort ? "H" : "F");
      EXPECT_EQ(cx.run, branch ? &menuRun : nullptr);
    }
  }
}

TEST_F(SectionRunTest, AFrameLoopWithoutRoomForItsMenuCopyStopsAtOnce) {
  fw::Section s;
  s.Add(fw::Frame('A'));
  dir_.Write("DEMO.!00", s.Data());
  SectionRun run;
  std::string name = "DEMO.!00";
  uint8_t record[55]{}, menu[147]{}, letters[29]{}, work[4000]{};
  run.fileName = &name;
  run.frameRecord = record;
  run.menuRecord = menu;
  run.choiceLetters = letters;
  run.workArea = work;
  cx.run = &run;
  LeaveFree(140);
  EXPECT_EQ(RunFrameLoop(cx, 0), Outcome::kStopAll);
  ASSERT_EQ(Count("box"), 1);
  EXPECT_EQ(Events("box")[0].Str("code"), "H");
  EXPECT_EQ(Count("frame"), 0);
  EXPECT_EQ(cx.loop, nullptr);
}

// Every road through a pass gives back what it took: the section run's
// buffers, the loops' menu copies, a menu frame's screen copy, a
// subprogram's save record and copies, a nested run's buffers.
struct HeapBalanceCase {
  const char* what;
  std::vector<std::pair<int, fw::Bytes>> files;
  const char* keys;
  const char* boxes;
};

void PrintTo(const HeapBalanceCase& c, std::ostream* os) { *os << c.what; }

class HeapBalanceTest : public SectionRunTest, public ::testing::WithParamInterface<HeapBalanceCase> {};

TEST_P(HeapBalanceTest, APassGivesBackEveryBlock) {
  const HeapBalanceCase& c = GetParam();
  Boot(480, c.keys);
  for (const auto& [n, bytes] : c.files)
    dir_.Write("DEMO.!" + std::string(n < 10 ? "0" : "") + std::to_string(n), bytes);
  st.RuntimeFileName = "DEMO.!00";
  const uint32_t before = Machine().memory.MemAvail();
  std::string reason;
  EXPECT_EQ(RunUntilEnd([this] { RunPresentation(cx); }, &reason), 0) << c.what << ": " << reason;
  EXPECT_EQ(reason, "end") << c.what;
  EXPECT_EQ(Machine().memory.MemAvail(), before) << c.what;
  std::string boxes;
  for (const TraceEvent& e : Events("box")) boxes += e.Str("code");
  EXPECT_EQ(boxes, c.boxes) << c.what;
  EXPECT_GE(Count("frame"), 1) << c.what;
  EXPECT_FALSE(st.RunFile.open) << c.what;
  EXPECT_EQ(cx.run, nullptr) << c.what;
  EXPECT_EQ(cx.loop, nullptr) << c.what;
}

// Section files for the cases: frames laid out one after another, the
// positions of later frames taken from the sizes of the earlier ones.
fw::Bytes Frames(const std::vector<fw::Frame>& frames) {
  fw::Section s;
  for (const fw::Frame& f : frames) s.Add(f);
  return s.Data();
}
int32_t SizeOf(const fw::Frame& f) { return static_cast<int32_t>(f.Build().size()); }

fw::Frame End(char type = 'A') { return fw::Frame(type).Set("nextPos", -1); }
// A menu frame whose choice 1 (key C) does action with target; what follows
// it in the file starts at SizeOf(the menu).
fw::Frame Menu(char type, char action, int32_t target, bool stays = false) {
  return fw::Frame(type).Choice(1, 'C', action, target).SetMenu("stayFlag", stays ? 1 : 0);
}

std::vector<HeapBalanceCase> HeapBalanceCases() {
  const int32_t kMenu = SizeOf(Menu('K', 'S', 0));
  const int32_t kPlain = SizeOf(End());
  const fw::Frame damaged = fw::Frame('A').Cells({{1, 1, 'x', 7}}).Set("screenDataSize", 4001);
  return {
      {"a damaged frame", {{0, Frames({damaged})}}, "", "C"},
      {"a section change", {{0, Frames({fw::Frame('T').Set("nextFile", 3)})}, {3, Frames({End('T')})}}, "", ""},
      {"a section change to a missing file", {{0, Frames({fw::Frame('T').Set("nextFile", 7)})}}, "", "F"},
      {"a vertical menu left by the exit key", {{0, Frames({Menu('M', 'X', 0)})}}, "Esc", ""},
      {"a stretch from a menu", {{0, Frames({Menu('K', 'S', kMenu), End()})}}, "c x", ""},
      {"Esc back from a stretch",
       {{0, Frames({Menu('K', 'S', kMenu, true).Set("exitKeyCode", 'Q'), End()})}},
       "c Esc q",
       ""},
      {"another file from a menu", {{0, Frames({Menu('K', 'F', 3)})}, {3, Frames({End()})}}, "c x", ""},
      {"a missing file from a menu", {{0, Frames({Menu('K', 'F', 7)})}}, "c", "F"},
      {"a subprogram",
       {{0, Frames({End().Set("nextHotKeyPos", kPlain), End().Set("hotKeyKind", 'R').Set("hotKeyChar", 'H')})}},
       "h x",
       ""},
      {"a subprogram that meets the exit key",
       {{0, Frames({End().Set("nextHotKeyPos", kPlain), End().Set("hotKeyKind", 'R').Set("hotKeyChar", 'H')})}},
       "h Esc",
       ""},
      {"a hot-key jump",
       {{0, Frames({End().Set("nextHotKeyPos", kPlain), End().Set("hotKeyKind", 'N').Set("hotKeyChar", 'J')})}},
       "j x",
       ""},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, HeapBalanceTest, ::testing::ValuesIn(HeapBalanceCases()));

struct SubprogramHeapCase {
  const char* what;
  uint32_t freeBytes;
  bool runs;
};

class SubprogramHeapTest : public SectionRunTest, public ::testing::WithParamInterface<SubprogramHeapCase> {};

TEST_P(SubprogramHeapTest, RefusesWithTheHeapBoxAndPutsTheScreenBack) {
  const SubprogramHeapCase& c = GetParam();
  Boot(480, "x");
  fw::Section s;
  s.Add(fw::Frame('A').Cells({{1, 1, 'S', 0x1F}}).Set("nextPos", -1));
  dir_.Write("DEMO.!00", s.Data());
  SectionRun run;
  std::string name = "DEMO.!00";
  uint8_t record[55]{}, menu[147]{}, letters[29]{}, work[4000]{};
  run.fileName = &name;
  run.SectionNumber = "00";
  run.frameRecord = record;
  run.menuRecord = menu;
  run.choiceLetters = letters;
  run.workArea = work;
  FrameLoop loop;
  loop.position = 777;
  cx.run = &run;
  cx.loop = &loop;
  st.RunFile.Assign(name);
  ASSERT_EQ(st.RunFile.Reset(), 0);
  bool ready = false;
  PreloadSection(cx, ready);
  ASSERT_TRUE(ready);
  st.ExitKeyChar = 27;
  const ScreenBytes before = VideoNow(Machine().video);

  LeaveFree(c.freeBytes);
  // A refused call does not end the presentation, nor does one that ran
  // to its end.
  EXPECT_EQ(RunSubprogram(cx, 0), Outcome::kGoOn) << c.what;
  EXPECT_EQ(Count("frame"), c.runs ? 1 : 0) << c.what;
  EXPECT_EQ(Count("box"), c.runs ? 0 : 1) << c.what;
  if (!c.runs) {
    EXPECT_EQ(Events("box")[0].Str("code"), "H") << c.what;
  }
  EXPECT_EQ(loop.position, 777) << c.what;
  EXPECT_EQ(cx.loop, &loop);
  EXPECT_EQ(cx.run, &run);
  // The screen is the caller's again (the box is covered when the call got
  // as far as its screen copy).
  if (c.freeBytes >= 4024) {
    EXPECT_TRUE(ScreensEqual(before, VideoNow(Machine().video))) << c.what;
  }
}

// The save record takes 24 bytes (21 rounded), the screen copy 4,000, the
// record copy 56 (55 rounded), and the nested loop 152 for its menu copy.
INSTANTIATE_TEST_SUITE_P(Cases, SubprogramHeapTest,
                         ::testing::Values(SubprogramHeapCase{"no room for the save record", 16, false},
                                           SubprogramHeapCase{"no room for the screen copy", 3900, false},
                                           SubprogramHeapCase{"no room for the record copy", 4024 + 48, false},
                                           SubprogramHeapCase{"room for all", 8000, true}));

}  // namespace
