// Where play goes: page mode and Backspace, automatic advance, repeat
// passes, chains across section files, the end mark, the exit key, hot-key
// jumps and failures of the frame loop. Whole presentations, headless.
#include <string>

#include "play/play_fixture.h"

namespace play {
namespace {

class LoopPlay : public PlayTest {};

// Three frames of differing types; the settings come first.
std::string ThreeFrames(const std::string& presentation) {
  return "[presentation]\n" + presentation + R"(
[[section]]
[[section.frame]]
label = "a"
type = "T"
wait = 1
screen = "frame a"
[[section.frame]]
label = "b"
type = "P"
tune = [[440, 100]]
[[section.frame]]
label = "c"
type = "S"
key = "Q"
screen = "frame c"
)";
}

TEST_F(LoopPlay, PageModeWaitsOnEveryFrameAndBackspaceGoesBack) {
  Build(ThreeFrames("page_mode = true") + R"(
[[section.frame]]
label = "d"
type = "A"
)");
  // a waits for a key although it is a timed frame; Backspace on a (no
  // previous frame) shows it again; the tune frame b is played and then
  // sent back once more by the same Backspace that reached it.
  const PlayerResult r = Play("Backspace x Backspace x x x");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"a", "a", "b", "c", "b", "a", "b", "c", "d"}));
  // Every frame but the tune waited for its key.
  EXPECT_EQ(r.Count("wait_key"), 6);
  // The trace gives each type letter as stored, not as page mode plays it.
  EXPECT_EQ(r.First("frame")->Str("type"), "T");
}

TEST_F(LoopPlay, AutomaticAdvanceWinsOverPageMode) {
  Build(ThreeFrames("page_mode = true\nauto_advance = 2") + R"(
[[section.frame]]
label = "menu"
type = "K"
[section.frame.menu]
choices = [ { key = "A", go = "a" } ]
[[section.frame]]
label = "vmenu"
type = "M"
[section.frame.menu]
box = [10, 3, 30, 6]
choices = [ { key = "A", go = "a" }, { key = "B", go = "b" } ]
[[section.frame]]
label = "e"
type = "A"
)");
  const PlayerResult r = Play("");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // Even the menus become timed frames and play follows their next frame;
  // nothing waits for a key.
  EXPECT_EQ(Road(r), (play::Road{"a", "b", "c", "menu", "vmenu", "e"}));
  EXPECT_EQ(r.Count("wait_key"), 0);
  EXPECT_EQ(FrameTime(r, "c") - FrameTime(r, "a"), 2000 + 100);  // a's two seconds, b's tune
  EXPECT_EQ(FrameTime(r, "menu") - FrameTime(r, "c"), 2000);
  EXPECT_EQ(FrameTime(r, "e") - FrameTime(r, "vmenu"), 2000);
}

TEST_F(LoopPlay, TheCommandLineNumberIsAutomaticAdvance) {
  Build(ThreeFrames(""));
  const PlayerResult r = Play("", {Name(), "L", "3"});
  EXPECT_EQ(Road(r), (play::Road{"a", "b", "c"}));
  EXPECT_EQ(FrameTime(r, "c") - FrameTime(r, "b"), 100);
  EXPECT_EQ(r.Count("wait_key"), 0);
}

struct RepeatCase {
  const char* what;
  const char* presentation;
  std::vector<std::string> args;  // after the runtime file's name
};

class RepeatPlay : public PlayTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatPlay, TheEndMarkStartsTheNextPass) {
  const RepeatCase& c = GetParam();
  Build(std::string("[presentation]\n") + c.presentation + R"(
[[section]]
[[section.frame]]
label = "one"
type = "T"
wait = 1
[[section.frame]]
label = "two"
type = "T"
wait = 1
next = "end"
[[section.frame]]
label = "never"
type = "A"
)");
  // Esc (the exit key) at 4.5 s, in the third pass.
  std::vector<std::string> args{Name()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const PlayerResult r = Play("+4500 Esc", args);
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"one", "two", "one", "two", "one"})) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RepeatPlay,
                         ::testing::Values(RepeatCase{"from the first frame", "repeat = true", {"L"}},
                                           RepeatCase{"from the command line", "", {"R", "L"}}));

TEST_F(LoopPlay, WithoutRepeatTheEndMarkEndsThePlayer) {
  Build(R"(
[[section]]
[[section.frame]]
label = "one"
type = "T"
wait = 1
next = "end"
[[section.frame]]
label = "never"
type = "A"
)");
  const PlayerResult r = Play("");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"one"}));
}

TEST_F(LoopPlay, ANegativeNextPositionEndsThePass) {
  Build(R"(
[[section]]
[[section.frame]]
label = "one"
type = "T"
wait = 1
next = "stop"
[[section.frame]]
label = "never"
type = "A"
)");
  const PlayerResult r = Play("");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"one"}));
}

TEST_F(LoopPlay, ChainsAcrossSectionFilesAndTheNextPassStartsInTheLastFile) {
  Build(R"(
[presentation]
repeat = true
[[section]]
[[section.frame]]
label = "zero"
type = "T"
wait = 1
next = { section = 3 }
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "T"
wait = 1
next = { section = 12 }
[[section]]
number = 12
[[section.frame]]
label = "twelve"
type = "T"
wait = 1
next = "end"
)");
  const PlayerResult r = Play("+5500 Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The name now ends in !12, so every further pass starts there.
  EXPECT_EQ(Road(r), (play::Road{"zero", "three@03", "twelve@12", "twelve@12", "twelve@12", "twelve@12"}));
  std::vector<std::string> files;
  for (const TraceEvent& e : r.Events("frame")) files.push_back(e.Str("file"));
  EXPECT_EQ(files[1], Name() + ".!03");
  EXPECT_EQ(files[2], Name() + ".!12");
}

TEST_F(LoopPlay, AMissingSectionFileShowsTheProblemBoxAndEndsTheRun) {
  Build(R"(
[[section]]
[[section.frame]]
label = "zero"
type = "T"
wait = 1
next = { section = 7 }
)");
  const PlayerResult r = Play("");
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_EQ(r.stderrText, "lessonloom: " + Name() + ".!07: not found (the presentation leads there)\n");
  EXPECT_EQ(Road(r), (play::Road{"zero"}));
  EXPECT_EQ(Boxes(r), "F");
}

TEST_F(LoopPlay, WithRepeatAMissingSectionFileEndsThePlayerAfterThePass) {
  Build(R"(
[presentation]
repeat = true
[[section]]
[[section.frame]]
label = "zero"
type = "T"
wait = 1
next = { section = 7 }
)");
  // The name that failed is the one the next pass looks for; the pass after
  // it says that no such file is found, and no further pass is tried (each
  // would only say so again, for ever, without a wait).
  PlayerRun run;
  run.workDir = dir_.Path();
  run.hostOptions = {"--max-time", "600000"};
  run.playerArgs = {Name(), "L"};
  run.wallClockLimitS = 30;
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_NE(r.stderrText.find(Name() + ".!07: not found"), std::string::npos) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"zero"}));
  EXPECT_EQ(Boxes(r), "F");
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += RowText(r.finalScreen.data(), row) + "\n";
  size_t lines = 0;
  for (size_t at = screen.find("No tutorial file found"); at != std::string::npos;
       at = screen.find("No tutorial file found", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << screen;
}

// A stretch or a branch of a menu that followed a link into another file
// of the set leaves the menu's loop the outermost one of the menu's file:
// a jump made inside the menu's next stretch ends the stretch and the menu,
// and the menu's loop goes on at the target.
struct LinkedChoiceCase {
  const char* what;
  const char* choice;  // the first choice, which ends up in section 04
};

void PrintTo(const LinkedChoiceCase& c, std::ostream* os) { *os << c.what; }

class LinkedChoicePlay : public PlayTest, public ::testing::WithParamInterface<LinkedChoiceCase> {};

TEST_P(LinkedChoicePlay, AJumpFromTheNextStretchStillEndsTheMenu) {
  const LinkedChoiceCase& c = GetParam();
  Build(std::string(R"(
[presentation]
exit_key = "F10"
[[section]]
[[section.frame]]
label = "menu"
type = "K"
screen = "MENU"
[section.frame.menu]
stay = true
choices = [ )") +
        c.choice + R"(, { key = "T", go = "t1" } ]
[[section.frame]]
label = "s1"
type = "A"
next = { section = 4 }
[[section.frame]]
label = "t1"
type = "A"
next = "stop"
[[section.frame]]
label = "target"
type = "A"
hotkey = "J"
screen = "TARGET"
next = "stop"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "A"
next = { section = 4 }
[[section]]
number = 4
[[section.frame]]
label = "four"
type = "A"
next = "stop"
)");
  const PlayerResult r = Play("s x x t j x");
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  const std::string first = std::string(c.choice).find("section") != std::string::npos ? "three@03" : "s1";
  EXPECT_EQ(Road(r), (play::Road{"menu", first, "four@04", "t1", "target"})) << c.what;
  EXPECT_EQ(RowText(r.finalScreen.data(), 1), "TARGET") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedChoicePlay,
                         ::testing::Values(LinkedChoiceCase{"a stretch", R"({ key = "S", go = "s1" })"},
                                           LinkedChoiceCase{"another file", R"({ key = "S", section = 3 })"}));

TEST_F(LoopPlay, ADamagedFrameShowsTheProblemBoxAndStops) {
  Build(R"(
[[section]]
[[section.frame]]
label = "good"
type = "T"
wait = 1
[[section.frame]]
label = "bad"
type = "A"
screen_data = { form = "C", size = 4001, bytes = [] }
[[section.frame]]
label = "never"
type = "A"
)");
  const PlayerResult r = Play("");
  EXPECT_EQ(r.exitCode, 65) << r.stderrText;
  EXPECT_EQ(r.stderrText, "lessonloom: " + Name() + ".!00: damaged runtime file (the frame at byte " +
                              std::to_string(built_.labels.at("bad").second) + " cannot be played)\n");
  EXPECT_EQ(Road(r), (play::Road{"good", "bad"}));
  EXPECT_EQ(Boxes(r), "C");
  EXPECT_EQ(r.Count("wait_key"), 0);
}

struct ExitKeyCase {
  const char* what;
  const char* presentation;
  const char* keys;
  play::Road road;
};

class ExitKeyPlay : public PlayTest, public ::testing::WithParamInterface<ExitKeyCase> {};

TEST_P(ExitKeyPlay, EndsThePresentationFromAWaitingFrame) {
  const ExitKeyCase& c = GetParam();
  Build(std::string("[presentation]\n") + c.presentation + R"(
[[section]]
[[section.frame]]
label = "a"
type = "A"
[[section.frame]]
label = "b"
type = "A"
[[section.frame]]
label = "c"
type = "A"
)");
  const PlayerResult r = Play(c.keys);
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  EXPECT_EQ(Road(r), c.road) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitKeyPlay,
    ::testing::Values(ExitKeyCase{"Esc by default", "", "Esc", {"a"}},
                      ExitKeyCase{"a letter, typed in lower case", "exit_key = \"Q\"", "Esc q", {"a", "b"}},
                      ExitKeyCase{"an extended key", "exit_key = \"F10\"", "D Esc F10", {"a", "b", "c"}}));

TEST_F(LoopPlay, AHotKeyJumpFromInsideAStretchEndsItAndTheMenu) {
  Build(R"(
[[section]]
[[section.frame]]
label = "menu"
type = "K"
screen = "menu"
[section.frame.menu]
stay = true
choices = [ { key = "G", go = "s1" } ]
[[section.frame]]
label = "s1"
type = "A"
[[section.frame]]
label = "s2"
type = "A"
next = "stop"
[[section.frame]]
label = "target"
type = "A"
hotkey = "J"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("g x j x Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"menu", "s1", "s2", "target", "after"}));
}

TEST_F(LoopPlay, AHotKeyToTheFrameOnScreenDoesNothing) {
  Build(R"(
[[section]]
[[section.frame]]
label = "here"
type = "S"
key = "Y"
hotkey = "H"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("h y Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"here", "after"}));
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(LoopPlay, AHotKeyJumpInAnotherSectionFileStaysInThatFile) {
  Build(R"(
[[section]]
[[section.frame]]
label = "zero"
type = "T"
wait = 0.1
next = { section = 3 }
[[section.frame]]
label = "jumped"
type = "A"
hotkey = "J"
screen = "in section 00"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "A"
[[section.frame]]
label = "three-b"
type = "A"
)");
  // "jumped" lies at the same position in DEMO.!03 as in DEMO.!00: there
  // it is the second frame of section 03.
  ASSERT_EQ(Pos("jumped"), Pos("three-b"));
  const PlayerResult r = Play("j Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"zero", "three@03", "three-b@03"}));
}

TEST_F(LoopPlay, InAutomaticAdvanceAHotKeyJumpEndsThePresentation) {
  Build(R"(
[presentation]
auto_advance = 5
[[section]]
[[section.frame]]
label = "a"
type = "A"
[[section.frame]]
label = "target"
type = "A"
hotkey = "J"
)");
  const PlayerResult r = Play("+1000 j");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"a"}));
}

TEST_F(LoopPlay, ACommandFrameWithoutTextRunsNothingAndPlayGoesOn) {
  Build(R"(
[[section]]
[[section.frame]]
label = "empty"
type = "R"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"empty", "after"}));
  EXPECT_EQ(FrameTime(r, "after"), FrameTime(r, "empty"));
}

TEST_F(LoopPlay, AKeyChoiceFrameThatDoesNotStayEndsItsLoopAfterOneChoice) {
  Build(R"(
[[section]]
[[section.frame]]
label = "menu"
type = "K"
[section.frame.menu]
choices = [ { key = "G", go = "s1" } ]
[[section.frame]]
label = "never"
type = "A"
[[section.frame]]
label = "s1"
type = "A"
next = "stop"
)");
  // After the stretch the top-level loop ends with the menu: the pass is
  // over and nothing waits for another key.
  const PlayerResult r = Play("g x");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"menu", "s1"}));
  EXPECT_EQ(r.Count("wait_key"), 2);
}

}  // namespace
}  // namespace play
