// Faults found by the robustness campaign, each as the smallest run that
// showed it. A fault not mended yet is disabled (DISABLED_), so that the
// suite stays green; run such tests with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <string>

#include "support/frame_writer.h"
#include "support/player_run.h"

namespace robust {
namespace {

// Two command frames without a command lead to each other: the player never
// waits and never asks for a key. Virtual time only creeps on here (1 ms
// every 10,000 frames), so with --max-time 60000 the run once read 600
// million frames before its end, hours in the sanitizer build, with a trace
// event kept in memory for each. It must end by itself with exit code 4 well
// within the alarm of RunPlayer.
TEST(FoundFaults, FramesWithoutAWaitStillEndAtTheTimeLimit) {
  fw::Section s;
  const int32_t second = 55 + 4;  // after the first frame: its record and one cell
  s.Add(fw::Frame('R').Set("nextPos", second).Cells({{1, 1, 'A', 7}}));
  s.Add(fw::Frame('R').Set("nextPos", 0).Cells({{1, 1, 'B', 7}}));
  TempDir dir;
  dir.Write("LOOP.!00", s.Data());

  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--max-time", "60000"};
  run.playerArgs = {"LOOP", "L"};
  run.wallClockLimitS = 30;
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.signal, 0) << "the player did not end by itself";
  EXPECT_EQ(r.exitCode, 4);
}

}  // namespace
}  // namespace robust
