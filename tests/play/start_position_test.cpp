// --start POS: the first section file's frame loop begins at that frame; the
// presentation's settings and hot keys are those of a run from the start.
#include "play/play_fixture.h"

namespace play {
namespace {

const char kShow[] = R"(
[presentation]
name = "START"
exit_key = "F10"
repeat = true

[[section]]
[[section.frame]]
label = "title"
type = "T"
wait = 1
hotkey = "F2"
screen = "Title"

[[section.frame]]
label = "middle"
type = "T"
wait = 1
screen = "Middle"

[[section.frame]]
label = "last"
type = "S"
key = "Enter"
screen = "Last"
next = "end"

[[section]]
number = 2
[[section.frame]]
label = "away"
type = "A"
screen = "Away"
[[section.frame]]
label = "away-end"
type = "T"
wait = 1
screen = "Away end"
next = "end"
)";

class StartPlay : public PlayTest {};

TEST_F(StartPlay, PlayBeginsAtTheFrameAndARepeatedPassAtTheStart) {
  Build(kShow);
  // Enter ends the first pass at "last"; repeat (a setting of the first
  // frame, which was never played) starts the next pass at "title".
  PlayerResult r = Play("Enter +1500 F10", {Name(), "L"}, {"--start", std::to_string(Pos("last"))});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::string> road = Road(r);
  ASSERT_GE(road.size(), 3u);
  EXPECT_EQ(road[0], "last");
  EXPECT_EQ(road[1], "title");
  EXPECT_EQ(road[2], "middle");
}

TEST_F(StartPlay, HotKeysAndTheExitKeyOfTheFirstFrameWork) {
  Build(kShow);
  // F2 jumps to "title"; F10 (the exit key) then ends the run while "title"
  // waits.
  PlayerResult r = Play("F2 +200 F10", {Name(), "L"}, {"--start", std::to_string(Pos("last"))});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (std::vector<std::string>{"last", "title"}));
}

TEST_F(StartPlay, InAnotherSectionFileTheFirstFilesSettingsHold) {
  Build(kShow);
  // F10 is the exit key only by the first file's first frame; repeat (the
  // same) plays on from the section file that is open, as after a change of
  // section file.
  PlayerResult r = Play("Space +1500 F10", {Name(), "L"}, {"--start", "2:" + std::to_string(Pos("away-end"))});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::string> road = Road(r);
  ASSERT_GE(road.size(), 2u);
  EXPECT_EQ(road[0], "away-end@02");
  EXPECT_EQ(road[1], "away@02");
  r = Play("F10", {Name(), "L"}, {"--start", "2:0"});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (std::vector<std::string>{"away@02"}));
}

TEST_F(StartPlay, TheFrameLogHoldsTheFrameLastRead) {
  Build(kShow);
  // Three frames read, the last of them waiting when the run ends.
  PlayerResult r = Play("+2500 F10", {Name(), "L"}, {"--frame-log", dir_.File("frames.log")});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string log = dir_.Read("frames.log");
  EXPECT_EQ(log.substr(0, log.find(' ')), "START.!00");
  EXPECT_EQ(std::atoi(log.c_str() + log.find(' ')), Pos("last")) << log;
  EXPECT_EQ(log.size(), 97u);  // one line, written over in place
}

TEST_F(StartPlay, BadPositionsAreRefusedBeforePlay) {
  Build(kShow);
  const struct {
    std::string value;
    std::string says;
  } kCases[] = {
      {"100000", "lies past the end of START.!00"},
      {"-5", "wants a position"},
      {"x", "wants a position"},
      {"7:0", "names section file START.!07, which cannot be found"},
      {"2:1000", "lies past the end of START.!02"},
  };
  for (const auto& c : kCases) {
    PlayerResult r = Play("", {Name(), "L"}, {"--start", c.value});
    EXPECT_EQ(r.exitCode, 64) << c.value;
    EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << c.value << ": " << r.stderrText;
    EXPECT_EQ(r.Count("frame"), 0) << c.value;
  }
}

}  // namespace
}  // namespace play
