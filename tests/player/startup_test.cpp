// Start-up on the headless host, in-process: the prompt, the command line
// and its options, the lookup of the first section file, the logo panel, the
// refusal of too many parameters, and the ending.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/memory.h"
#include "pc/video.h"
#include "player/startup.h"
#include "screen/screen.h"
#include "state/run_state.h"
#include "support/frame_writer.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

// Feeds argument lists and scripted keys to the player's entry point, then checks the run state,
// the screen cells, the noted events, the exit code and the host's clock. Most tests write runtime
// files into a temporary directory that serves as drive C, then call Start, which boots a machine
// and plays the run to its end in one step. Tests that must touch the machine between those two
// steps boot it themselves. The waits are counted on the host's clock, so times are compared to
// the exact millisecond. The last tests leave the fixture: one brings its own host, two run the
// built program.
TEST(StartOptionTest, WholeLettersAndWholeNumbersOnly) {
  using K = StartOption::Kind;
  // Seconds run from 0 to 99 by value, not by number of digits: "0099" gives 99, while "100" is
  // ignored rather than cut to 99. The twenty-digit case would overflow even a 64-bit integer, so
  // a parser that let it wrap could take it for a small number. An ignored option must also report
  // 0 seconds.
  const struct {
    const char* upper;
    K kind;
    uint16_t seconds;
  } cases[] = {
      {"R", K::Repeat, 0},    {"L", K::NoLogo, 0},    {"R2", K::Ignored, 0},
      {"RL", K::Ignored, 0},  {"0", K::Seconds, 0},   {"5", K::Seconds, 5},
      {"07", K::Seconds, 7},  {"99", K::Seconds, 99}, {"0099", K::Seconds, 99},
      {"+3", K::Seconds, 3},  {"100", K::Ignored, 0}, {"-1", K::Ignored, 0},
      {"5X", K::Ignored, 0},  {"X", K::Ignored, 0},   {"", K::Ignored, 0},
      {"+", K::Ignored, 0},   {"1 2", K::Ignored, 0}, {"99999999999999999999", K::Ignored, 0},
      {"$10", K::Ignored, 0}, {"r", K::Ignored, 0},  // callers upper-case first
  };
  for (const auto& c : cases) {
    const StartOption got = ParseStartOption(c.upper);
    EXPECT_EQ(got.kind, c.kind) << '"' << c.upper << '"';
    EXPECT_EQ(got.seconds, c.seconds) << '"' << c.upper << '"';
  }
}

// The logo text starts at column 21 and the right border stands at column 61, which leaves columns
// 21 to 60, or 40 cells. A 41st character would fall on the border.
TEST(LogoLinesTest, TheMakersLinesFitInsideThePanel) {
  EXPECT_LE(std::string(kLogoMakerLine).size(), 40u);
  EXPECT_LE(std::string(kLogoContactLine).size(), 40u);
}

class StartupTest : public MachineFixture {
 protected:
  // A one-frame presentation: a timed frame of one second that ends it.
  static fw::Bytes OneFramePresentation() {
    fw::Section s;
    s.Add(fw::Frame('T').Set("waitSeconds", 1).Set("nextFile", 255).Set("nextPos", -1));
    return s.Data();
  }
  // Each call boots a new machine, whose clock starts at 0 again, so whatever a test needs from an
  // earlier run must be saved before it calls this a second time. Runtime files have to be in the
  // directory beforehand, because the run is over when the call returns.
  void Start(const std::vector<std::string>& args, const std::string& keys = "", bool mono = false,
             int64_t maxTimeMs = 600000) {
    MachineSetup setup;
    setup.args = args;
    setup.keys = keys;
    setup.mono = mono;
    setup.driveC = dir.Path();
    setup.maxTimeMs = maxTimeMs;
    BootMachine(setup);
    // The exit code is stored only if PlayerMain returns. A run cut off by the time limit leaves
    // the earlier value, which is -1 on a first run.
    runEnd = RunUntilEnd([this] { exitCode = PlayerMain(cx); }, &reason);
  }
  const uint8_t* Screen() { return Machine().video.VideoMemory(); }
  // The screen shown while line input began.
  ScreenBytes LineInputScreen() {
    // Later output overwrites the prompt, so the final screen cannot show it. The event carries
    // the number of the snapshot taken at that moment, and the host's list is searched for the
    // same number.
    const auto events = Events("line_input");
    EXPECT_EQ(events.size(), 1u);
    // The count check above does not stop the function, so an empty list must be caught here
    // before its first element is read.
    if (events.empty()) return {};
    const int64_t n = events[0].Num("snapshot");
    for (const auto& s : Host().Snapshots())
      if (s.number == n) return s.cells;
    ADD_FAILURE() << "no snapshot " << n;
    return {};
  }
  // The one-frame presentation was found and played: its one second passed
  // and no message came.
  void ExpectPlayed() {
    // This holds only for runs started with L. The clock must read exactly the frame's own 1,000
    // ms, and the logo would add 1,200 to that.
    EXPECT_EQ(exitCode, 0);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(Screen(), row).find("Sorry"), std::string::npos);
    EXPECT_EQ(Host().NowMs(), 1000);
  }

  TempDir dir;
  int exitCode = -1;
  int runEnd = -1;
  std::string reason;
};

// The logo panel and its texts, cell by cell, on an otherwise blank screen.
void ExpectLogoScreen(const uint8_t* screen, bool mono, uint8_t normal) {
  // In a text attribute the high half is the background and the low half the foreground, so 0x17
  // is light grey on blue and 0x5E yellow on magenta. On mono all four are the same value, and
  // only the characters set the panel off. The normal argument has no effect on a colour screen.
  const uint8_t blank = mono ? normal : 0x17;
  const uint8_t border = mono ? normal : 0x59;
  const uint8_t inside = mono ? normal : 0x57;
  const uint8_t title = mono ? normal : 0x5E;
  const std::string lines[4] = {"              Lessonloom", "   Tutorial/Demo/Prototyping program", kLogoMakerLine,
                                kLogoContactLine};
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      uint8_t ch = ' ';
      uint8_t attr = blank;
      // The panel is 43 columns by 6 rows, border included, which leaves rows 8 to 11 for the four
      // lines of text.
      const bool inPanel = col >= 19 && col <= 61 && row >= 7 && row <= 12;
      if (inPanel) {
        const bool edgeRow = row == 7 || row == 12;
        const bool edgeCol = col == 19 || col == 61;
        if (edgeRow || edgeCol) {
          attr = border;
          if (mono) {
            // These are the double-line box characters of the PC character set: four different
            // corners, 0xCD along the top and bottom, 0xBA down the sides.
            if (edgeRow && edgeCol)
              ch = row == 7 ? (col == 19 ? 0xC9 : 0xBB) : (col == 19 ? 0xC8 : 0xBC);
            else
              ch = edgeRow ? 0xCD : 0xBA;
          } else {
            // The side columns are tested first, so the corners are full blocks like the rest of
            // the sides: column 19 of row 7 is 0xDB. Between them the top edge is an upper half
            // block and the bottom edge a lower half block.
            ch = edgeCol ? 0xDB : (row == 7 ? 0xDF : 0xDC);
          }
        } else {
          attr = inside;
          // Rows 7 and 12 went to the border branch, so the index stays within 0 to 3.
          const std::string& line = lines[row - 8];
          if (col >= 21 && col < 21 + static_cast<int>(line.size())) {
            ch = static_cast<uint8_t>(line[static_cast<size_t>(col - 21)]);
            if (row == 8) attr = title;
          }
          // The title line's attribute covers only its text.
        }
      }
      // A fatal check leaves this helper at the first wrong cell, so a shifted panel gives one
      // failure with its place instead of hundreds. The calling test still goes on.
      ASSERT_EQ(CharAt(screen, col, row), ch) << "at " << col << "," << row;
      ASSERT_EQ(AttrAt(screen, col, row), attr) << "at " << col << "," << row;
    }
  }
}

TEST_F(StartupTest, PromptsForTheNameWhenThereAreNoParameters) {
  Start({}, "Enter");
  EXPECT_EQ(exitCode, 0);
  const ScreenBytes prompt = LineInputScreen();
  EXPECT_EQ(RowText(prompt, 1), "Lessonloom runtime file name:");
  EXPECT_EQ(AttrAt(prompt, 1, 1), 0x1E);
  // This cell lies far from the prompt text, so it shows that the whole screen took the colour and
  // not just the written line.
  EXPECT_EQ(AttrAt(prompt, 40, 20), 0x1E);  // the screen was cleared in yellow on blue
  ASSERT_FALSE(Events("line_input").empty());
  EXPECT_EQ(Events("line_input")[0].t, 200);
}

TEST_F(StartupTest, AnEmptyNameShowsTheLogoAndEnds) {
  Start({}, "Enter");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(runEnd, 0);
  EXPECT_TRUE(st.RuntimeFileName.empty());
  ExpectLogoScreen(Screen(), false, 0x07);
  EXPECT_EQ(Machine().video.CursorCol(), 20);
  EXPECT_EQ(Machine().video.CursorRow(), 12);
  // The ending changes only the attribute for later output. The cells already on the screen keep
  // 0x17 and the panel's colours, as the check of the logo screen has just shown.
  EXPECT_EQ(CurrentAttr(cx.machine), 0x1F);
  // 200 ms before the prompt, 200 ms after clearing, 1000 ms with the panel.
  EXPECT_EQ(Host().NowMs(), 1400);
  EXPECT_EQ(Count("bell"), 0);
}

TEST_F(StartupTest, OnMonoTheLogoUsesTheNormalAttributeAndADoubleBorder) {
  Start({}, "Enter", true);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(st.MonoDisplay);
  // A PC's monochrome text memory starts at segment B000, and its colour text memory at B800.
  EXPECT_EQ(st.VideoSegment, 0xB000);
  const ScreenBytes prompt = LineInputScreen();
  EXPECT_EQ(AttrAt(prompt, 1, 1), Machine().console.NormalAttr());
  ExpectLogoScreen(Screen(), true, Machine().console.NormalAttr());
  EXPECT_EQ(CurrentAttr(cx.machine), Machine().console.NormalAttr());
}

TEST_F(StartupTest, AColourAdapterUsesColourVideoMemory) {
  dir.Write("DEMO.!00", OneFramePresentation());
  Start({"DEMO", "L"});
  EXPECT_FALSE(st.MonoDisplay);
  EXPECT_EQ(st.VideoSegment, 0xB800);
}

TEST_F(StartupTest, ANameWithoutExtensionFindsTheFirstSection) {
  dir.Write("DEMO.!00", OneFramePresentation());
  Start({"DEMO", "L"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(st.RuntimeFileName, "DEMO.!00");
  ExpectPlayed();
}

TEST_F(StartupTest, AnExistingNameIsTakenAsItIs) {
  dir.Write("DEMO", OneFramePresentation());
  // With both files present the result shows the order of the lookup: the name as given is tried
  // first, and ".!00" is added only when that fails.
  dir.Write("DEMO.!00", OneFramePresentation());
  Start({"DEMO", "L"});
  EXPECT_EQ(st.RuntimeFileName, "DEMO");
}

// Only a dot in the last part of the path counts as an extension. If the one in SHOWS.V2 counted,
// the name would get no ".!00", just as DEMO.X gets none, and the file would not be found.
TEST_F(StartupTest, ADotInADirectoryNameDoesNotStopTheSectionLookup) {
  dir.Write("SHOWS.V2/DEMO.!00", OneFramePresentation());
  Start({"SHOWS.V2/DEMO", "L"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(st.RuntimeFileName, "SHOWS.V2/DEMO.!00");
  ExpectPlayed();
}

struct NotFoundCase {
  const char* name;
  const char* arg;
  // An entry such as "SUB/X" is there for its directory: writing X makes SUB exist as a directory,
  // which the lookup then meets under the name it was given.
  const char* existing;  // a file that must not be found; "" for none
  // The completed name stays in the state even when the lookup fails: DEMO ends as DEMO.!00, while
  // DEMO.X is left as it was.
  const char* nameAfter;
  const char* endLine;  // the program's last line
};

class NotFoundTest : public StartupTest, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(NotFoundTest, SaysSoBetweenTwoEmptyLinesAndEndsAtOnce) {
  const NotFoundCase& c = GetParam();
  if (*c.existing) dir.Write(c.existing, OneFramePresentation());
  uint8_t shapeStart = 0;
  uint8_t shapeEnd = 0;
  Start({c.arg});
  EXPECT_EQ(exitCode, 2);
  EXPECT_EQ(player.EndLine(), c.endLine);
  EXPECT_EQ(Count("frame"), 0);  // no pass was played
  EXPECT_EQ(st.RuntimeFileName, c.nameAfter);
  EXPECT_EQ(RowText(Screen(), 1), "");
  EXPECT_EQ(RowText(Screen(), 2), "Sorry ... that file was not found!");
  EXPECT_EQ(AttrAt(Screen(), 1, 2), 0x1F);
  EXPECT_EQ(RowText(Screen(), 3), "");
  EXPECT_EQ(Machine().video.CursorRow(), 4);
  // L was not given, yet no time has passed: the lookup comes before the logo and its pauses, and
  // a failed one ends the run without them.
  EXPECT_EQ(Host().NowMs(), 0);
  GetCursorShape(cx.machine, shapeStart, shapeEnd);
  EXPECT_EQ(shapeStart, st.StartCursorStart);
  EXPECT_EQ(shapeEnd, st.StartCursorEnd);
  EXPECT_EQ(st.HotKeyTable, nullptr);  // ended before the table was taken
}

// GoogleTest does not accept dots or slashes in the names of parameterized tests, so each case has
// a plain name beside its argument.
INSTANTIATE_TEST_SUITE_P(
    Names, NotFoundTest,
    ::testing::Values(
        NotFoundCase{"noSections", "DEMO", "", "DEMO.!00", "DEMO: not found (nor DEMO.!00)"},
        // A name with an extension gets no ".!00".
        NotFoundCase{"withExtension", "DEMO.X", "DEMO.X.!00", "DEMO.X", "DEMO.X: not found"},
        NotFoundCase{"dottedDirectoryNoFile", "A.B/DEMO", "", "A.B/DEMO.!00", "A.B/DEMO: not found (nor A.B/DEMO.!00)"},
        // A directory of the name, and none with ".!00": both said.
        NotFoundCase{"directoryOfTheName", "SUB", "SUB/X", "SUB.!00", "SUB: is a directory, and SUB.!00 is not found"},
        // NAME.!00 that is there but cannot be read says more.
        NotFoundCase{"sectionFileIsADirectory", "DIR", "DIR.!00/X", "DIR.!00", "DIR.!00: is a directory"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StartupTest, NotFoundOnMonoSetsNoColour) {
  Start({"NOTHING"}, "", true);
  EXPECT_EQ(RowText(Screen(), 2), "Sorry ... that file was not found!");
  EXPECT_EQ(AttrAt(Screen(), 1, 2), Machine().console.NormalAttr());
}

// The file name counts as a parameter, so four is the most that is accepted and this is the first
// count beyond it.
TEST_F(StartupTest, FiveParametersAreRefused) {
  dir.Write("DEMO.!00", OneFramePresentation());
  Start({"DEMO", "R", "L", "3", "X"});
  EXPECT_EQ(exitCode, 66);
  EXPECT_EQ(player.EndLine(), "too many parameters (the runtime file and at most three of R, L and a number)");
  EXPECT_EQ(Count("frame"), 0);  // the file is there, but no pass is played
  const auto bells = Events("bell");
  ASSERT_EQ(bells.size(), 1u);
  EXPECT_EQ(bells[0].t, 0);
  EXPECT_EQ(TextAt(Screen(), 29, 15, 21), "TOO MANY PARAMETERS!!");
  EXPECT_EQ(TextAt(Screen(), 29, 17, 20), " Please try again ..");
  EXPECT_EQ(AttrAt(Screen(), 29, 15), 0x1E);
  EXPECT_EQ(Host().NowMs(), 4100);
  // No lookup, no logo, no message; the ending puts the colours back.
  EXPECT_TRUE(st.RuntimeFileName.empty());
  EXPECT_EQ(RowText(Screen(), 8), "");
  EXPECT_EQ(CurrentAttr(cx.machine), 0x1F);
  // R was among the parameters, but the refusal comes before any option takes effect.
  EXPECT_FALSE(st.RepeatShow);
}

TEST_F(StartupTest, FourParametersAreAccepted) {
  dir.Write("DEMO.!00", OneFramePresentation());
  // X and Y are no known options. They count towards the limit of four but are otherwise ignored.
  Start({"DEMO", "L", "X", "Y"});
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(st.RuntimeFileName, "DEMO.!00");
  EXPECT_FALSE(st.ShowLogo);
  EXPECT_EQ(Count("bell"), 0);
}

TEST_F(StartupTest, TheLogoIsShownUnlessLIsGiven) {
  dir.Write("DEMO.!00", OneFramePresentation());
  Start({"DEMO"});
  EXPECT_TRUE(st.ShowLogo);
  // Saved now because the next Start replaces the clock. The two runs read 2,200 and 1,000 ms. The
  // lower-case l in the second also shows that start-up raises the case before parsing, since the
  // parser itself ignores small letters.
  const int64_t withLogoMs = Host().NowMs();
  Start({"DEMO", "l"});
  EXPECT_FALSE(st.ShowLogo);
  // The logo takes 1,200 ms of its own before the first pass.
  EXPECT_EQ(withLogoMs - Host().NowMs(), 1200);
}

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  bool repeat, logo, autoAdvance;
  uint16_t seconds;
};

class OptionsTest : public StartupTest, public ::testing::WithParamInterface<OptionsCase> {};

// The exit code is left unchecked because a repeating run is cut off by the time limit and returns
// none. The option state can be read either way.
TEST_P(OptionsTest, OptionsInAnyOrderAndCase) {
  const OptionsCase& c = GetParam();
  dir.Write("DEMO.!00", OneFramePresentation());
  // Repeated passes go on until the time limit ends the run.
  Start(c.args, "", false, c.repeat ? 30000 : 600000);
  EXPECT_EQ(st.RepeatShow, c.repeat);
  EXPECT_EQ(st.ShowLogo, c.logo);
  EXPECT_EQ(st.AutoAdvance, c.autoAdvance);
  EXPECT_EQ(st.AutoSeconds, c.seconds);
  EXPECT_EQ(st.RuntimeFileName, "DEMO.!00");
}

// An ignored number leaves the place free for a later one, a valid number does not: "5X" then "3"
// gives 3, "5" then "9" gives 5. "100" leaves automatic advance off altogether.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, OptionsTest,
    ::testing::Values(OptionsCase{"none", {"DEMO"}, false, true, false, 0},
                      OptionsCase{"lowerCaseInAnyOrder", {"DEMO", "l", "5", "r"}, true, false, true, 5},
                      OptionsCase{"onlyTheFirstNumberCounts", {"DEMO", "5", "9"}, false, true, true, 5},
                      OptionsCase{"leadingZero", {"DEMO", "07", "L"}, false, false, true, 7},
                      OptionsCase{"hundredIgnored", {"DEMO", "100"}, false, true, false, 0},
                      OptionsCase{"ignoredNumberDoesNotBlockTheNext", {"DEMO", "5X", "3"}, false, true, true, 3},
                      OptionsCase{"wholeLettersOnly", {"DEMO", "R2", "LL"}, false, true, false, 0},
                      OptionsCase{"repeat", {"DEMO", "R", "L"}, true, false, false, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(StartupTest, TheCursorShapeFoundAtStartIsPutBack) {
  // A frame that hides the cursor: bit 1 of frameFlags19 with its own shape.
  fw::Section s;
  s.Add(fw::Frame('T')
            .Set("waitSeconds", 1)
            .Set("frameFlags19", 2)
            .Set("cursorStart", 0x20)
            .Set("cursorEnd", 0)
            .Set("nextFile", 255)
            .Set("nextPos", -1));
  dir.Write("DEMO.!00", s.Data());
  MachineSetup setup;
  setup.args = {"DEMO", "L"};
  setup.driveC = dir.Path();
  BootMachine(setup);
  // The shape has to be set after the boot and before the player reads it, which is why Start
  // cannot be used here. The frame then sets 0x20 and 0, so finding 4 and 9 at the end proves that
  // the shape was put back.
  SetCursorShape(cx.machine, 4, 9);
  runEnd = RunUntilEnd([this] { exitCode = PlayerMain(cx); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(st.StartCursorStart, 4);
  EXPECT_EQ(st.StartCursorEnd, 9);
  uint8_t start = 0;
  uint8_t end = 0;
  GetCursorShape(cx.machine, start, end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 9);
  EXPECT_EQ(CurrentAttr(cx.machine), 0x1F);
}

TEST_F(StartupTest, TheHotKeyTableIsTakenFromTheHeap) {
  dir.Write("DEMO.!00", OneFramePresentation());
  MachineSetup setup;
  setup.args = {"DEMO", "L"};
  setup.driveC = dir.Path();
  BootMachine(setup);
  // Free memory is measured between boot and run, as the baseline for the table. The table is
  // still held after the run, so less must be free then.
  const uint32_t before = Machine().memory.MemAvail();
  RunUntilEnd([this] { exitCode = PlayerMain(cx); });
  ASSERT_NE(st.HotKeyTable, nullptr);
  EXPECT_LT(Machine().memory.MemAvail(), before);
  const uint8_t* table = reinterpret_cast<const uint8_t*>(st.HotKeyTable);
  // The table must lie within the heap of the machine's own memory image, not in memory of the
  // test process.
  EXPECT_GE(table, Machine().memory.Image() + Machine().memory.Layout().heapOrg);
  EXPECT_LT(table, Machine().memory.Image() + Machine().memory.Layout().heapEnd);
}

TEST_F(StartupTest, WithNoHeapForTheHotKeyTableNothingIsPlayed) {
  dir.Write("DEMO.!00", OneFramePresentation());
  MachineSetup setup;
  setup.args = {"DEMO", "L"};
  setup.driveC = dir.Path();
  setup.heapKb = 0;
  BootMachine(setup);
  runEnd = RunUntilEnd([this] { exitCode = PlayerMain(cx); });
  EXPECT_EQ(exitCode, 67);
  // A search that may match only at position 0 tests that the line begins with this text; what
  // follows is left open.
  EXPECT_EQ(player.EndLine().rfind("not enough memory to play on", 0), 0u) << player.EndLine();
  EXPECT_EQ(st.HotKeyTable, nullptr);
  EXPECT_EQ(Count("frame"), 0);
  const auto boxes = Events("box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Str("code"), "H");
}

// The runtime file found at start-up stays open for the first pass only:
// whichever way the run goes, it ends with every handle of the machine's
// table free again.
TEST_F(StartupTest, EveryWayThroughTheRunLeavesNoFileOpen) {
  // The two small heaps fail at different points: with 0 KB the hot-key table itself cannot be
  // taken, with 4 KB it fits but the section run's buffers do not. Both end with code 67 and no
  // frame.
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* keys;
    uint32_t heapKb;
    int exitCode;
    int frames;
  } cases[] = {
      {"played", {"DEMO", "L"}, "", 480, 0, 1},
      {"played, named with its extension", {"DEMO.!00", "L"}, "", 480, 0, 1},
      {"not found", {"NOTHING"}, "", 480, 2, 0},
      {"no heap for the hot-key table", {"DEMO", "L"}, "", 0, 67, 0},
      {"no heap for the section run", {"DEMO", "L"}, "", 4, 67, 0},
      {"an empty name at the prompt", {}, "Enter", 480, 0, 0},
  };
  dir.Write("DEMO.!00", OneFramePresentation());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BootMachine({.keys = c.keys, .heapKb = c.heapKb, .args = c.args, .driveC = dir.Path()});
    ASSERT_EQ(RunUntilEnd([this] { exitCode = PlayerMain(cx); }), 0);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(Count("frame"), c.frames);
    // Free handles are counted by opening a file that exists in every case until the table is
    // full. One handle left open by the run would make the count 14. The handles taken here need
    // no closing, as each case boots a new machine.
    int opened = 0;
    uint16_t h = 0;
    while (Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Read, h) == 0) ++opened;
    EXPECT_EQ(opened, 15);  // handles 5..19
  }
}

// A host that removes a file when the first frame is read.
class RemovingHost : public HeadlessHost {
 public:
  explicit RemovingHost(std::string path) : HeadlessHost(HeadlessOptions{}), path_(std::move(path)) {}
  void Observe(const pc::Note& note) override {
    if (note.ev == "frame") {
      ++frames;
      // On a POSIX system, removing an open file takes away only its name, so the first pass can
      // go on reading through its handle while a later open by name fails. The path is then
      // cleared so that later frames remove nothing.
      if (!path_.empty()) std::filesystem::remove(path_);
      path_.clear();
    }
    // The note is passed on so that the base host still handles it as usual.
    HeadlessHost::Observe(note);
  }
  int frames = 0;

 private:
  std::string path_;
};

TEST(StartupRepeatTest, EachLaterPassOpensTheFileAfresh) {
  TempDir dir;
  fw::Section s;
  s.Add(fw::Frame('T').Set("waitSeconds", 1).Set("nextFile", 255).Set("nextPos", -1));
  dir.Write("DEMO.!00", s.Data());
  RemovingHost host(dir.File("DEMO.!00"));
  pc::MachineConfig config;
  config.args = {"DEMO", "R", "L"};
  config.driveC = dir.Path();
  pc::Machine machine(host, config);
  Player player(machine);
  int exitCode = -1;
  try {
    // Without the fixture nothing else catches the exception that ends a run early, so it is
    // caught here and counted as a failure. With R given, only the missing file should stop the
    // passes.
    exitCode = player.Main();
  } catch (const pc::RunEnded& ended) {
    ADD_FAILURE() << "the run ended: " << ended.reason;
  }
  // The first pass played the file; the second found it gone and stopped.
  EXPECT_EQ(host.frames, 1);
  EXPECT_EQ(exitCode, 2);
  // Start-up had already completed the name, so the line has no "nor" part, unlike the one for a
  // bare DEMO. It also names the runtime file and not the authoring file that was looked for after
  // it.
  EXPECT_EQ(player.EndLine(), "DEMO.!00: not found");
  const ScreenBytes now = VideoNow(machine.video);
  bool told = false;
  for (int row = 1; row <= 25; ++row)
    told = told || RowText(now, row).find("No tutorial file found with that name.") != std::string::npos;
  EXPECT_TRUE(told);
}

// The same start-up through the lessonloom program itself.
TEST(StartupProgramTest, ANameNotFoundIsToldOnTheScreenAndAfterItWithCode2) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  run.playerArgs = {"NOTHING"};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 2);
  // The program puts its own name before the end line and a line break after it; the in-process
  // tests see the bare line.
  EXPECT_EQ(r.stderrText, "lessonloom: NOTHING: not found (nor NOTHING.!00)\n");
  EXPECT_EQ(RowText(r.finalScreen, 2), "Sorry ... that file was not found!");
  EXPECT_EQ(AttrAt(r.finalScreen, 1, 2), 0x1F);
}

TEST(StartupProgramTest, AnEmptyAnswerAtThePromptShowsTheLogoAndExitsWithZero) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = "Enter";
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0);
  // The pointer is used on the next line, so a missing event must stop the test here.
  ASSERT_NE(r.First("line_input"), nullptr);
  EXPECT_EQ(r.First("line_input")->t, 200);
  ExpectLogoScreen(r.finalScreen.data(), false, 0x07);
}

}  // namespace
