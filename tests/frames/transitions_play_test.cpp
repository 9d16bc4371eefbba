// Transitions as the lessonloom program plays them: each frame's effect and
// speed take their nominal time between one frame and the next, and every
// frame ends on the screen in full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/frame_writer.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

struct EffectFrame {
  char effect;
  uint8_t speed;
  int64_t nominalMs;  // the effect's steps x (99 - speed)
};

TEST(TransitionsPlayTest, EachEffectTakesItsNominalTimeAndEndsComplete) {
  const std::vector<EffectFrame> frames = {
      {'L', 89, 80 * 10}, {'T', 94, 75 * 5}, {'A', 79, 39 * 20}, {'a', 98, 40}, {'D', 89, 50 * 10}, {'X', 0, 0},
  };
  fw::Section s;
  std::vector<int32_t> places;
  for (size_t i = 0; i < frames.size(); ++i) {
    const bool last = i + 1 == frames.size();
    // Each frame fills the screen with its own letter and colour.
    fw::Bytes cells;
    for (int c = 0; c < 2000; ++c) {
      cells.push_back(static_cast<uint8_t>('a' + i));
      cells.push_back(static_cast<uint8_t>(0x10 + i));
    }
    fw::Frame f('T');
    f.Set("effect", frames[i].effect).Set("effectSpeed", frames[i].speed).BlockRows(1, 1, 80, 25, cells);
    if (last) f.Set("nextFile", 255).Set("nextPos", -1);
    places.push_back(s.Add(f));
  }
  // Link each frame to the next now that the places are known.
  for (size_t i = 0; i + 1 < frames.size(); ++i) s.Patch32(places[i] + 24, places[i + 1]);

  TempDir dir;
  dir.Write("SHOW.!00", s.Data());
  PlayerRun run;
  run.workDir = dir.Path();
  run.playerArgs = {"SHOW", "L"};
  run.hostOptions = {"--max-time", "60000"};
  const PlayerResult r = RunPlayer(run);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;

  const std::vector<TraceEvent> read = r.Events("frame");
  ASSERT_EQ(read.size(), frames.size());
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    // Timed frames of no time: the gap between two frames is the effect.
    EXPECT_EQ(read[i + 1].t - read[i].t, frames[i].nominalMs) << "effect " << frames[i].effect;
  }
  ScreenBytes want{};
  for (int c = 0; c < 2000; ++c) {
    want[static_cast<size_t>(c * 2)] = static_cast<uint8_t>('a' + frames.size() - 1);
    want[static_cast<size_t>(c * 2 + 1)] = static_cast<uint8_t>(0x10 + frames.size() - 1);
  }
  EXPECT_TRUE(ScreensEqual(want, r.finalScreen));
}

}  // namespace
