// 'K' frames called directly: keys that take entries at once, keys handed
// on, stayFlag, and what comes back after each choice.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/key_choice.h"

namespace fr = runfile::fr;
namespace mr = runfile::mr;

namespace {

class KeyChoiceTest : public HandlerFixture {
 protected:
  void KeyFrame(uint8_t stay) {
    frame[fr::frameType] = 'K';
    menu[mr::stayFlag] = stay;
    Machine().video.SetCursorPos(7, 20);
  }
};

TEST_F(KeyChoiceTest, KeysTakeEntriesAtOnce) {
  const struct {
    const char* keys;
    int taken;
    int keysRead;
  } cases[] = {
      {"y", 1, 1},         {"Y", 1, 1}, {"F1", 3, 1},  // stored as 187
      {"Esc", 4, 1},                                   // an entry's Esc comes before the Esc rules
      {"n", 2, 1},                                     // entry 6 is 'N' as well: the lower-numbered one
      {"Enter q Y", 1, 3},                             // Enter and keys of no entry take nothing
      {"z y", 1, 2},                                   // a key of no entry takes nothing
      {"Alt-9 y", 1, 2},                               // scan 128 comes out as code 0: no free entry is taken
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    KeyFrame(0);
    Entry(1, 'Y');
    Entry(2, 'N');
    Entry(3, 187);
    Entry(4, 27);
    Entry(5, 0);  // a free entry between used ones
    Entry(6, 'N');
    EXPECT_EQ(Run(RunKeyChoiceFrame), 0) << c.keys;
    EXPECT_EQ(loop.selectedItem, c.taken) << c.keys;
    EXPECT_EQ(Count("key"), c.keysRead) << c.keys;
    EXPECT_EQ(Count("bell"), 0) << c.keys;
  }
}

TEST_F(KeyChoiceTest, StoredLowerCaseKeyIsNeverTaken) {
  Boot("y Y");
  KeyFrame(0);
  Entry(1, 'y');
  EXPECT_EQ(Run(RunKeyChoiceFrame), 3);  // the keys run out: nothing taken
  EXPECT_EQ(Count("key"), 2);
}

TEST_F(KeyChoiceTest, StayFlagZeroEndsAfterOneChoice) {
  Boot("a a");
  KeyFrame(0);
  Entry(1, 'A', 'Z');
  EXPECT_EQ(Run(RunKeyChoiceFrame), 0);
  EXPECT_EQ(Count("key"), 1);
  EXPECT_EQ(loop.position, 500);
}

TEST_F(KeyChoiceTest, StayFlagOneComesBackAfterEachChoiceUntilAStop) {
  Boot("a a b");
  KeyFrame(1);
  Entry(1, 'A', 'Z');
  Entry(2, 'B', 'Q');
  cx.escBackTarget = -1;
  const int code = Run(RunKeyChoiceFrame);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Count("key"), 3);
  EXPECT_EQ(loop.selectedItem, 2);
  EXPECT_EQ(outcome, Outcome::kStopSection);
  EXPECT_EQ(loop.position, 500);
  EXPECT_EQ(cx.escBackTarget, -1);  // the frame's own context is left as it was
  for (const auto& shot : Host().Snapshots()) {
    EXPECT_EQ(shot.cursor.col, 7);
    EXPECT_EQ(shot.cursor.row, 20);
  }
}

TEST_F(KeyChoiceTest, ScreenComesBackFromTheFrameScreenAfterAChoice) {
  Boot("a b");
  KeyFrame(1);
  Entry(1, 'A', 'Z');
  Entry(2, 'B', 'X');
  Machine().video.VideoMemory()[0] = 'Q';  // on the display but not in the frame's screen
  Run(RunKeyChoiceFrame);
  EXPECT_EQ(CharAt(AtWait(1), 1, 1), 'Q');
  EXPECT_EQ(CharAt(AtWait(2), 1, 1), '.');
  EXPECT_EQ(outcome, Outcome::kStopSection);
}

TEST_F(KeyChoiceTest, StackShortageWithStayFlagZeroEndsTheFrame) {
  for (uint8_t stay : std::initializer_list<uint8_t>{0, 1}) {
    Boot("a a");
    KeyFrame(stay);
    Entry(1, 'A', 'S', 900);
    pc::StackUse hog(Machine().memory, Machine().memory.StackRemaining() - 2999);
    const int code = Run(RunKeyChoiceFrame);
    EXPECT_EQ(code, stay == 0 ? 0 : 3) << int(stay);
    EXPECT_EQ(Count("box"), stay == 0 ? 1 : 2) << int(stay);
    // The refused choice ends nothing: without stayFlag the frame is over
    // (its frame loop ends it), with it the keys run out.
    EXPECT_EQ(outcome, stay == 0 ? Outcome::kGoOn : kUnset) << int(stay);
  }
}

TEST_F(KeyChoiceTest, RecordsAreBackWhenTheFrameEnds) {
  Boot("a");
  KeyFrame(0);
  Entry(1, 'A', 'Z');
  frame[fr::nextPos] = 99;
  Run(RunKeyChoiceFrame);
  EXPECT_EQ(frame[fr::nextPos], 99);
  EXPECT_EQ(frame[fr::frameType], 'K');
  EXPECT_EQ(menu[mr::choiceKey], 'A');
}

}  // namespace
