// Random keys through the bundled tour, played by the lessonloom program
// itself (in the sanitizer build, with its checks): whatever the keys, a run
// ends by itself with 0, 3 (keys used up) or 4 (time limit), the tour never
// shows a problem or shortage box, no sanitizer speaks, and no scratch file
// stays behind. Each case is one fixed seed, so a failure is replayed as is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "robust/robust_run.h"
#include "support/player_run.h"

namespace robust {
namespace {

struct TourCase {
  uint32_t seed;
  bool withExitKey;
  std::vector<std::string> playerArgs;  // after DEMO
  std::vector<std::string> hostOptions;
};

void PrintTo(const TourCase& c, std::ostream* os) {
  *os << "seed " << c.seed << (c.withExitKey ? " with F10" : "");
  for (const auto& a : c.playerArgs) *os << " " << a;
  for (const auto& o : c.hostOptions) *os << " " << o;
}

class TourKeys : public ::testing::TestWithParam<TourCase> {
 protected:
  static void SetUpTestSuite() {
    // The tour's command frame runs through the tour's own interpreter.
    setenv("COMSPEC", LL_SOURCE_DIR "/samples/demo/interpreter", 1);
  }
};

TEST_P(TourKeys, EndsCleanlyWithoutABox) {
  const TourCase& c = GetParam();
  TempDir dir;
  WriteBuilt(Tour(), dir.Path());
  std::set<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) before.insert(e.path().filename().string());

  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = RandomKeys(c.seed, 200, c.withExitKey);
  run.hostOptions = {"--max-time", "600000"};
  run.hostOptions.insert(run.hostOptions.end(), c.hostOptions.begin(), c.hostOptions.end());
  run.playerArgs = {"DEMO"};
  run.playerArgs.insert(run.playerArgs.end(), c.playerArgs.begin(), c.playerArgs.end());
  run.wallClockLimitS = 60;
  const PlayerResult r = RunPlayer(run);

  SCOPED_TRACE("keys: " + run.keys);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3 || r.exitCode == 4) << r.exitCode << "\n" << r.stderrText;
  EXPECT_EQ(r.stderrText.find("Sanitizer"), std::string::npos) << r.stderrText;
  EXPECT_EQ(r.stderrText.find("runtime error"), std::string::npos) << r.stderrText;
  std::string boxes;
  for (const TraceEvent& e : r.Events("box")) boxes += e.Str("code");
  EXPECT_EQ(boxes, "");
  ASSERT_GE(r.Count("frame"), 1);
  // The run's end is in the trace: it did not simply stop.
  ASSERT_FALSE(r.trace.empty());
  EXPECT_EQ(r.trace.back().ev, "exit");
  for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_TRUE(before.count(e.path().filename().string())) << "left behind: " << e.path().filename();
}

const TourCase kTourCases[] = {
    {1, true, {"L"}, {}},
    {2, false, {"L"}, {}},
    {3, false, {"R", "L"}, {}},
    {4, false, {"3"}, {}},
    {5, false, {"L"}, {"--mono", "--ems-kb", "0"}},
    {6, false, {"R"}, {"--ems-kb", "0"}},
};
INSTANTIATE_TEST_SUITE_P(Seeds, TourKeys, ::testing::ValuesIn(kTourCases));

}  // namespace
}  // namespace robust
