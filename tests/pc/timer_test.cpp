// Waits against a running deadline, in virtual time.
#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace {

// A host whose every wait overshoots its deadline by a fixed amount, as a
// real sleep does; and whose clock the test can move on (time spent
// elsewhere, such as a key wait).
class OvershootingHost : public testsupport::FakeHost {
 public:
  explicit OvershootingHost(int64_t overshoot) {
    overshootMs = overshoot;
    keyWhenOut = pc::KeyStroke{};
  }
};

class DeadlineTest : public ::testing::Test {};

TEST_F(DeadlineTest, ShortWaitsAddUpToTheirTotalDespiteOvershoot) {
  OvershootingHost host(2);
  pc::Machine machine(host, pc::MachineConfig{});
  for (int i = 0; i < 100; ++i) machine.timer.Delay(10);
  // Each sleep overshoots, but the next deadline is counted from the last
  // one, not from when the sleep returned: only the final overshoot shows.
  EXPECT_EQ(host.nowMs, 1000 + 2);
  EXPECT_EQ(host.presents, 100);
}

TEST_F(DeadlineTest, AfterFallingFarBehindTheNextWaitCountsFromNow) {
  OvershootingHost host(0);
  pc::Machine machine(host, pc::MachineConfig{});
  machine.timer.Delay(50);
  host.nowMs += 5000;  // a long key wait
  machine.timer.Delay(30);
  EXPECT_EQ(host.nowMs, 50 + 5000 + 30);
}

TEST_F(DeadlineTest, ASmallLagIsCaughtUp) {
  OvershootingHost host(0);
  pc::Machine machine(host, pc::MachineConfig{});
  machine.timer.Delay(50);
  host.nowMs += 20;  // work between two notes of a tune
  machine.timer.Delay(30);
  EXPECT_EQ(host.nowMs, 80);
}

// A real clock reads microseconds: a string of waits that starts between two
// whole milliseconds lasts its total from that very moment, never less.
class MicrosecondHost : public OvershootingHost {
 public:
  MicrosecondHost() : OvershootingHost(0) {}
  int64_t NowUs() override { return nowUs; }
  void WaitUntilUs(int64_t deadlineUs) override {
    if (deadlineUs > nowUs) nowUs = deadlineUs + 40;  // each sleep overshoots by 40 us
    nowMs = nowUs / 1000;
  }
  int64_t nowUs = 700;
};

TEST_F(DeadlineTest, WaitsOnAMicrosecondClockStartFromTheTrueMoment) {
  MicrosecondHost host;
  pc::Machine machine(host, pc::MachineConfig{});
  host.nowUs = 700;
  const int64_t startUs = host.nowUs;
  for (int i = 0; i < 80; ++i) machine.timer.Delay(1);
  EXPECT_GE(host.nowUs - startUs, 80 * 1000);
  EXPECT_EQ(host.nowUs - startUs, 80 * 1000 + 40);
}

class TimerTest : public MachineFixture {};

TEST_F(TimerTest, VirtualWaitsAdvanceTimeExactly) {
  const struct {
    uint32_t delayMs;
    int times;
    int64_t totalMs;
  } cases[] = {{0, 5, 0}, {1, 1000, 1000}, {3, 7, 21}, {4000, 1, 4000}};
  for (const auto& c : cases) {
    BootMachine({});
    for (int i = 0; i < c.times; ++i) Machine().timer.Delay(c.delayMs);
    EXPECT_EQ(Machine().timer.NowMs(), c.totalMs) << c.delayMs << " x " << c.times;
  }
}

TEST_F(TimerTest, DelayPresentsTheScreenBeforeItWaits) {
  Machine().console.Write("before the wait");
  Machine().timer.Delay(5);
  EXPECT_EQ(Host().LastPresented()[0], 'b');
}

TEST_F(TimerTest, SpeakerAndBellAreTracedWithTheirTimes) {
  Machine().speaker.Sound(300);
  Machine().timer.Delay(3);
  Machine().speaker.NoSound();
  Machine().speaker.Sound(0);  // no divisor for zero: silence
  Machine().speaker.Beep();
  std::vector<TraceEvent> t;
  for (const TraceEvent& e : Trace())
    if (e.ev != "cursor") t.push_back(e);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].ev, "sound");
  EXPECT_EQ(t[0].Num("hz"), 300);
  EXPECT_EQ(t[0].t, 0);
  EXPECT_EQ(t[1].ev, "nosound");
  EXPECT_EQ(t[1].t, 3);
  EXPECT_EQ(t[2].ev, "nosound");
  EXPECT_EQ(t[3].ev, "bell");
}

}  // namespace

namespace {

TEST_F(TimerTest, AKeyWaitIsNotCaughtUpByTheNextDelay) {
  BootMachine({.keys = "+60 a"});
  Machine().timer.Delay(10);
  Machine().keyboard.ReadKey();  // waits until 60
  Machine().timer.Delay(100);
  EXPECT_EQ(Machine().timer.NowMs(), 160);
}

}  // namespace
