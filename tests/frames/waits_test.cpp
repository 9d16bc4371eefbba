// The timed, any-key and specific-key frames, in virtual time. Keys they do
// not consume go through the common key handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frames/waits.h"
#include "pc/keyboard.h"
#include "runfile/format.h"
#include "screen/recording_host.h"

namespace fr = runfile::fr;

namespace {

// Runs the three waits, WaitTimed, WaitAnyKey and WaitSpecificKey, on a machine whose clock is
// virtual. A test writes the frame's bytes, queues keys with the time at which each is pressed,
// calls one wait, and then reads the outcome, the clock, the bells and the keys left over. A key
// queued after the expected end shows that the wait stopped where it should. Boot gives a second
// case a fresh machine with its clock at 0, so the frame and the settings are written again after
// it.
constexpr uint8_t kBell = 1u << runfile::ff19::kBell;

TEST(TimedWaitForTest, SecondsAndTenthsByCase) {
  const struct {
    bool autoAdvance;
    uint16_t autoSeconds;
    uint8_t seconds, tenths;
    bool delayedBell;
    TimedWait want;
  } cases[] = {
      {false, 0, 0, 0, false, {0, 0}},         {false, 0, 2, 5, false, {2, 5}},
      {false, 0, 3, 0, true, {2, 0}},                                           // the bell's second has been waited
      {false, 0, 3, 7, true, {2, 7}},          {false, 0, 0, 5, true, {0, 0}},  // less than a second: no wait at all
      {false, 0, 255, 255, false, {255, 255}}, {true, 5, 2, 9, false, {5, 0}},  // automatic advance wins
      {true, 0, 9, 9, true, {0, 0}},           {true, 99, 0, 0, true, {99, 0}},
  };
  for (const auto& c : cases) {
    const TimedWait got = TimedWaitFor(c.autoAdvance, c.autoSeconds, c.seconds, c.tenths, c.delayedBell);
    EXPECT_EQ(got.seconds, c.want.seconds) << int(c.seconds) << "." << int(c.tenths);
    EXPECT_EQ(got.tenths, c.want.tenths) << int(c.seconds) << "." << int(c.tenths);
  }
}

class WaitTest : public testpc::MachineTest {
 protected:
  void TimedFrame(uint8_t seconds, uint8_t tenths) {
    Set8(fr::frameType, 'T');
    Set8(fr::waitSeconds, seconds);
    Set8(fr::waitTenths, tenths);
  }
  // An ordinary key is given by its character with scan code 0, an extended key by character 0 and
  // its scan code.
  void SpecificFrame(uint8_t ch, uint8_t scan) {
    Set8(fr::frameType, 'S');
    Set8(fr::waitKeyChar, ch);
    Set8(fr::waitKeyScan, scan);
  }
};

TEST_F(WaitTest, TimedFrameOfNoTimeReturnsAtOnce) {
  TimedFrame(0, 0);
  EXPECT_EQ(WaitTimed(cx), Outcome::kGoOn);
  EXPECT_EQ(host.nowMs, 0);
}

// The tenths are waited twice over: once as plain milliseconds, here 5, and again within the
// periods of 100 ms, of which 2.5 seconds make 2 x 10 + 5 = 25. That gives 2505 ms in 26 waits.
TEST_F(WaitTest, TimedFrameWaitsItsTenthsAsMillisecondsThenItsPeriods) {
  TimedFrame(2, 5);
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 5 + 25 * 100);
  EXPECT_EQ(host.waits, 1 + 25);
}

TEST_F(WaitTest, TheDelayedBellsSecondCountsTowardTheWait) {
  TimedFrame(3, 0);
  Set8(fr::frameFlags19, kBell);
  Set16(fr::soundValue, 1);
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 2000);

  // With less than a second to wait, the bell leaves nothing, not even the 5 ms that the tenths
  // would add.
  Boot(pc::MachineConfig{});
  TimedFrame(0, 5);
  Set8(fr::frameFlags19, kBell);
  Set16(fr::soundValue, 1);
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 0);
}

TEST_F(WaitTest, AutomaticAdvanceWaitsThePresentationsSeconds) {
  TimedFrame(9, 9);
  st.AutoAdvance = true;
  st.AutoSeconds = 3;
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 3000);

  Boot(pc::MachineConfig{});
  TimedFrame(9, 9);
  st.AutoAdvance = true;
  // Zero automatic seconds mean no wait; the frame's own 9.9 seconds do not come back in their
  // place.
  st.AutoSeconds = 0;
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 0);
}

// Keys are looked for between periods of 100 ms, so one pressed at 1250 is seen at 1300. The wait
// also takes the key, which would otherwise still be there for the next frame.
TEST_F(WaitTest, AnOrdinaryKeyEndsTheTimedWaitWithinATenth) {
  TimedFrame(5, 0);
  host.AddKey('x', 0, 1250);
  EXPECT_EQ(WaitTimed(cx), Outcome::kGoOn);
  EXPECT_EQ(host.nowMs, 1300);
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
}

TEST_F(WaitTest, TheExitKeyEndsTheTimedWaitAndEverything) {
  TimedFrame(5, 0);
  st.ExitKeyChar = 27;
  // 400 falls on the end of a period, so the key is seen at that moment and no further period is
  // waited.
  host.AddKey(27, 0, 400);
  EXPECT_EQ(WaitTimed(cx), Outcome::kStopAll);
  EXPECT_EQ(host.nowMs, 400);
}

// The first wait is cut at 300 with 700 ms unspent. The second runs its full second from there, to
// 1300, so nothing of the first is carried over.
TEST_F(WaitTest, ACutWaitLeavesTheNextTimedWaitWhole) {
  TimedFrame(1, 0);
  host.AddKey('x', 0, 250);
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 300);
  WaitTimed(cx);
  EXPECT_EQ(host.nowMs, 1300);
}

TEST_F(WaitTest, KeysAreClickedWhenKeyClickIsOn) {
  st.KeyClickOn = true;
  TimedFrame(5, 0);
  host.AddKey('x', 0, 50);
  WaitTimed(cx);
  EXPECT_EQ(host.TonesOn(), std::vector<uint32_t>{300});

  Boot(pc::MachineConfig{});
  st.KeyClickOn = false;
  Set8(fr::frameType, 'A');
  host.AddKey('x', 0, 50);
  WaitAnyKey(cx);
  EXPECT_TRUE(host.TonesOn().empty());
}

// Keys queued without a time are there before the wait begins and are thrown away. With z that
// makes three taken, the extended key counting as one, and q stays queued.
TEST_F(WaitTest, AnyKeyFrameIgnoresKeysTypedBeforeAndEndsOnTheNext) {
  Set8(fr::frameType, 'A');
  host.AddKey('a');
  host.AddKey(0, 80);
  host.AddKey('z', 0, 700);
  host.AddKey('q', 0, 900);
  WaitAnyKey(cx);
  EXPECT_EQ(host.nowMs, 700);
  EXPECT_EQ(host.keysTaken, 3);
  ASSERT_EQ(host.keys.size(), 1u);
  EXPECT_EQ(host.keys.front().key.ch, 'q');
}

TEST_F(WaitTest, BackspaceGoesBackOnlyInPageMode) {
  const struct {
    bool pageMode;
    uint8_t ch;
    Outcome want;
  } cases[] = {{true, 8, Outcome::kPreviousFrame},
               {false, 8, Outcome::kGoOn},
               {true, 'b', Outcome::kGoOn},
               {true, 0, Outcome::kGoOn}};
  for (const auto& c : cases) {
    Boot(pc::MachineConfig{});
    Set8(fr::frameType, 'A');
    st.PageMode = c.pageMode;
    // Character 0 needs a scan code to be a key at all. It shows that an extended key does not go
    // back in page mode.
    host.AddKey(c.ch, c.ch == 0 ? 14 : 0, 100);  // after the flush
    EXPECT_EQ(WaitAnyKey(cx), c.want) << c.pageMode << "/" << int(c.ch);
  }
}

TEST_F(WaitTest, SpecificKeyMatchesALetterInEitherCase) {
  for (const uint8_t typed : {'y', 'Y'}) {
    Boot(pc::MachineConfig{});
    SpecificFrame('y', 0);
    host.AddKey('n', 0, 100);
    host.AddKey(typed, 0, 200);
    host.AddKey('y', 0, 300);
    WaitSpecificKey(cx);
    EXPECT_EQ(host.nowMs, 200) << typed;
    EXPECT_EQ(host.bells.size(), 1u) << "the refused n rings once";
    EXPECT_EQ(host.keys.size(), 1u);
  }
}

// The semicolon's character has the same number as the scan code of F1, so a match on either byte
// would end the wait too early, at 200.
TEST_F(WaitTest, SpecificExtendedKeyEndsOnlyOnItsScanCode) {
  SpecificFrame(0, 59);      // F1
  host.AddKey(0, 60, 100);   // F2: two bells
  host.AddKey(';', 0, 200);  // the character 59: one bell
  host.AddKey(0, 59, 300);
  WaitSpecificKey(cx);
  EXPECT_EQ(host.nowMs, 300);
  EXPECT_EQ(host.bells, (std::vector<int64_t>{100, 100, 200}));
  EXPECT_TRUE(host.keys.empty());
}

TEST_F(WaitTest, SpecificKeyEndsWithoutItsKeyWhenTheExitKeyIsPressed) {
  SpecificFrame('y', 0);
  st.ExitKeyChar = 27;
  st.ExitKeyScan = 0;
  host.AddKey(27, 0, 100);
  host.AddKey('y', 0, 200);
  EXPECT_EQ(WaitSpecificKey(cx), Outcome::kStopAll);
  EXPECT_EQ(host.nowMs, 100);
}

TEST_F(WaitTest, SpecificKeyEndsWhenEscGoesBackToAMenu) {
  SpecificFrame('y', 0);
  // The exit key is moved off Esc here; otherwise Esc could stop the whole run instead of going
  // back to the menu.
  st.ExitKeyChar = 'Q';
  st.EscReturns = true;
  cx.escBackTarget = 120;
  // The run is given only the string's address, so the string has to live until the wait has
  // returned.
  std::string name = "DEMO.!00";
  run.fileName = &name;
  host.AddKey(27, 0, 100);
  host.AddKey('y', 0, 200);
  EXPECT_EQ(WaitSpecificKey(cx), Outcome::kBackToMenu);
  EXPECT_EQ(host.nowMs, 100);
  EXPECT_TRUE(host.bells.empty());
}

// Adds two hot keys to the wait tests, one leading to another frame and one to the frame already
// on screen, at position 80. The table is a member, so the pointer in the state stays good for the
// whole test.
class HotKeyWaitTest : public WaitTest {
 protected:
  void SetUp() override {
    WaitTest::SetUp();
    table[0] = HotKeyEntry{'J', 0, 500, false};  // jump to 500
    table[1] = HotKeyEntry{'H', 0, 80, false};   // the frame on screen
    st.HotKeyTable = table;
    st.HotKeyCount = 2;
    st.CurrentFramePos = 80;
  }
  HotKeyEntry table[20] = {};
};

// The table holds a capital J and the key typed is a small j, so hot keys match in either case.
// The jump is no refused key and rings no bell.
TEST_F(HotKeyWaitTest, AJumpEndsASpecificKeyFrameWithoutItsKey) {
  SpecificFrame('y', 0);
  host.AddKey('j', 0, 100);
  host.AddKey('y', 0, 200);
  EXPECT_EQ(WaitSpecificKey(cx), Outcome::kJump);
  EXPECT_EQ(host.nowMs, 100);
  EXPECT_EQ(st.HotKeyTarget, 500);
  EXPECT_TRUE(host.bells.empty());
}

// The wait is neither cut nor begun again: it ends at 3000, not at 1000 or 4000, although the key
// was taken.
TEST_F(HotKeyWaitTest, AHotKeyToTheFrameOnScreenLetsTheTimedWaitGoOn) {
  TimedFrame(3, 0);
  host.AddKey('h', 0, 1000);
  EXPECT_EQ(WaitTimed(cx), Outcome::kGoOn);
  EXPECT_EQ(host.nowMs, 3000);
  EXPECT_EQ(host.keysTaken, 1);
}

TEST_F(HotKeyWaitTest, AJumpEndsATimedWait) {
  TimedFrame(3, 0);
  host.AddKey('J', 0, 1000);
  EXPECT_EQ(WaitTimed(cx), Outcome::kJump);
  EXPECT_EQ(host.nowMs, 1000);
}

}  // namespace
