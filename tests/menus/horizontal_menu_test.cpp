// 'H' frames called directly: the highlight along the row, wrapping, the
// padded side cells, keys and Enter.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/horizontal_menu.h"

namespace fr = runfile::fr;
namespace mr = runfile::mr;

namespace {

constexpr uint8_t kLit = 0x70;

class HorizontalMenuTest : public HandlerFixture {
 protected:
  // Four items on row 2: columns 5..9, 12..15, 20..24, 30..33; the
  // highlight may reach columns 5..33.
  void BarFrame(bool wraps, bool padded) {
    frame[fr::frameType] = 'H';
    menu[mr::menuTop] = 2;
    menu[mr::menuLeft] = 5;
    menu[mr::menuRight] = 33;
    menu[mr::highlightAttr] = kLit;
    const uint8_t places[] = {5, 5, 12, 4, 20, 5, 30, 4};
    std::memset(st.ItemPlaces, 0, sizeof st.ItemPlaces);
    std::memcpy(st.ItemPlaces, places, sizeof places);
    Entry(1, 'F');
    Entry(2, 'E');
    Entry(3, 'V');
    Entry(4, 'H');
    st.BarWraps = wraps;
    st.BarPadded = padded;
  }
  // Columns first..last of 1..40 lit, as Lit shows them.
  static std::string Span(int first, int last) {
    std::string out(40, '.');
    for (int col = first; col <= last; ++col) out[col - 1] = '#';
    return out;
  }
  // The lit columns of row 2.
  std::string Lit(const ScreenCells& s) {
    std::string out;
    for (int col = 1; col <= 40; ++col) out += AttrAt(s, col, 2) == kLit ? '#' : '.';
    return out;
  }
};

TEST_F(HorizontalMenuTest, LeftAndRightWithAndWithoutWrapping) {
  const struct {
    bool wraps;
    const char* keys;
    int taken;
  } cases[] = {
      {true, "Left Enter", 4},
      {false, "Left Enter", 1},
      {true, "Right Right Right Right Enter", 1},
      {false, "Right Right Right Right Enter", 4},
      {false, "Right Left Enter", 1},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    BarFrame(c.wraps, false);
    Entry(1, 'F', 'Q');
    Entry(4, 'H', 'Q');
    EXPECT_EQ(Run(RunHorizontalMenuFrame), 0) << c.keys;
    EXPECT_EQ(loop.selectedItem, c.taken) << c.keys;
  }
}

TEST_F(HorizontalMenuTest, PaddedHighlightStopsAtTheMenuColumns) {
  Boot("Right Right Right Enter");
  BarFrame(false, true);
  Entry(4, 'H', 'Q');
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(Lit(AtWait(1)), Span(5, 10));  // no cell left of column 5
  EXPECT_EQ(Lit(AtWait(2)), Span(11, 16));
  EXPECT_EQ(Lit(AtWait(3)), Span(19, 25));
  EXPECT_EQ(Lit(AtWait(4)), Span(29, 33));  // none right of column 33
}

TEST_F(HorizontalMenuTest, UnpaddedHighlightCoversTheItemOnly) {
  Boot("Right Enter");
  BarFrame(false, false);
  Entry(2, 'E', 'Q');
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(Lit(AtWait(1)), Span(5, 9));
  EXPECT_EQ(Lit(AtWait(2)), Span(12, 15));
}

TEST_F(HorizontalMenuTest, TypedKeysAndFunctionKeysTakeTheirEntry) {
  const struct {
    const char* keys;
    int taken;
  } cases[] = {
      {"v", 3}, {"H", 4}, {"F2", 5}, {"Space", 6}, {"Ctrl-F2 Enter", 1}, {"Right Esc", 7},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    BarFrame(false, false);
    Entry(5, 188, 'Q');  // F2: scan 60 + 128
    Entry(6, ' ', 'Q');  // not counted as an item, yet the space bar takes it
    Entry(7, 27, 'Q');
    for (int i = 1; i <= 4; ++i) menu[mr::Choice(i) + mr::choiceAction] = 'Q';
    EXPECT_EQ(Run(RunHorizontalMenuFrame), 0) << c.keys;
    EXPECT_EQ(loop.selectedItem, c.taken) << c.keys;
    EXPECT_EQ(outcome, Outcome::kStopSection) << c.keys;  // 'Q' ends the menu
    // Entries 5 and 7 count as items (without a place); the blank does not.
    EXPECT_EQ(loop.itemCount, 6) << c.keys;
  }
}

TEST_F(HorizontalMenuTest, ChoiceComesBackWithTheHighlightOnTheItemTaken) {
  Boot("v Left Enter");
  BarFrame(false, false);
  Entry(3, 'V', 'Z');
  Entry(2, 'E', 'X');
  Machine().video.VideoMemory()[0] = 'Q';  // the screen copy is taken from the display
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(Lit(AtWait(2)), Span(20, 24));
  EXPECT_EQ(CharAt(AtWait(2), 1, 1), 'Q');
  EXPECT_EQ(loop.selectedItem, 2);
  EXPECT_EQ(outcome, Outcome::kStopSection);  // 'X' ends the menu and its frame loop
  EXPECT_EQ(loop.position, 500);
}

TEST_F(HorizontalMenuTest, EntriesBeyondTheItemPlacesShowNoHighlight) {
  Boot("w Right Enter");
  BarFrame(false, false);
  Entry(22, 'W', 'Z');
  Entry(4, 'H', 'Q');
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(Lit(AtWait(2)), Span(1, 0));
  EXPECT_EQ(loop.selectedItem, 4);
}

TEST_F(HorizontalMenuTest, MenuWithoutItemsKeepsItemOne) {
  Boot("Left Right Right Enter");
  BarFrame(true, true);
  std::memset(menu, 0, runfile::kMenuChoices * runfile::kChoiceSize);
  menu[mr::choiceAction] = 'Q';
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(loop.selectedItem, 1);
  EXPECT_EQ(loop.itemCount, 0);
}

TEST_F(HorizontalMenuTest, HighlightOfZeroPaintsBlackOnBlack) {
  Boot("Enter");
  BarFrame(false, false);
  menu[mr::highlightAttr] = 0;
  Entry(1, 'F', 'Q');
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(AttrAt(AtWait(1), 5, 2), 0);
  EXPECT_EQ(AttrAt(AtWait(1), 10, 2), 0x17);
}

TEST_F(HorizontalMenuTest, ExtendedKeyOfScan128TakesNoFreeEntry) {
  Boot("Alt-9 Enter");
  BarFrame(false, false);
  Entry(1, 'F', 'Q');
  Entry(6, 'Z');  // entry 5 stays free
  Run(RunHorizontalMenuFrame);
  EXPECT_EQ(loop.selectedItem, 1);
  EXPECT_EQ(Count("key"), 2);
}

}  // namespace
