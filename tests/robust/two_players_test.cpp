// Two players side by side in one process: each on its own machine and
// headless host, in a thread of its own, taking turns at every wait (for
// time or for a key), so that the two runs are interleaved wait by wait.
// Each must show and trace exactly what it does when it plays alone: no
// state of one run may reach the other.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/forwarding_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "pc/machine.h"
#include "player/player.h"
#include "robust/robust_run.h"
#include "robust/tour_damages.h"
#include "support/player_run.h"

namespace robust {
namespace {

// Whose turn it is; a player that has ended leaves every turn to the other.
struct Turns {
  std::mutex mutex;
  std::condition_variable changed;
  int turn = 0;
  bool ended[2] = {false, false};
  int handovers = 0;  // turns handed to a player still running

  void WaitFor(int me) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return turn == me || ended[1 - me]; });
  }
  void Pass(int me) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      turn = 1 - me;
      if (!ended[1 - me]) ++handovers;
    }
    changed.notify_all();
    WaitFor(me);
  }
  void End(int me) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      ended[me] = true;
      turn = 1 - me;
    }
    changed.notify_all();
  }
};

// The headless host, handing the turn to the other player at every wait.
class TurnHost : public hostcommon::ForwardingHost<HeadlessHost> {
 public:
  TurnHost(HeadlessOptions options, Turns* turns, int me)
      : ForwardingHost(std::make_unique<HeadlessHost>(std::move(options))), turns_(turns), me_(me) {}
  void WaitUntil(int64_t deadlineMs) override {
    Pass();
    Inner().WaitUntil(deadlineMs);
  }
  void WaitUntilUs(int64_t deadlineUs) override {
    Pass();
    Inner().WaitUntilUs(deadlineUs);
  }
  pc::KeyStroke TakeKey(bool lineInput) override {
    Pass();
    return Inner().TakeKey(lineInput);
  }

  HeadlessHost& Headless() { return Inner(); }

 private:
  void Pass() {
    if (turns_ != nullptr) turns_->Pass(me_);
  }
  Turns* turns_;
  int me_;
};

struct Seen {
  int exitCode = -1;
  std::vector<std::string> trace;      // one JSON line per event
  std::vector<ScreenCells> snapshots;  // the screen at every key wait
  std::string error;                   // what went wrong outside the run
};

struct RunSetup {
  std::string dir;
  std::vector<std::string> args;
  std::string keys;
  uint32_t heapKb = 480;
};

// One whole run as the program plays it, with turns taken when `turns` is
// given.
Seen PlayOne(const RunSetup& setup, Turns* turns, int me) {
  Seen seen;
  HeadlessOptions options;
  std::string error;
  if (!ParseKeyScript(setup.keys, false, options.keys, error)) {
    seen.error = error;
    return seen;
  }
  options.maxTimeMs = 600000;
  TurnHost host(std::move(options), turns, me);
  pc::MachineConfig config;
  config.heapKb = setup.heapKb;
  config.driveC = setup.dir;
  config.args = setup.args;
  config.environment = {{"COMSPEC", "/bin/true"}};
  if (turns != nullptr) turns->WaitFor(me);
  try {
    Player player(host, config);
    try {
      seen.exitCode = player.Main();
      player.Machine().system.RunExitHandlers();
    } catch (const pc::RunEnded& ended) {
      seen.exitCode = ended.exitCode;
      if (ended.runExitHandlers) player.Machine().system.RunExitHandlers();
    }
  } catch (const pc::RunEnded& again) {
    seen.exitCode = again.exitCode;
  } catch (const std::exception& failure) {
    seen.error = failure.what();
  }
  if (turns != nullptr) turns->End(me);
  for (const TraceEvent& e : host.Headless().Trace()) seen.trace.push_back(TraceLine(e));
  for (const Snapshot& s : host.Headless().Snapshots()) seen.snapshots.push_back(s.cells);
  return seen;
}

void ExpectSame(const Seen& alone, const Seen& together, const std::string& who) {
  SCOPED_TRACE(who);
  EXPECT_EQ(together.error, "");
  EXPECT_EQ(together.exitCode, alone.exitCode);
  EXPECT_EQ(together.trace, alone.trace);
  EXPECT_EQ(together.snapshots.size(), alone.snapshots.size());
  EXPECT_TRUE(together.snapshots == alone.snapshots) << "a snapshot differs";
}

TEST(TwoPlayers, InterleavedWaitByWaitEachPlaysAsAlone) {
  // The walk through every menu item, a subprogram, the command frame and
  // the branch into the other file; beside it the same tour on a small heap
  // with repeat and other keys, so that the two runs differ at every step.
  TempDir dirA;
  TempDir dirB;
  WriteBuilt(Tour(), dirA.Path());
  WriteBuilt(Tour(), dirB.Path());
  const RunSetup a{dirA.Path(), {"DEMO", "L"}, kTourWalk};
  const RunSetup b{dirB.Path(), {"DEMO", "R"}, RandomKeys(7, 120, false), 64};

  const Seen aloneA = PlayOne(a, nullptr, 0);
  const Seen aloneB = PlayOne(b, nullptr, 1);
  ASSERT_EQ(aloneA.error, "");
  ASSERT_EQ(aloneB.error, "");
  ASSERT_GT(aloneA.snapshots.size(), 20u);
  ASSERT_GT(aloneB.snapshots.size(), 20u);
  ASSERT_NE(aloneA.trace, aloneB.trace);

  Turns turns;
  Seen togetherA;
  Seen togetherB;
  std::thread first([&] { togetherA = PlayOne(a, &turns, 0); });
  std::thread second([&] { togetherB = PlayOne(b, &turns, 1); });
  first.join();
  second.join();
  // The runs really were interleaved: each handed the turn to the other,
  // still running, at its waits.
  EXPECT_GT(turns.handovers, 100);
  ExpectSame(aloneA, togetherA, "the walk");
  ExpectSame(aloneB, togetherB, "the random keys");
}

}  // namespace
}  // namespace robust
