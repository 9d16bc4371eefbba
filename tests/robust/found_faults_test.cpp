// Faults found by the robustness campaign, each as the smallest run that
// shows it. They are disabled until mended, so that the suite stays green;
// run them with --gtest_also_run_disabled_tests.
#include <gtest/gtest.h>

#include <string>

#include "support/frame_writer.h"
#include "support/player_run.h"

namespace robust {
namespace {

// Two command frames without a command lead to each other: the player never
// waits and never asks for a key, so the headless host only lets virtual
// time creep on (1 ms every 10,000 frames) and keeps a trace event in memory
// for every frame. With --max-time 60000 the run should end with exit code
// 4; it would read 600 million frames first, which takes hours in the
// sanitizer build and runs out of memory (about 1 KB of trace a frame) long
// before. The alarm of RunPlayer ends it after 30 s instead.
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
