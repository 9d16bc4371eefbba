// 'M' frames called directly: the bar, its moves, keys and Enter, the Esc
// rules, the stack box and what the menu puts back after a choice.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/vertical_menu.h"

namespace fr = runfile::fr;
namespace mr = runfile::mr;

namespace {

constexpr uint8_t kBar = 0x4F;

class VerticalMenuTest : public HandlerFixture {
 protected:
  // A box from column 10 to 30 and row 3 to 9: items on rows 4..8.
  void FiveItemMenu(uint8_t defaultChoice = 0) {
    frame[fr::frameType] = 'M';
    frame[fr::cursorCol] = 2;
    frame[fr::cursorRow] = 24;
    frame[fr::cursorStart] = 0x20;
    frame[fr::cursorEnd] = 0;
    menu[mr::menuLeft] = 10;
    menu[mr::menuRight] = 30;
    menu[mr::menuTop] = 3;
    menu[mr::menuBottom] = 9;
    menu[mr::highlightAttr] = kBar;
    menu[mr::defaultChoice] = defaultChoice;
    for (int i = 1; i <= 5; ++i) Entry(i, static_cast<uint8_t>('A' + i - 1));
  }
  // The item rows (4..8) whose bar cells carry attr.
  int BarRowOf(const ScreenCells& s, uint8_t attr = kBar) {
    int found = 0;
    for (int row = 4; row <= 8; ++row) {
      bool all = true;
      for (int col = 11; col <= 29; ++col) all = all && AttrAt(s, col, row) == attr;
      if (all) {
        EXPECT_EQ(found, 0) << "two bars";
        found = row;
      }
    }
    return found;
  }
};

TEST_F(VerticalMenuTest, BarOnItemOneAfterPrepareThenOnTheDefaultChoice) {
  Boot("Enter");
  FiveItemMenu(3);
  PrepareMenuFrame(cx);
  EXPECT_EQ(BarRowOf(VideoNow(Machine().video)), 4);
  EXPECT_EQ(Run(RunMenuFrame), 0);
  EXPECT_EQ(BarRowOf(AtWait(1)), 6);
  EXPECT_EQ(loop.selectedItem, 3);
  // The cursor waits where the frame says, in the frame's own shape.
  EXPECT_EQ(Host().Snapshots()[0].cursor.col, 2);
  EXPECT_EQ(Host().Snapshots()[0].cursor.row, 24);
}

TEST_F(VerticalMenuTest, DefaultChoiceOutsideTheItemsStartsOnItemOne) {
  for (uint8_t d : std::initializer_list<uint8_t>{0, 6, 200}) {
    Boot("Enter");
    FiveItemMenu(d);
    PrepareMenuFrame(cx);
    Run(RunMenuFrame);
    EXPECT_EQ(BarRowOf(AtWait(1)), 4) << int(d);
    EXPECT_EQ(loop.selectedItem, 1) << int(d);
  }
}

TEST_F(VerticalMenuTest, UpAndDownWrapAndEnterTakesTheBarredItem) {
  const struct {
    const char* keys;
    int bars[3];  // bar row at the waits after the first
    int taken;
  } cases[] = {
      {"Up Up Enter", {8, 7}, 4},
      {"Down Down Enter", {5, 6}, 3},
      {"Up Down Down Enter", {8, 4, 5}, 2},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    FiveItemMenu();
    PrepareMenuFrame(cx);
    Run(RunMenuFrame);
    for (int i = 0; i < 3 && c.bars[i] != 0; ++i) EXPECT_EQ(BarRowOf(AtWait(i + 2)), c.bars[i]) << c.keys;
    EXPECT_EQ(loop.selectedItem, c.taken) << c.keys;
    // The rows the bar left have their own attributes back.
    EXPECT_EQ(AttrAt(VideoNow(Machine().video), 15, 4), c.taken == 1 ? kBar : 0x17) << c.keys;
  }
}

TEST_F(VerticalMenuTest, KeysTakeTheirItemAtOnce) {
  const struct {
    const char* keys;
    int taken;
  } cases[] = {
      {"b", 2},  // entry 4 has 'B' as well: the upper one is taken
      {"Down Down Down b", 2},
      {"x Enter", 1},   // a key of no item is ignored
      {"Esc", 5},       // entry 5's key is Esc, before any Esc rule
      {"Ctrl-A", 3},    // the first item whose key cannot be typed
      {"F1 Enter", 1},  // an item keyed F1 is reached with the bar only
      {"Down Down Enter", 3},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    FiveItemMenu();
    Entry(1, 187);
    Entry(2, 'B');
    Entry(3, '*');
    Entry(4, 'B');
    Entry(5, 27);
    st.EscLeaves = true;
    st.EscReturns = true;
    cx.escBackTarget = 3;
    PrepareMenuFrame(cx);
    EXPECT_EQ(Run(RunMenuFrame), 0) << c.keys;
    EXPECT_EQ(loop.selectedItem, c.taken) << c.keys;
    EXPECT_EQ(outcome, Outcome::kStopSection) << c.keys;  // the item's 'Q', no Esc rule
    EXPECT_EQ(Count("bell"), 0) << c.keys;
  }
}

TEST_F(VerticalMenuTest, LowerCaseStoredKeyIsReachedOnlyWithTheBar) {
  Boot("b B Down Enter");
  FiveItemMenu();
  Entry(2, 'b');
  PrepareMenuFrame(cx);
  Run(RunMenuFrame);
  EXPECT_EQ(loop.selectedItem, 2);
  EXPECT_EQ(Count("key"), 4);
}

TEST_F(VerticalMenuTest, TypedLowerCaseTakesTheUpperCaseKey) {
  Boot("d");
  FiveItemMenu();
  PrepareMenuFrame(cx);
  EXPECT_EQ(Run(RunMenuFrame), 0);
  EXPECT_EQ(loop.selectedItem, 4);
  EXPECT_EQ(BarRowOf(VideoNow(Machine().video)), 7);
}

TEST_F(VerticalMenuTest, MonochromeBarIs78WhileWaiting) {
  Boot("Down Enter", true);
  FiveItemMenu();
  menu[mr::highlightAttr] = 0;
  PrepareMenuFrame(cx);
  EXPECT_EQ(menu[mr::highlightAttr], 7);  // the default put into the record
  EXPECT_EQ(BarRowOf(VideoNow(Machine().video), 7), 4);
  Run(RunMenuFrame);
  EXPECT_EQ(BarRowOf(AtWait(1), 0x78), 4);
  EXPECT_EQ(BarRowOf(AtWait(2), 0x78), 5);
}

TEST_F(VerticalMenuTest, ColourDefaultBarIsWhite) {
  Boot("Enter");
  FiveItemMenu();
  menu[mr::highlightAttr] = 0;
  PrepareMenuFrame(cx);
  Run(RunMenuFrame);
  EXPECT_EQ(BarRowOf(AtWait(1), 15), 4);
}

TEST_F(VerticalMenuTest, EscRules) {
  const struct {
    bool leaves, returns;
    int32_t escBack;
    Outcome ends;  // kUnset: the menu did not end
  } cases[] = {
      {true, false, -1, Outcome::kStopSection},
      {false, true, 40, Outcome::kBackToMenu},  // reached from another menu: back to it
      {false, true, -1, kUnset},                // the outermost menu: nothing
      {false, false, 40, kUnset},
      {true, true, 40, Outcome::kBackToMenu},
  };
  for (const auto& c : cases) {
    Boot("Esc Enter");
    FiveItemMenu();
    Entry(1, 'A', 'Z');  // an action that does nothing: the menu comes back
    st.EscLeaves = c.leaves;
    st.EscReturns = c.returns;
    cx.escBackTarget = c.escBack;
    PrepareMenuFrame(cx);
    const int code = Run(RunMenuFrame);
    // A menu that did not end takes item 1 with Enter and waits again.
    EXPECT_EQ(code, c.ends != kUnset ? 0 : 3) << c.leaves << c.returns << c.escBack;
    EXPECT_EQ(outcome, c.ends) << c.leaves << c.returns << c.escBack;
    EXPECT_EQ(cx.escBackTarget, c.escBack);  // the menu's own context is left as it was
  }
}

TEST_F(VerticalMenuTest, ChoicesComeBackWithTheBarOnTheItemTaken) {
  Boot("c Down a");
  FiveItemMenu();
  Entry(3, 'C', 'Z');
  frame[fr::nextPos] = 77;
  PrepareMenuFrame(cx);
  cx.escBackTarget = -1;
  Run(RunMenuFrame);
  ASSERT_EQ(Host().Snapshots().size(), 3u);
  EXPECT_EQ(BarRowOf(AtWait(2)), 6);
  EXPECT_EQ(BarRowOf(AtWait(3)), 7);
  EXPECT_EQ(loop.selectedItem, 1);
  EXPECT_EQ(loop.position, 500);
  // While the choices ran, Esc inside them would return to this menu; its
  // own context is left as it was.
  EXPECT_EQ(cx.escBackTarget, -1);
}

TEST_F(VerticalMenuTest, ChoiceFramesStartFromTheMenuWithItsBar) {
  Boot("a b");
  FiveItemMenu();
  Entry(1, 'A', 'Z');
  Entry(2, 'B', 'X');
  PrepareMenuFrame(cx);
  Run(RunMenuFrame);
  EXPECT_EQ(loop.selectedItem, 2);
  EXPECT_EQ(loop.position, 500);
  EXPECT_EQ(outcome, Outcome::kStopSection);  // 'X'
  EXPECT_EQ(AttrAt(cx.FrameScreen.bytes, 15, 5), kBar);
  EXPECT_EQ(AttrAt(cx.FrameScreen.bytes, 15, 4), 0x17);
}

TEST_F(VerticalMenuTest, StackShortageRefusesChoicesThatNestButNotQuitting) {
  Boot("a b Enter c");
  FiveItemMenu();
  Entry(1, 'A', 'S', 900);
  Entry(2, 'B', 'F', 3);
  Entry(3, 'C', 'Q');
  PrepareMenuFrame(cx);
  const uint32_t left = Machine().memory.StackRemaining();
  pc::StackUse hog(Machine().memory, left - 3000);
  EXPECT_EQ(Run(RunMenuFrame), 0);
  // 'S', 'F' and 'F' again (Enter, with the bar back on item 2) are refused,
  // each with the box and the menu back; 'Q' nests nothing and is done.
  EXPECT_EQ(Count("box"), 3);
  EXPECT_EQ(Count("key"), 4);
  EXPECT_EQ(outcome, Outcome::kStopSection);
  EXPECT_EQ(st.RunFile.name, "");  // no branch was tried
}

TEST_F(VerticalMenuTest, EndMarkOfTheMenuFrameEndsThePresentation) {
  for (bool repeat : {false, true}) {
    Boot("a");
    FiveItemMenu();
    frame[fr::nextFile] = 255;
    st.RepeatShow = repeat;
    PrepareMenuFrame(cx);
    Run(RunMenuFrame);
    // The item's 'Q' ends the menu, and without repeat everything.
    EXPECT_EQ(outcome, repeat ? Outcome::kStopSection : Outcome::kStopAll);
  }
}

TEST_F(VerticalMenuTest, OversizedBoxKeepsTheBarOnTheScreen) {
  Boot("Up Up Enter");
  FiveItemMenu();
  menu[mr::menuTop] = 20;
  menu[mr::menuBottom] = 250;
  PrepareMenuFrame(cx);
  Run(RunMenuFrame);
  // Rows 21..25: Up from the first goes to row 25, then 24.
  EXPECT_EQ(AttrAt(AtWait(2), 15, 25), kBar);
  EXPECT_EQ(AttrAt(AtWait(3), 15, 24), kBar);
  EXPECT_EQ(loop.selectedItem, 4);
}

TEST_F(VerticalMenuTest, PostDisplayAdditionsAreReplacedByTheMenuScreen) {
  Boot("Enter");
  FiveItemMenu();
  PrepareMenuFrame(cx);
  Machine().video.VideoMemory()[0] = 'Z';  // what typed text or a signal left
  Run(RunMenuFrame);
  EXPECT_EQ(CharAt(AtWait(1), 1, 1), '.');
}

}  // namespace
