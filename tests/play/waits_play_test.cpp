// The waiting frames as the frame loop plays them: timed waits and their cut,
// the delayed bell, the keyboard flush before a handler, the specific-key
// frame's bells, tunes and typed text. Whole presentations, headless.
#include <string>

#include "play/play_fixture.h"

namespace play {
namespace {

class WaitsPlay : public PlayTest {};

TEST_F(WaitsPlay, TimedFrameWaitsItsTimeAndAKeyCutsItWithin100ms) {
  Build(R"(
[[section]]
[[section.frame]]
label = "first"
type = "T"
wait = 5
screen = "first"
[[section.frame]]
label = "second"
type = "T"
wait = 2.5
screen = "second"
[[section.frame]]
label = "last"
type = "A"
screen = "last"
)");
  // The first frame runs its full time; a key 1050 ms into the second cuts it.
  const PlayerResult r = Play("+7050 x Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"first", "second", "last"}));
  const int64_t first = FrameTime(r, "first");
  const int64_t second = FrameTime(r, "second");
  const int64_t last = FrameTime(r, "last");
  EXPECT_GE(second - first, 5000);
  EXPECT_LE(second - first, 5100);
  // second starts at about 6000; the key comes at 7050.
  ASSERT_LT(second, 7050);
  EXPECT_GE(last, 7050);
  EXPECT_LE(last - 7050, 100);
}

TEST_F(WaitsPlay, TheBellAfterOneSecondCountsTowardTheWait) {
  Build(R"(
[[section]]
[[section.frame]]
label = "belled"
type = "T"
wait = 3
signal = "bell"
bell_when = "after 1 second"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"belled", "after"}));
  const int64_t start = FrameTime(r, "belled");
  const int64_t bell = TimeOf(r, "bell", start);
  EXPECT_EQ(bell - start, 1000);
  // Three seconds in all, not four.
  const int64_t next = FrameTime(r, "after");
  EXPECT_GE(next - start, 3000);
  EXPECT_LT(next - start, 3100);
}

TEST_F(WaitsPlay, TheBellAfterTheFrameRingsOnceItsHandlerIsDone) {
  Build(R"(
[[section]]
[[section.frame]]
label = "waits"
type = "A"
signal = "bell"
bell_when = "after frame"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("+2000 x Enter");
  ASSERT_EQ(Road(r), (play::Road{"waits", "after"}));
  EXPECT_EQ(r.Count("bell"), 1);
  EXPECT_GE(TimeOf(r, "bell"), 2000);
  EXPECT_LE(TimeOf(r, "bell"), FrameTime(r, "after"));
}

TEST_F(WaitsPlay, AnyKeyFrameIgnoresKeysTypedBeforeItsWait) {
  // Typing "slow" takes 1200 ms; the key at 100 ms comes during the typing
  // and must not end the frame.
  Build(R"(
[[section]]
[[section.frame]]
label = "typing"
type = "A"
text = "slow"
typed = true
typing_speed = 0
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("+100 x +5000 y Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"typing", "after"}));
  EXPECT_GE(FrameTime(r, "after"), 5100);
}

TEST_F(WaitsPlay, KeysPressedDuringTheSignalAreDroppedBeforeTheHandler) {
  // The bell after one second holds the frame; a wrong key pressed meanwhile
  // would be refused with a bell of its own if it reached the handler.
  Build(R"(
[[section]]
[[section.frame]]
label = "asks"
type = "S"
key = "Y"
signal = "bell"
bell_when = "after 1 second"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play("+500 n y Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"asks", "after"}));
  EXPECT_EQ(r.Count("bell"), 1);
}

struct SpecificKeyCase {
  const char* what;
  const char* waitKey;
  const char* keys;  // ends with the key that lets play go on
  int bells;
};

class SpecificKeyPlay : public PlayTest, public ::testing::WithParamInterface<SpecificKeyCase> {};

TEST_P(SpecificKeyPlay, RefusedKeysRingAndTheRightKeyGoesOn) {
  const SpecificKeyCase& c = GetParam();
  Build(std::string(R"(
[[section]]
[[section.frame]]
label = "asks"
type = "S"
key = ")") +
        c.waitKey + R"("
screen = "Press the key"
[[section.frame]]
label = "after"
type = "A"
)");
  const PlayerResult r = Play(std::string(c.keys) + " Enter");
  EXPECT_EQ(r.exitCode, 0) << c.what << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"asks", "after"})) << c.what;
  EXPECT_EQ(r.Count("bell"), c.bells) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecificKeyPlay,
                         ::testing::Values(SpecificKeyCase{"lower case answers an upper-case letter", "Y", "y", 0},
                                           SpecificKeyCase{"upper case answers too", "Y", "Y", 0},
                                           SpecificKeyCase{"a wrong letter rings once", "Y", "n y", 1},
                                           SpecificKeyCase{"an extended key refused by a letter frame rings once", "Y",
                                                           "F2 y", 1},
                                           SpecificKeyCase{"F1 by its scan code", "F1", "F1", 0},
                                           SpecificKeyCase{"';' (59) is not F1: one bell", "F1", "; F1", 1},
                                           SpecificKeyCase{"another extended key rings twice", "F1", "F2 F1", 2}));

TEST_F(WaitsPlay, ATuneWithARestPlaysInTimeAndAKeyCutsItShort) {
  Build(R"(
[[section]]
[[section.frame]]
label = "tune"
type = "P"
tune = [[440, 500], ["rest", 300], [880, 200]]
[[section.frame]]
label = "cut"
type = "P"
tune = [[440, 1000], [660, 1000], [880, 1000]]
[[section.frame]]
label = "after"
type = "A"
)");
  // The key at 1500 ms comes during the second tune's first note.
  const PlayerResult r = Play("+1500 x Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"tune", "cut", "after"}));
  std::vector<std::pair<int64_t, int64_t>> sounds;  // (time, hz)
  for (const TraceEvent& e : r.Events("sound")) sounds.push_back({e.t - FrameTime(r, "tune"), e.Num("hz")});
  ASSERT_GE(sounds.size(), 3u);
  EXPECT_EQ(sounds[0], (std::pair<int64_t, int64_t>{0, 440}));
  EXPECT_EQ(sounds[1], (std::pair<int64_t, int64_t>{800, 880}));  // after 500 ms and the 300 ms rest
  EXPECT_EQ(sounds[2].second, 440);
  // Cut short: the 660 and 880 notes of the second tune never sound.
  EXPECT_EQ(sounds.size(), 3u);
  // The note sounding when the key came is played to its end, then play goes on.
  EXPECT_EQ(FrameTime(r, "after") - FrameTime(r, "cut"), 1000);
  // The key that cut the tune is not passed on: the last frame waits for Enter.
  EXPECT_EQ(r.Count("wait_key"), 1);
}

TEST_F(WaitsPlay, TypedTextMovesWithCursorKeysAndStopsAtColumn80) {
  Build(R"(
[[section]]
[[section.frame]]
label = "typed"
type = "A"
cursor = [10, 5]
text = "AB{Left}C{Down}{Down}D"
typed = true
typing_speed = 101
[[section.frame]]
label = "edge"
type = "A"
cursor = [79, 7]
text = "XYZ"
typed = true
typing_speed = 101
text_attr = "yellow on blue"
record = { "12" = 67 }
)");
  const PlayerResult r = Play("Enter Enter");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(Road(r), (play::Road{"typed", "edge"}));
  ASSERT_GE(r.snapshots.size(), 2u);
  const auto& first = r.snapshots[0].cells;
  EXPECT_EQ(TextAt(first.data(), 10, 5, 2), "AC");  // C over B after the Left
  EXPECT_EQ(CharAt(first.data(), 12, 7), 'D');      // two rows down, one column on
  const auto& second = r.snapshots[1].cells;
  EXPECT_EQ(CharAt(second.data(), 79, 7), 'X');
  EXPECT_EQ(CharAt(second.data(), 80, 7), 'Z');  // Y overwritten at the edge
  EXPECT_EQ(CharAt(second.data(), 1, 8), ' ');   // nothing wraps
}

}  // namespace
}  // namespace play
