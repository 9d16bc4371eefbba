// Subprogram hot keys end to end: the stretch runs in section file 00 and
// the viewer comes back to the frame, screen, file and position the key was
// pressed on; calls nest until the stack runs short; Esc goes back to the
// last menu.
#include <string>

#include "pc/memory.h"
#include "play/play_fixture.h"
#include "state/stack_budget.h"

namespace play {
namespace {

class SubprogramPlay : public PlayTest {};

constexpr const char* kTwoFiles = R"(
[[section]]
[[section.frame]]
label = "start"
type = "T"
wait = 0.1
next = { section = 3 }
[[section.frame]]
label = "help"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
screen = "HELP PAGE"
attr = "white on red"
[[section.frame]]
label = "help2"
type = "A"
screen = "HELP, SECOND PAGE"
next = "stop"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "S"
key = "K"
cursor = [20, 12]
screen = "SECTION THREE"
attr = "yellow on blue"
[[section.frame]]
label = "three-b"
type = "A"
screen = "SECTION THREE, NEXT"
)";

TEST_F(SubprogramPlay, ASubprogramFromSectionThreeRunsInSectionZeroAndEverythingComesBack) {
  Build(kTwoFiles);
  const PlayerResult r = Play("F1 x x k Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The help frames are read from section file 00, then the specific-key
  // frame of section 03 goes on waiting and its next frame follows.
  EXPECT_EQ(Road(r), (play::Road{"start", "three@03", "help", "help2", "three-b@03"}));
  std::vector<std::string> files;
  for (const TraceEvent& e : r.Events("frame")) files.push_back(e.Str("file"));
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[2], Name() + ".!00");
  EXPECT_EQ(files[4], Name() + ".!03");

  // Waits: three (F1), help (x), help2 (x), three again (k), three-b (Esc).
  const auto waits = r.Events("wait_key");
  ASSERT_EQ(waits.size(), 5u);
  const auto& before = r.snapshots.at(waits[0].Num("snapshot") - 1).cells;
  const auto& during = r.snapshots.at(waits[1].Num("snapshot") - 1).cells;
  const auto& after = r.snapshots.at(waits[3].Num("snapshot") - 1).cells;
  EXPECT_EQ(RowText(during.data(), 1), "HELP PAGE");
  EXPECT_TRUE(ScreensEqual(before.data(), after.data()));
  EXPECT_EQ(AttrAt(after.data(), 1, 1), 0x1E);
  // No box, no bell: the key was a hot key.
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(SubprogramPlay, TheExitKeyInsideASubprogramEndsThePresentationAfterTheRestore) {
  Build(kTwoFiles);
  const PlayerResult r = Play("F1 Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"start", "three@03", "help"}));
  // The screen at the end is the one the key was pressed on.
  EXPECT_EQ(RowText(r.finalScreen.data(), 1), "SECTION THREE");
}

TEST_F(SubprogramPlay, AMissingSectionZeroIsReportedAndTheFrameGoesOn) {
  // Played from section 03, whose own chain gives the hot key: its target
  // is a position in section file 00, which is not there.
  Build(R"(
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "S"
key = "K"
screen = "SECTION THREE"
[[section.frame]]
label = "three-b"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
)");
  const PlayerResult r = Play("F1 k Esc", {Name() + ".!03", "L"});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "F");
  // No frame of the stretch; section 03 is open again at its frame, which
  // goes on waiting for its key.
  EXPECT_EQ(Road(r), (play::Road{"three@03", "three-b@03"}));
  EXPECT_EQ(r.Count("bell"), 0);
}

// A stretch that follows a link into another section file, found or not,
// leaves the calling frame of section file 00 in its own file all the same.
struct StretchLinkCase {
  const char* what;
  int section;
  const char* boxes;
  play::Road road;
};

class SubprogramLinkPlay : public PlayTest, public ::testing::WithParamInterface<StretchLinkCase> {};

TEST_P(SubprogramLinkPlay, TheCallerInSectionZeroGoesOnInItsOwnFile) {
  const StretchLinkCase& c = GetParam();
  Build(std::string(R"(
[[section]]
[[section.frame]]
label = "home"
type = "S"
key = "Q"
screen = "HOME"
next = "after"
[[section.frame]]
label = "help"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
screen = "HELP"
next = { section = )") +
        std::to_string(c.section) + R"( }
[[section.frame]]
label = "after"
type = "A"
screen = "AFTER"
next = "stop"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "A"
screen = "THREE"
next = "stop"
)");
  const PlayerResult r = Play(c.section == 3 ? "F1 x x q x" : "F1 x q x");
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  EXPECT_EQ(Boxes(r), c.boxes) << c.what;
  EXPECT_EQ(Road(r), c.road) << c.what;
  EXPECT_EQ(RowText(r.finalScreen.data(), 1), "AFTER") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubprogramLinkPlay,
    ::testing::Values(StretchLinkCase{"into section 03", 3, "", {"home", "help", "three@03", "after"}},
                      StretchLinkCase{"into a missing section 07", 7, "F", {"home", "help", "after"}}));

TEST_F(SubprogramPlay, AfterAStretchThatLeftSectionZeroAJumpFromAMenuStretchEndsTheMenu) {
  Build(R"(
[presentation]
exit_key = "F10"
[[section]]
[[section.frame]]
label = "menu"
type = "K"
screen = "MENU"
[section.frame.menu]
stay = true
choices = [ { key = "S", go = "s1" } ]
[[section.frame]]
label = "s1"
type = "A"
next = "stop"
[[section.frame]]
label = "help"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
next = { section = 3 }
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
next = "stop"
)");
  // The menu's loop is still the outermost one of section file 00 after the
  // call: it takes up the jump made inside the stretch, and the target's
  // end ends the file.
  const PlayerResult r = Play("F1 x x s j x");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(Road(r), (play::Road{"menu", "help", "three@03", "s1", "target"}));
  EXPECT_EQ(RowText(r.finalScreen.data(), 1), "TARGET");
}

TEST_F(SubprogramPlay, ACallNestedInASubprogramFromSectionThreeComesBackToEachLevel) {
  Build(R"(
[[section]]
[[section.frame]]
label = "start"
type = "T"
wait = 0.1
next = { section = 3 }
[[section.frame]]
label = "help"
type = "S"
key = "X"
hotkey = "F1"
hotkey_action = "subprogram"
next = "help2"
[[section.frame]]
label = "help2"
type = "A"
next = "stop"
[[section.frame]]
label = "more"
type = "A"
hotkey = "F2"
hotkey_action = "subprogram"
next = "stop"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "S"
key = "K"
screen = "SECTION THREE"
[[section.frame]]
label = "three-b"
type = "A"
)");
  // F2 is pressed inside the first call, which runs in section file 00 while
  // the running name is still that of section 03.
  const PlayerResult r = Play("F1 F2 y x z k Esc");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(Road(r), (play::Road{"start", "three@03", "help", "more", "help2", "three-b@03"}));
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(SubprogramPlay, AJumpInsideASubprogramEndsTheCallingFrameAndIsTakenUp) {
  Build(R"(
[[section]]
[[section.frame]]
label = "home"
type = "S"
key = "Q"
[[section.frame]]
label = "help"
type = "A"
hotkey = "F1"
hotkey_action = "subprogram"
next = "stop"
[[section.frame]]
label = "target"
type = "A"
hotkey = "J"
)");
  // The specific-key frame that called the subprogram stops waiting for Q.
  const PlayerResult r = Play("F1 j x");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"home", "help", "target"}));
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(SubprogramPlay, SectionNamesAreCutAtTheDotOfTheFileNameNotOfADirectory) {
  Build(kTwoFiles, "v1.2");
  // The name has no extension, so the player adds .!00; the chain goes to
  // v1.2/DEMO.!03 and the subprogram back to v1.2/DEMO.!00.
  const PlayerResult r = Play("F1 x x k Esc", {"v1.2/" + Name(), "L"});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(Road(r), (play::Road{"start", "three@03", "help", "help2", "three-b@03"}));
  const auto frames = r.Events("frame");
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(frames[1].Str("file"), "v1.2/" + Name() + ".!03");
  EXPECT_EQ(frames[2].Str("file"), "v1.2/" + Name() + ".!00");
}

// Two subprogram frames that call each other: each key nests one call more.
constexpr const char* kPingPong = R"(
[[section]]
[[section.frame]]
label = "home"
type = "S"
key = "Q"
screen = "HOME"
[[section.frame]]
label = "ping"
type = "A"
hotkey = "P"
hotkey_action = "subprogram"
screen = "PING"
next = "stop"
[[section.frame]]
label = "pong"
type = "A"
hotkey = "O"
hotkey_action = "subprogram"
screen = "PONG"
next = "stop"
)";

TEST_F(SubprogramPlay, NestedCallsStopAtTheStackBoxAndEveryLevelPutsItsScreenBack) {
  Build(kPingPong);
  // Each call holds a subprogram's and a frame loop's share of the stack;
  // the first call that finds 3000 bytes or less left shows the box.
  const uint32_t topLevel = kSectionRunStackBytes + kFrameLoopStackBytes;
  const uint32_t perCall = kSubprogramStackBytes + kFrameLoopStackBytes;
  int calls = 0;
  while (pc::kStackSize - topLevel - calls * perCall - kSubprogramStackBytes > kNestingStackFloorBytes) ++calls;
  ASSERT_GT(calls, 10);
  std::string keys;
  for (int i = 0; i <= calls; ++i) keys += (i % 2 == 0) ? "p " : "o ";
  keys += "Esc";
  const PlayerResult r = Play(keys);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "S");
  const play::Road road = Road(r);
  ASSERT_EQ(static_cast<int>(road.size()), 1 + calls);
  EXPECT_EQ(road.back(), calls % 2 == 1 ? "ping" : "pong");
  // All levels unwound, each putting back the screen it was called from;
  // the last key (Esc, the exit key) reached the home frame.
  EXPECT_EQ(RowText(r.finalScreen.data(), 1), "HOME");
}

TEST_F(SubprogramPlay, EscGoesBackToTheMenuFromAStretchAndFromAnotherFile) {
  Build(R"(
[presentation]
exit_key = "F10"
[[section]]
[[section.frame]]
label = "menu"
type = "K"
screen = "MENU"
[section.frame.menu]
stay = true
choices = [ { key = "S", go = "s1" }, { key = "F", section = 3 } ]
[[section.frame]]
label = "s1"
type = "A"
[[section.frame]]
label = "s2"
type = "A"
next = "stop"
[[section]]
number = 3
[[section.frame]]
label = "three"
type = "A"
[[section.frame]]
label = "three-b"
type = "A"
)");
  const PlayerResult r = Play("s Esc f Esc s x x F10");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  // The menu stays on its frame between choices, so it is read once.
  EXPECT_EQ(Road(r), (play::Road{"menu", "s1", "three@03", "s1", "s2"}));
  EXPECT_EQ(Boxes(r), "");
  // The waits after each Esc and after the stretch's end are the menu's.
  const auto waits = r.Events("wait_key");
  ASSERT_EQ(waits.size(), 8u);
  for (int i : {2, 4, 7}) {
    const auto& shot = r.snapshots.at(waits[i].Num("snapshot") - 1).cells;
    EXPECT_EQ(RowText(shot.data(), 1), "MENU") << "wait " << i;
  }
}


// A timed frame of five seconds calls a stretch with its hot key S a second
// into its wait. A key that cuts a timed wait of the stretch ends the
// caller's wait too, as soon as the stretch is over; a stretch whose timed
// wait ran out, or whose keys went to other frames, leaves the caller
// counting its last four seconds (the stretch's time is not counted).
struct TimedCallerCase {
  const char* what;
  const char* stretch;  // the stretch's frames, the first labelled "help"
  const char* keys;
  bool callerCut;
};

class TimedCallerPlay : public PlayTest, public ::testing::WithParamInterface<TimedCallerCase> {};

TEST_P(TimedCallerPlay, TheCallersWaitEndsWhenAKeyCutTheStretchs) {
  const TimedCallerCase& c = GetParam();
  Build(std::string(R"(
[presentation]
exit_key = "F10"
[[section]]
[[section.frame]]
label = "caller"
type = "T"
wait = 5
[[section.frame]]
label = "after"
type = "A"
next = "stop"
)") + c.stretch);
  const PlayerResult r = Play(c.keys);
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  // The stretch ran and play came back to the caller.
  const int64_t helpAt = FrameTime(r, "help");
  ASSERT_EQ(helpAt, 1000) << c.what;
  const int64_t back = TimeOf(r, "key", helpAt + 1);
  const int64_t afterAt = FrameTime(r, "after");
  ASSERT_GT(afterAt, 0) << c.what;
  if (c.callerCut) {
    // At once after the stretch's last key (its timed frames cut within a tenth).
    EXPECT_LE(afterAt, std::max<int64_t>(back, 0) + 100) << c.what;
    EXPECT_LT(afterAt - helpAt, 4000) << c.what;
  } else {
    // The caller's four seconds left, on top of the stretch's time.
    EXPECT_GE(afterAt - helpAt, 4000) << c.what;
  }
}

constexpr const char* kTimedHelp = R"(
[[section.frame]]
label = "help"
type = "T"
wait = 3
hotkey = "S"
hotkey_action = "subprogram"
next = "stop"
)";

INSTANTIATE_TEST_SUITE_P(
    Cases, TimedCallerPlay,
    ::testing::Values(
        TimedCallerCase{"a key cuts the stretch's timed wait", kTimedHelp, "+1000 S +1000 x Space", true},
        TimedCallerCase{"the stretch's timed wait runs out", kTimedHelp, "+1000 S Space", false},
        TimedCallerCase{"cut, then a key frame of the stretch", R"(
[[section.frame]]
label = "help"
type = "T"
wait = 3
hotkey = "S"
hotkey_action = "subprogram"
[[section.frame]]
type = "A"
next = "stop"
)",
                        "+1000 S +1000 x y Space", true},
        TimedCallerCase{"cut, then a timed frame of the stretch that runs out", R"(
[[section.frame]]
label = "help"
type = "T"
wait = 3
hotkey = "S"
hotkey_action = "subprogram"
[[section.frame]]
type = "T"
wait = 2
next = "stop"
)",
                        "+1000 S +1000 x Space", false},
        TimedCallerCase{"keys of the stretch's specific-key frame", R"(
[[section.frame]]
label = "help"
type = "S"
key = "K"
hotkey = "S"
hotkey_action = "subprogram"
next = "stop"
)",
                        "+1000 S w k Space", false},
        TimedCallerCase{"keys of the stretch's key-choice menu", R"(
[[section.frame]]
label = "help"
type = "K"
hotkey = "S"
hotkey_action = "subprogram"
[section.frame.menu]
choices = [ { key = "A", action = "exit" } ]
)",
                        "+1000 S w A Space", false}));

}  // namespace
}  // namespace play
