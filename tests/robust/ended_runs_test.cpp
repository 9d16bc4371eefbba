// Runs ended at every wait: the host ends the tour's walk at its first
// wait, then at its second, and so on to the last, the way a signal, a
// closed terminal or a key script that runs out ends a run. Whatever the
// run was doing there (a menu, a subprogram, a command, a branch into the
// other file, a box on view), every block it took from the emulated heap is
// back in the free list once the run has ended (but the hot-key table, which
// lives for the whole run), and the stack budget too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "robust/robust_run.h"
#include "robust/tour_damages.h"
#include "support/player_run.h"

namespace robust {
namespace {

class EndedRuns : public ::testing::Test {
 protected:
  void SetUp() override { WriteBuilt(Tour(), dir_.Path()); }
  InProcessResult Play(const InProcessRun& base, int64_t endAtWait) {
    InProcessRun run = base;
    run.endAtWait = endAtWait;
    return PlayInProcess(run);
  }
  TempDir dir_;
};

void EndAtEveryWait(const std::function<InProcessResult(int64_t)>& play) {
  const InProcessResult whole = play(0);
  ASSERT_EQ(whole.exception, "");
  ASSERT_GT(whole.waits, 100) << "the walk waits at every frame";
  for (int64_t n = 1; n <= whole.waits; ++n) {
    const InProcessResult r = play(n);
    SCOPED_TRACE("ended at wait " + std::to_string(n) + " of " + std::to_string(whole.waits));
    ASSERT_EQ(r.exception, "");
    EXPECT_EQ(r.exitCode, kEndedAtWaitExitCode);
    EXPECT_FALSE(r.returned);
    EXPECT_TRUE(r.heapGivenBack) << "boxes " << r.boxes;
    EXPECT_TRUE(r.stackGivenBack);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST_F(EndedRuns, EveryWaitOfTheWalkGivesEveryHeapBlockBack) {
  const InProcessRun walk{.dir = dir_.Path(), .args = {"DEMO", "L"}, .keys = kTourWalk};
  EndAtEveryWait([&](int64_t n) { return Play(walk, n); });
}

// A small heap: the walk meets shortage boxes, taken and given back blocks
// of every size, and repeat passes whose section cache is given back.
TEST_F(EndedRuns, EveryWaitOnASmallHeapWithRepeatGivesEveryHeapBlockBack) {
  const InProcessRun walk{.dir = dir_.Path(), .args = {"DEMO", "R", "L"}, .keys = kTourWalk, .heapKb = 64, .emsKb = 0};
  EndAtEveryWait([&](int64_t n) { return Play(walk, n); });
}

}  // namespace
}  // namespace robust
