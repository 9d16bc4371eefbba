// The headless host in-process: timed keys, run ends, snapshots and trace.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "hosts/export/recording_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sound/sound_host.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

// Drives the headless host through a machine, with keys from a script and time that moves only as
// the player waits or polls. BootMachine starts a new machine with a script or a time limit,
// RunUntilEnd catches the end of the run and gives its code, and the trace and snapshots show what
// happened on the way. Later tests build the host directly, to check the files it writes, its stop
// requests, and the hooks through which an embedding supplies its own clock and keyboard. A stop
// request is made on the class rather than on one host, so it stays pending until some host takes
// it.
class HeadlessTest : public MachineFixture {};

// The key event carries 300, the time at which the player could first see the key, not the 250 of
// the script. The key was already there when it was read, so no wait_key event is written.
TEST_F(HeadlessTest, ATimedKeyCutsAWaitShort) {
  BootMachine({.keys = "+250 Esc"});
  int waits = 0;
  // The bound of 100 ends the loop if the key never comes.
  while (!Machine().keyboard.KeyPressed() && waits < 100) {
    Machine().timer.Delay(100);
    ++waits;
  }
  EXPECT_EQ(waits, 3);  // pressed at 250: seen after the third 100 ms wait
  EXPECT_EQ(Machine().keyboard.ReadKey(), 27);
  const auto keys = Events("key");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].t, 300);
  EXPECT_EQ(Count("wait_key"), 0);
}

// A key without a time is pressed only when the player waits for one, and the next time counts
// from that press. Counted from the start of the run, b would be due at 100 and KeyPressed would
// already be true at 1000.
TEST_F(HeadlessTest, TimedKeysCountFromThePreviousPress) {
  BootMachine({.keys = "a +100 b +50 c"});
  Machine().timer.Delay(1000);
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'a');  // pressed at 1000, when the player waits
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'b');  // the player waits: time moves to 1100
  EXPECT_EQ(Machine().timer.NowMs(), 1100);
  Machine().timer.Delay(60);
  EXPECT_TRUE(Machine().keyboard.KeyPressed());  // c came at 1150
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'c');
}

// Each wait for a key takes a snapshot first, so the screen on which the script ran out is kept.
// Snapshots are numbered from 1 in the trace, so number 2 is at index 1 of the list.
TEST_F(HeadlessTest, AUsedUpScriptEndsTheRunWithCode3AfterTheSnapshot) {
  BootMachine({.keys = "x"});
  std::string reason;
  const int code = RunUntilEnd(
      [this] {
        Machine().keyboard.ReadKey();
        Machine().console.Write("waiting");
        Machine().keyboard.ReadKey();
      },
      &reason);
  EXPECT_EQ(code, kExitKeysUsedUp);
  EXPECT_EQ(reason, "key script used up");
  const auto waits = Events("wait_key");
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[1].Num("snapshot"), 2);
  ASSERT_EQ(Host().Snapshots().size(), 2u);
  EXPECT_EQ(TextAt(Host().Snapshots()[1].cells.data(), 1, 1, 7), "waiting");
}

// Waits of 400 would pass from 1200 to 1600; the fourth is cut at 1500, so the clock never runs
// past the limit. A wait for a key due at 5000 stops at the same place.
TEST_F(HeadlessTest, TheTimeLimitEndsTheRunWithCode4AtTheLimit) {
  BootMachine({.keys = "+5000 a", .maxTimeMs = 1500});
  EXPECT_EQ(RunUntilEnd([this] {
              for (;;) Machine().timer.Delay(400);
            }),
            kExitTimeLimit);
  EXPECT_EQ(Machine().timer.NowMs(), 1500);
  BootMachine({.keys = "+5000 a", .maxTimeMs = 1500});
  EXPECT_EQ(RunUntilEnd([this] { Machine().keyboard.ReadKey(); }), kExitTimeLimit);  // waiting for the timed key
  EXPECT_EQ(Machine().timer.NowMs(), 1500);
}

// Nothing in this loop waits, so the polling itself has to move the clock on; otherwise the loop
// would never end.
TEST_F(HeadlessTest, PollingWithoutWaitingStillReachesTheTimeLimit) {
  BootMachine({.maxTimeMs = 20});
  EXPECT_EQ(RunUntilEnd([this] {
              while (!Machine().keyboard.KeyPressed()) {}
            }),
            kExitTimeLimit);
}

TEST_F(HeadlessTest, EndOfRunAddsTheExitEventAndAFinalSnapshot) {
  Machine().console.Write("last");
  Machine().video.PresentScreen();
  // The first call fixes the code and reason; the second adds neither an event nor a snapshot.
  Host().EndOfRun(7, "done");
  Host().EndOfRun(8, "twice");  // only once
  ASSERT_FALSE(Trace().empty());
  const TraceEvent& exit = Trace().back();
  EXPECT_EQ(exit.ev, "exit");
  EXPECT_EQ(exit.Num("code"), 7);
  EXPECT_EQ(exit.Str("reason"), "done");
  EXPECT_EQ(Count("exit"), 1);
  ASSERT_EQ(Host().Snapshots().size(), 1u);
  EXPECT_EQ(TextAt(Host().Snapshots()[0].cells.data(), 1, 1, 4), "last");
}

TEST_F(HeadlessTest, ObserveNotesBecomeEventsWithTheirFields) {
  Machine().timer.Delay(12);
  pc::Note note;
  note.ev = "box";
  note.text.push_back({"code", "C"});
  note.text.push_back({"glyph", "\xCD"});
  note.numbers.push_back({"pos", -5});
  Machine().Observe(note);
  const TraceEvent& e = Trace().back();
  EXPECT_EQ(e.ev, "box");
  EXPECT_EQ(e.t, 12);
  EXPECT_EQ(e.Str("code"), "C");
  EXPECT_EQ(e.Str("glyph"), "\xE2\x95\x90");  // code page 437 written as UTF-8
  EXPECT_EQ(e.Num("pos"), -5);
}

TEST(HeadlessFiles, SnapshotsTraceAndScreenDumpAreWritten) {
  TempDir dir;
  HeadlessOptions options;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("F1", false, options.keys, error));
  options.snapshotDir = dir.File("snaps");
  options.tracePath = dir.File("trace.jsonl");
  options.dumpScreenPath = dir.File("screen.bin");
  HeadlessHost host(options);
  ASSERT_TRUE(host.Ok()) << host.Error();
  {
    // The machine is gone before the files are read but the host is not, so EndOfRun has to leave
    // the files complete without the host's destructor.
    pc::Machine machine(host, pc::MachineConfig{});
    machine.console.Write("\xC9\xCD hello");
    machine.keyboard.ReadKeyPair();
    machine.speaker.Sound(440);
    machine.speaker.NoSound();
    machine.video.PresentScreen();
    host.EndOfRun(0, "end");
  }

  // A snapshot holds 80 x 25 cells of two bytes, the character and then its attribute, which makes
  // 4000.
  const std::string bin = dir.Read("snaps/0001.bin");
  ASSERT_EQ(bin.size(), 4000u);
  EXPECT_EQ(static_cast<uint8_t>(bin[0]), 0xC9);
  EXPECT_EQ(static_cast<uint8_t>(bin[1]), 0x07);
  const std::string text = dir.Read("snaps/0001.txt");
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the first row. The two box characters of code page 437 take three bytes each in UTF-8.
  EXPECT_EQ(text.rfind("\xE2\x95\x94\xE2\x95\x90 hello", 0), 0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_EQ(dir.Read("snaps/0002.bin").size(), 4000u);  // at exit
  EXPECT_EQ(dir.Read("screen.bin"), dir.Read("snaps/0002.bin"));

  int bad = 0;
  const auto events = ParseTraceText(dir.Read("trace.jsonl"), &bad);
  EXPECT_EQ(bad, 0);
  std::vector<std::string> names;
  for (const auto& e : events) names.push_back(e.ev);
  // The cursor is told once, when first shown; it does not move after.
  EXPECT_EQ(names, (std::vector<std::string>{"cursor", "wait_key", "key", "sound", "nosound", "exit"}));
  // Eight characters were written from column 1, which leaves the cursor at column 9 of row 1;
  // both count from 1.
  const std::vector<int64_t> at{9, 1};  // after "\xC9\xCD hello"
  for (size_t i : {0u, 1u, 5u}) {
    EXPECT_EQ(events[i].List("cursor"), at) << events[i].ev;
    EXPECT_EQ(events[i].List("shape").size(), 2u) << events[i].ev;
  }
  EXPECT_EQ(events[1].Num("snapshot"), 1);
  // F1 is an extended key: its character is 0 and the scan code tells which key it is.
  EXPECT_EQ(events[2].Num("char"), 0);
  EXPECT_EQ(events[2].Num("scan"), 59);
  EXPECT_EQ(events[3].Num("hz"), 440);
  EXPECT_EQ(events[5].Num("code"), 0);
  EXPECT_EQ(events[5].Str("reason"), "end");
}

// The directory does not exist, so the trace cannot be opened. The constructor does not throw; the
// caller has to ask Ok before using the host.
TEST(HeadlessFiles, AnUnwritableTraceIsReported) {
  HeadlessOptions options;
  options.tracePath = "/nonexistent-dir/trace.jsonl";
  HeadlessHost host(options);
  EXPECT_FALSE(host.Ok());
  EXPECT_NE(host.Error().find("trace"), std::string::npos);
}

TEST(TraceLines, RoundTripThroughJson) {
  TraceEvent e;
  e.t = 1234;
  e.ev = "exit";
  // The quote, backslash, tab and control character must all be escaped to come back unchanged,
  // and the name is already UTF-8.
  e.text = {{"reason", "quote \" slash \\ tab \t and \x01"}, {"name", "\xC3\xA9"}};
  // The larger number does not fit in 32 bits, so it would come back changed if the parser used a
  // narrower type.
  e.numbers = {{"code", -3}, {"big", 1234567890123LL}};
  e.lists = {{"cursor", {80, 25}}, {"none", {}}, {"neg", {-1}}};
  const std::string line = TraceLine(e);
  // A trace holds one event to a line, so a line break inside an event would split it in two.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.rfind("{\"t\":1234,\"ev\":\"exit\"", 0), 0u);
  TraceEvent back;
  ASSERT_TRUE(ParseTraceLine(line, back)) << line;
  EXPECT_EQ(back.t, 1234);
  EXPECT_EQ(back.ev, "exit");
  EXPECT_EQ(back.Str("reason"), e.text[0].second);
  EXPECT_EQ(back.Str("name"), "\xC3\xA9");
  EXPECT_EQ(back.Num("code"), -3);
  EXPECT_EQ(back.Num("big"), 1234567890123LL);
  EXPECT_EQ(back.List("cursor"), (std::vector<int64_t>{80, 25}));
  // An empty list is still a field: Has tells it from a missing one, which List alone might not.
  EXPECT_TRUE(back.Has("none"));
  EXPECT_TRUE(back.List("none").empty());
  EXPECT_EQ(back.List("neg"), (std::vector<int64_t>{-1}));
  EXPECT_FALSE(back.Has("missing"));
}

// True is read as 1 and null as 0. Numbers must be whole, lists hold only numbers, and nothing but
// space may follow the closing brace.
TEST(TraceLines, ParserAcceptsJsonFormsAndRejectsOthers) {
  TraceEvent e;
  EXPECT_TRUE(ParseTraceLine(R"( { "ev" : "x" , "ok" : true, "no": null, "s":"\u00e9\n" } )", e));
  EXPECT_EQ(e.Num("ok"), 1);
  EXPECT_EQ(e.Num("no"), 0);
  EXPECT_EQ(e.Str("s"), "\xC3\xA9\n");
  EXPECT_TRUE(ParseTraceLine(R"({"ev":"cursor","cursor":[ 3 , 4 ],"shape":[32,7]})", e));
  EXPECT_EQ(e.List("cursor"), (std::vector<int64_t>{3, 4}));
  EXPECT_EQ(e.List("shape"), (std::vector<int64_t>{32, 7}));
  for (const char* bad : {"", "{", "{\"a\":}", "{\"a\":1,}", "[1]", "{\"a\":1} x", "{\"a\":\"unterminated}",
                          "{\"a\":1.5}", "{\"a\":[1,]}", "{\"a\":[1}", "{\"a\":[\"x\"]}", "{\"a\":[,]}"})
    EXPECT_FALSE(ParseTraceLine(bad, e)) << bad;
}

}  // namespace

namespace {

// The request is only noted until the next wait takes it up and ends the run with 128 + 15 = 143.
// Reading the key afterwards shows that it was cleared; left pending, it would end this wait too.
TEST_F(HeadlessTest, AStopRequestEndsTheRunAtTheNextWait) {
  BootMachine({.keys = "a"});
  HeadlessHost::RequestStop(15);
  std::string reason;
  EXPECT_EQ(RunUntilEnd([this] { Machine().timer.Delay(10); }, &reason), 128 + 15);
  EXPECT_EQ(reason, "signal 15");
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'a');  // asked once, ended once
}

}  // namespace

namespace {

// A signal that came after the host's last call: the program asks once the
// player has returned, through whatever hosts wrap the headless one.
TEST(HeadlessStop, ASignalNoCallTookUpEndsTheRunWhenTheProgramAsks) {
  TempDir dir;
  std::unique_ptr<pc::Host> host = std::make_unique<HeadlessHost>(HeadlessOptions{});
  sound::SoundOptions sound;
  sound.recordWavPath = dir.File("run.wav");
  // Each wrapper takes over the host it is given and returns itself in its place, so the calls
  // below pass through both wrappers to reach the headless host.
  host = sound::WithSound(std::move(host), sound);
  exporthost::RecordingOptions recording;
  recording.castPath = dir.File("run.cast");
  std::string error;
  host = exporthost::WithRecordings(std::move(host), recording, error);
  ASSERT_TRUE(host) << error;
  host->EndIfStopped();  // nothing asked: nothing happens
  HeadlessHost::RequestStop(15);
  try {
    host->EndIfStopped();
    // Notes the failure without leaving the test, so the last call is still made.
    ADD_FAILURE() << "the run did not end";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 128 + 15);
    EXPECT_TRUE(ended.runExitHandlers);
  }
  host->EndIfStopped();  // taken once
}

}  // namespace
// An embedding's own clock and keyboard (the web page): waits sleep on its
// clock, and keys pressed on its keyboard follow the script's.
struct FakeWorld {
  int64_t nowUs = 0;
  // Holds the time each sleep was to end, not how long it lasted.
  std::vector<int64_t> sleeps;
  int keysToType = 1;
  // Set once the host exists, because the hooks are made before it, and needed before a key is
  // typed.
  HeadlessHost* host = nullptr;

  // The hooks keep a pointer to this object, so it must stay in place for as long as the host may
  // call them.
  RealTimeHooks Hooks() {
    RealTimeHooks hooks;
    hooks.nowUs = [this] { return nowUs; };
    hooks.sleepUntilUs = [this](int64_t untilUs) {
      sleeps.push_back(untilUs);
      nowUs = untilUs;
    };
    // With no key left to type, time moves to the deadline and the answer is false. Otherwise the
    // key is pressed on the host 7 ms later and the answer is true.
    hooks.awaitKey = [this](int64_t untilUs) {
      if (keysToType == 0) {
        nowUs = untilUs;
        return false;
      }
      --keysToType;
      nowUs += 7000;
      host->Press({'z', 0});
      return true;
    };
    return hooks;
  }
};

TEST(HeadlessRealTimeHooks, WaitsSleepOnTheEmbeddingsClockToTheMicrosecond) {
  FakeWorld world;
  HeadlessOptions options;
  options.realClock = true;
  options.realTime = world.Hooks();
  HeadlessHost host(options);
  world.nowUs = 1234;
  // The 80,000 microseconds pass in a sleep of 50,000, to 51234, and one of the remaining 30,000.
  // NowMs then drops the fraction: 81234 gives 81.
  host.WaitUntilUs(81234);
  EXPECT_EQ(host.NowUs(), 81234);
  // In slices, so that a stop request is seen during a long wait.
  EXPECT_EQ(world.sleeps, (std::vector<int64_t>{51234, 81234}));
  EXPECT_EQ(host.NowMs(), 81);
}

TEST(HeadlessRealTimeHooks, AnEmbeddingThatWakesItselfSleepsInLongerSlices) {
  FakeWorld world;
  HeadlessOptions options;
  options.realClock = true;
  options.realTime = world.Hooks();
  // 2.5 seconds now take two full slices of a second and a last one of half a second.
  options.realTime.longestSleepUs = 1000000;
  HeadlessHost host(options);
  host.WaitUntilUs(2500000);
  EXPECT_EQ(world.sleeps, (std::vector<int64_t>{1000000, 2000000, 2500000}));
}

TEST(HeadlessRealTimeHooks, LiveKeysFollowTheScriptAndAreTraced) {
  FakeWorld world;
  HeadlessOptions options;
  options.realClock = true;
  options.keys = {ScriptKey{{'a', 0}, -1}};
  options.realTime = world.Hooks();
  HeadlessHost host(options);
  world.host = &host;
  EXPECT_EQ(host.TakeKey(false), (pc::KeyStroke{'a', 0}));
  // The script is used up by now, but with a live keyboard to ask the run goes on and waits for z.
  EXPECT_EQ(host.TakeKey(false), (pc::KeyStroke{'z', 0}));  // typed while the player waited
  int keys = 0, waits = 0;
  for (const TraceEvent& e : host.Trace()) {
    keys += e.ev == "key";
    waits += e.ev == "wait_key";
  }
  EXPECT_EQ(keys, 2);
  EXPECT_EQ(waits, 2);
}

// No key is ever typed, so each wait on the keyboard runs to the deadline it was given. The clock
// stops at exactly 120000 microseconds, so the host must never ask for a time beyond the limit.
TEST(HeadlessRealTimeHooks, WaitingForALiveKeyEndsAtTheTimeLimit) {
  FakeWorld world;
  world.keysToType = 0;
  HeadlessOptions options;
  options.realClock = true;
  options.maxTimeMs = 120;
  options.realTime = world.Hooks();
  HeadlessHost host(options);
  world.host = &host;
  try {
    host.TakeKey(false);
    FAIL() << "the wait did not end";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, kExitTimeLimit);
  }
  EXPECT_EQ(world.nowUs, 120000);
}

TEST(HeadlessRealTimeHooks, WithoutALiveKeyboardAUsedUpScriptStillEndsTheRun) {
  FakeWorld world;
  HeadlessOptions options;
  options.realClock = true;
  options.realTime = world.Hooks();
  // The clock hooks stay in place and only the keyboard is taken away. The script is empty, so no
  // key can ever come and the first TakeKey ends the run.
  options.realTime.awaitKey = nullptr;
  HeadlessHost host(options);
  try {
    host.TakeKey(false);
    FAIL() << "the run did not end";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, kExitKeysUsedUp);
  }
}
