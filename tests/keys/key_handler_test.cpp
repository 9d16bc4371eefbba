// The key handler's order of claims (hot keys, exit key, Esc rules, bell),
// the matching rule, and building the hot-key table from a file's chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/key_handler.h"
#include "keys/subprogram.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "runfile/format.h"
#include "state/context.h"
#include "state/run_state.h"
#include "support/fake_host.h"
#include "support/frame_writer.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"

namespace {

// ---- the matching rule ------------------------------------------------------

struct MatchCase {
  const char* what;
  // The first pair is the key as pressed, the second the pair stored in the table. An extended key
  // such as F1 has character 0 and is known by its scan code.
  uint8_t key, scan, entryKey, entryScan;
  bool matches;
};

class HotKeyMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HotKeyMatchTest, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(HotKeyMatches(c.key, c.scan, c.entryKey, c.entryScan), c.matches) << c.what;
}

// Only the pressed character is folded: 'a' becomes 'A', which equals a stored 'A' but not a
// stored 'a'. A non-zero character is compared by itself, so 'B' with scan 48 matches an entry
// whose scan is 0. The ';' rows are there because ';' is character 59 and F1 is scan code 59: the
// two numbers must not be compared with each other.
INSTANTIATE_TEST_SUITE_P(Cases, HotKeyMatchTest,
                         ::testing::Values(MatchCase{"upper case", 'A', 0, 'A', 0, true},
                                           MatchCase{"lower case folds to upper", 'a', 0, 'A', 0, true},
                                           MatchCase{"stored lower case never matches", 'a', 0, 'a', 0, false},
                                           MatchCase{"only a..z fold", 0x84 /* a umlaut */, 0, 0x8E, 0, false},
                                           MatchCase{"F1 by scan code", 0, 59, 0, 59, true},
                                           MatchCase{"F1 is not ';'", ';', 0, 0, 59, false},
                                           MatchCase{"';' is not F1", 0, 59, ';', 0, false},
                                           MatchCase{"another extended key", 0, 60, 0, 59, false},
                                           MatchCase{"scan not consulted for a character", 'B', 48, 'B', 0, true}));

// ---- the handler, in-process ------------------------------------------------

class KeyHandlerTest : public MachineFixture {
 protected:
  void SetUp() override {
    // The running file must be there to be opened again after a call.
    dir_.Write("DEMO.!02", fw::Frame('A').Build());
    BootMachine(MachineSetup{.driveC = dir_.Path()});
    // The state only points at this fixture's table, so TearDown has to take the pointer away
    // again.
    st.HotKeyTable = table_;
    st.HotKeyCount = 0;
    for (auto& e : table_) e = HotKeyEntry{0, 0, 0, false};
    run_.fileName = &name_;
    run_.frameRecord = record_;
    cx.run = &run_;
    cx.loop = &loop_;
    // 27 is Esc, so by default Esc is the exit key. A case that wants the Esc rules needs another
    // exit key, because the exit key claims the key first.
    st.ExitKeyChar = 27;
    st.EscLeaves = true;
    st.EscReturns = true;
    // Tests that need a hot key leading to the frame on screen give it this position, 100, as its
    // target.
    st.CurrentFramePos = 100;
  }
  // Closes the file if a test left it open, then drops the pointers into this fixture before the
  // base class tears its own part down, so nothing there can reach the table or the run through
  // them.
  void TearDown() override {
    if (st.RunFile.open) (void)st.RunFile.Close();
    st.HotKeyTable = nullptr;
    cx.run = nullptr;
    cx.loop = nullptr;
    MachineFixture::TearDown();
  }
  // Appends in call order, which matters because the first match wins. There is no bounds check: a
  // test may add at most the 20 entries table_ holds.
  void AddKey(uint8_t key, uint8_t scan, int32_t target, bool isSubprogram) {
    table_[st.HotKeyCount++] = HotKeyEntry{key, scan, target, isSubprogram};
  }

  TempDir dir_;
  HotKeyEntry table_[20]{};
  uint8_t record_[55]{};
  std::string name_ = "DEMO.!02";
  SectionRun run_;
  FrameLoop loop_;
};

TEST_F(KeyHandlerTest, FindHotKeyTakesTheFirstMatchAndSaysNoneWithMinusOne) {
  AddKey('J', 0, 500, false);
  AddKey('J', 0, 900, true);
  AddKey(0, 59, 700, true);
  // Both results start with values the first lookup must not give (123 and true against 500 and
  // false), so a lookup that left them alone would fail.
  int32_t target = 123;
  bool sub = true;
  EXPECT_TRUE(FindHotKey(st, 'j', 0, target, sub));
  EXPECT_EQ(target, 500);
  EXPECT_FALSE(sub);
  EXPECT_TRUE(FindHotKey(st, 0, 59, target, sub));
  EXPECT_EQ(target, 700);
  EXPECT_TRUE(sub);
  // The lookup before left 700 and true behind; a miss has to overwrite both, not just return
  // false.
  EXPECT_FALSE(FindHotKey(st, 'X', 0, target, sub));
  EXPECT_EQ(target, -1);
  EXPECT_FALSE(sub);
}

TEST_F(KeyHandlerTest, ExitKeyFollowsTheSameRuleAndIsNothingUntilSet) {
  st.ExitKeyChar = 0;
  st.ExitKeyScan = 0;
  // With no exit key set, the pressed pair 0, 0 equals the stored pair, so plain equality would
  // wrongly call it the exit key.
  EXPECT_FALSE(IsExitKey(st, 0, 0));
  st.ExitKeyChar = 'Q';
  EXPECT_TRUE(IsExitKey(st, 'q', 0));
  EXPECT_FALSE(IsExitKey(st, 0, 'Q'));
  st.ExitKeyChar = 0;
  st.ExitKeyScan = 68;  // F10
  EXPECT_TRUE(IsExitKey(st, 0, 68));
  EXPECT_FALSE(IsExitKey(st, 'D', 0));  // 'D' is 68 too
}

// What the handler makes of one key, and the bells it rings, for a table of
// cases.
struct Expected {
  Outcome outcome = Outcome::kGoOn;
  bool hotKey = false;
  bool escPressed = false;
  int bells = 0;
  bool waitCut = false;  // the run's WaitCut: a timed frame's wait (and its caller's) ends
  // Compares every member, so one EXPECT_EQ checks the whole result of a key; the operator<< below
  // makes a failure readable.
  bool operator==(const Expected&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Expected& o) {
  return os << "{outcome " << int(o.outcome) << " hot " << o.hotKey << " esc " << o.escPressed << " bells " << o.bells
            << " cut " << o.waitCut << "}";
}

struct HandlerCase {
  const char* what;
  uint8_t key, scan;
  char frameType;
  // The position of the menu Esc goes back to, 40 in the cases below; -1 means no menu has been
  // seen.
  int32_t escBackTarget;
  bool pageMode, escLeaves, escReturns;
  uint8_t exitChar;
  Expected expected;
};

// KeyHandlerTest already brings in ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second copy of that base.
class HandleFrameKeyTest : public KeyHandlerTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(HandleFrameKeyTest, SaysHowTheLevelEnds) {
  const HandlerCase& c = GetParam();
  AddKey('J', 0, 500, false);  // a jump
  AddKey('H', 0, 100, false);  // leads to the frame on screen
  AddKey('Q', 0, 600, false);  // the same key as a letter exit key
  st.PageMode = c.pageMode;
  st.EscLeaves = c.escLeaves;
  st.EscReturns = c.escReturns;
  st.ExitKeyChar = c.exitChar;
  // Bells are counted as a difference, so only those rung by this one key are in the result.
  const int bellsBefore = Count("bell");
  // Cleared so that a true value afterwards can only come from the call below.
  st.WaitCut = false;
  const KeyOutcome handled = HandleFrameKey(cx, c.key, c.scan, c.frameType, c.escBackTarget);
  // The result is gathered from three places: what the handler returned, what the host recorded,
  // and the flag left in the state.
  const Expected got{handled.outcome, handled.hotKey, handled.escPressed, Count("bell") - bellsBefore, st.WaitCut};
  EXPECT_EQ(got, c.expected) << c.what;
  // The target is looked at only for a jump. 'j' folds to 'J' and must give 500, 'Q' must give
  // 600, which tells the table's entries apart.
  if (c.expected.outcome == Outcome::kJump) {
    EXPECT_EQ(st.HotKeyTarget, UpCase(c.key) == 'Q' ? 600 : 500);
  }
  // The handler works in the levels it was given.
  EXPECT_EQ(cx.run, &run_);
  EXPECT_EQ(cx.loop, &loop_);
}

constexpr Expected kNothing{};
// A jump also sets the wait flag, whatever the frame type; a hot key that leads to the frame on
// screen (kTakenOnly) and the exit key (kExit) leave it false.
constexpr Expected kJump{Outcome::kJump, true, false, 0, true};
constexpr Expected kTakenOnly{Outcome::kGoOn, true, false, 0};
constexpr Expected kExit{Outcome::kStopAll, false, false, 0};
constexpr Expected kOneBell{Outcome::kGoOn, false, false, 1};
constexpr Expected kEscLeaves{Outcome::kGoOn, false, true, 0};
constexpr Expected kEscBack{Outcome::kBackToMenu, false, true, 0, true};
constexpr Expected kCut{Outcome::kGoOn, false, false, 0, true};

// Rows often differ in one setting to show who claims the key first. 'Q' as both hot key and exit
// key jumps to 600 outside page mode; in page mode the hot keys are skipped and the same key ends
// the presentation. The Esc rows at the end use 'Q' as exit key so that Esc gets past the exit-key
// check.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandleFrameKeyTest,
    ::testing::Values(
        HandlerCase{"hot key jumps", 'j', 0, 'A', -1, false, true, true, 27, kJump},
        HandlerCase{"hot key to the frame on screen does nothing, no bell", 'H', 0, 'S', -1, false, true, true, 27,
                    kTakenOnly},
        HandlerCase{"hot key wins over the same exit key", 'Q', 0, 'A', -1, false, true, true, 'Q', kJump},
        HandlerCase{"page mode: a hot key's letter is left to the exit key", 'Q', 0, 'A', -1, true, true, true, 'Q',
                    kExit},
        HandlerCase{"page mode: no hot keys, the key is refused", 'J', 0, 'S', -1, true, true, true, 27, kOneBell},
        HandlerCase{"Esc as the exit key ends, Esc rules unused", 27, 0, 'A', 40, false, true, true, 27, kExit},
        HandlerCase{"other key in a timed frame cuts its wait", 'x', 0, 'T', -1, false, true, true, 27, kCut},
        HandlerCase{"hot key to the frame on screen leaves a timed wait", 'H', 0, 'T', -1, false, true, true, 27,
                    kTakenOnly},
        HandlerCase{"the exit key in a timed frame ends it, no cut", 'e', 0, 'T', -1, false, true, true, 'E', kExit},
        HandlerCase{"any-key frame stays silent", 'x', 0, 'A', -1, false, true, true, 27, kNothing},
        HandlerCase{"key-choice frame stays silent", 'x', 0, 'K', -1, false, true, true, 27, kNothing},
        HandlerCase{"entry frame rings once", 'x', 0, 'E', -1, false, true, true, 27, kOneBell},
        HandlerCase{"'O' frames ring as 'E'", 'x', 0, 'O', -1, false, true, true, 27, kOneBell},
        HandlerCase{"Esc with no menu seen only leaves", 27, 0, 'A', -1, false, true, true, 'Q', kEscLeaves},
        HandlerCase{"Esc goes back to the menu, no bell", 27, 0, 'S', 40, false, true, true, 'Q', kEscBack},
        HandlerCase{"Esc back without leaving", 27, 0, 'A', 40, false, false, true, 'Q',
                    Expected{Outcome::kBackToMenu, false, false, 0, true}},
        HandlerCase{"Esc neither leaves nor returns: refused by 'S'", 27, 0, 'S', 40, false, false, false, 'Q',
                    kOneBell},
        HandlerCase{"Esc with no menu seen in a timed frame", 27, 0, 'T', -1, false, true, true, 'Q',
                    Expected{Outcome::kGoOn, false, true, 0, true}}));

TEST_F(KeyHandlerTest, SubprogramKeyThatCannotRunStillCountsAndKeepsTheFramePosition) {
  // Section 02 is running and DEMO.!00 does not exist: the call shows the
  // problem box and comes back with the frame on screen still current.
  AddKey('S', 0, 300, true);
  run_.SectionNumber = "02";
  const KeyOutcome handled = HandleFrameKey(cx, 's', 0, 'A', -1);
  EXPECT_TRUE(handled.hotKey);
  EXPECT_EQ(handled.outcome, Outcome::kGoOn);  // a refused call does not end the presentation
  EXPECT_EQ(st.CurrentFramePos, 100);
  EXPECT_EQ(cx.run, &run_);
  EXPECT_EQ(cx.loop, &loop_);
  ASSERT_EQ(Count("box"), 1);
  EXPECT_EQ(Events("box")[0].Str("code"), "F");
  // File names are built from this number, so a call that left it changed would send later opens
  // to another section's file.
  EXPECT_EQ(run_.SectionNumber, "02");
}

// ---- SectionFileName ---------------------------------------------------------

struct NameCase {
  std::string running;
  std::string section;
  std::string expected;
};

class SectionFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SectionFileNameTest, Builds) {
  const NameCase& c = GetParam();
  // The run keeps a pointer to this string, so it must live until SectionFileName has been called.
  std::string name = c.running;
  SectionRun run;
  run.fileName = &name;
  run.SectionNumber = c.section;
  testsupport::FakeHost host;
  pc::Machine machine(host, pc::MachineConfig{});  // the context's frame screen lies in its memory
  Player player(machine);
  Context cx = player.Top();
  cx.run = &run;
  EXPECT_EQ(SectionFileName(cx), c.expected);
}

// The extension is whatever follows the last dot after the last '\\' or '/'. In V1.2\\NAME.!05
// that is "!05", so the result ends in NAME.!00; DEMO has no dot, so ".!00" is added to the whole
// name.
INSTANTIATE_TEST_SUITE_P(Cases, SectionFileNameTest,
                         ::testing::Values(NameCase{"NAME.!03", "00", "NAME.!00"},
                                           NameCase{"NAME.!03", "03", "NAME.!03"},
                                           NameCase{"C:\\SHOWS\\NAME.!07", "00", "C:\\SHOWS\\NAME.!00"},
                                           // a dot in a directory above the file does not count
                                           NameCase{"V1.2\\NAME.!05", "00", "V1.2\\NAME.!00"},
                                           NameCase{"old.dir/NAME.!05", "00", "old.dir/NAME.!00"},
                                           NameCase{"DEMO", "00", "DEMO.!00"}));

// ---- building the table --------------------------------------------------------

class LoadHotKeysTest : public MachineFixture {
 protected:
  void SetUp() override {
    BootMachine(MachineSetup{.driveC = dir_.Path()});
    st.HotKeyTable = table_;
    run_.frameRecord = record_;
    cx.run = &run_;
  }
  void TearDown() override {
    if (st.RunFile.open) (void)st.RunFile.Close();
    st.HotKeyTable = nullptr;
    cx.run = nullptr;
    MachineFixture::TearDown();
  }
  // Writes the section as a real file and opens it, since LoadHotKeys reads through the state's
  // RunFile. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void Load(const fw::Section& s) {
    dir_.Write("DEMO.!00", s.Data());
    st.RunFile.Assign("DEMO.!00");
    ASSERT_EQ(st.RunFile.Reset(), 0);
    LoadHotKeys(cx);
  }
  std::vector<int32_t> Targets() const {
    std::vector<int32_t> out;
    for (int i = 0; i < st.HotKeyCount; ++i) out.push_back(st.HotKeyTable[i].Target);
    return out;
  }

  TempDir dir_;
  HotKeyEntry table_[20]{};
  uint8_t record_[55]{};
  SectionRun run_;
};

// A frame of its own size so positions are easy to state.
fw::Frame HotFrame(char kind, uint8_t key, int32_t next) {
  // The kind decides the entry: 'N' gives a plain hot key, 'R' a subprogram key, 0 none at all.
  // The link is the byte position of the next frame in the chain, and 0 ends it.
  return fw::Frame('A').Set("hotKeyKind", kind).Set("hotKeyChar", key).Set("nextHotKeyPos", next);
}

TEST_F(LoadHotKeysTest, FollowsTheChainFromAFirstFrameThatIsNoHotKey) {
  fw::Section s;
  // Changing field values does not change a frame's length, so one built frame gives the size of
  // all, and frame i starts at i * size.
  const int32_t size = static_cast<int32_t>(HotFrame('N', 'A', 0).Build().size());
  // Kind 0 adds no entry, yet its link is still followed; the first target is therefore size, not
  // 0.
  s.Add(HotFrame(0, 0, size));
  s.Add(HotFrame('R', 'B', 2 * size));
  s.Add(HotFrame('N', 0, 0).Set("hotKeyScan", 59));
  Load(s);
  EXPECT_EQ(Targets(), (std::vector<int32_t>{size, 2 * size}));
  EXPECT_EQ(st.HotKeyTable[0].Key, 'B');
  EXPECT_TRUE(st.HotKeyTable[0].IsSubprogram);
  EXPECT_EQ(st.HotKeyTable[1].Key, 0);
  EXPECT_EQ(st.HotKeyTable[1].ScanCode, 59);
  EXPECT_FALSE(st.HotKeyTable[1].IsSubprogram);
}

TEST_F(LoadHotKeysTest, AChainThatComesBackEndsAtTheRecordPassedAlready) {
  fw::Section s;
  const int32_t size = static_cast<int32_t>(HotFrame('N', 'A', 0).Build().size());
  s.Add(HotFrame('N', 'A', size));
  s.Add(HotFrame('N', 'B', 2 * size));
  // The chain runs 0, size, 2 * size and then size again. Each position must appear once; without
  // the stop the loop would go on adding the second and third frames.
  s.Add(HotFrame('N', 'C', size));  // back to the second
  Load(s);
  EXPECT_EQ(Targets(), (std::vector<int32_t>{0, size, 2 * size}));
}

TEST_F(LoadHotKeysTest, ATwentyFirstHotKeyFrameEndsTheReading) {
  fw::Section s;
  const int32_t size = static_cast<int32_t>(HotFrame('N', 'A', 0).Build().size());
  // Frames 'A' to 'Y' are linked one to the next, and the last link is 0. The table is full after
  // 'T', the twentieth, at index 19.
  for (int i = 0; i < 25; ++i) s.Add(HotFrame('N', static_cast<uint8_t>('A' + i), i < 24 ? (i + 1) * size : 0));
  Load(s);
  // An ASSERT, because entry 19 means something only if all 20 were filled.
  ASSERT_EQ(st.HotKeyCount, 20);
  EXPECT_EQ(st.HotKeyTable[19].Key, 'T');
  EXPECT_EQ(st.HotKeyTable[19].Target, 19 * size);
}

TEST_F(LoadHotKeysTest, ALinkPastTheEndOrAShortFileAddsNothingMore) {
  fw::Section s;
  // The link points far past this one-frame file: the entry already read stays, and the failed
  // read adds none.
  s.Add(HotFrame('N', 'A', 100000));
  Load(s);
  EXPECT_EQ(Targets(), (std::vector<int32_t>{0}));

  fw::Section tiny;
  // Twenty bytes are too few for the 55-byte record. They are all 'N', so taking the partial read
  // for a frame would show up as a hot key.
  tiny.Add(fw::Bytes(20, 'N'));
  Load(tiny);
  // The load before left one entry, so 0 also shows that each load starts the count afresh.
  EXPECT_EQ(st.HotKeyCount, 0);
}

}  // namespace
