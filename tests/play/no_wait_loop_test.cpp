// Frames that lead round and round without ever waiting (command frames
// without a command do not even look at the keyboard) still end at the
// time limit: virtual time creeps on while no wait comes.
#include "play/play_fixture.h"

namespace play {
namespace {

class NoWaitLoop : public PlayTest {};

TEST_F(NoWaitLoop, EndsAtTheTimeLimit) {
  Build(R"(
    [[section]]
    [[section.frame]]
    label = "a"
    type = "R"
    next = "b"
    screen = "A"
    [[section.frame]]
    label = "b"
    type = "R"
    next = "a"
    screen = "B"
  )");
  PlayerRun run;
  run.workDir = dir_.Path();
  run.hostOptions = {"--max-time", "5"};
  run.playerArgs = {built_.name, "L"};
  PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_GT(r.Count("frame"), 1000);
}

}  // namespace
}  // namespace play
