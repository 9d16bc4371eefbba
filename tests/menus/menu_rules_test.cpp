// The small decisions of the menus and entry frames, case by case: which
// keys choose, where bars move, what a field holds after a key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frames/entry.h"
#include "menus/choices.h"
#include "menus/horizontal_menu.h"
#include "menus/key_choice.h"
#include "menus/vertical_menu.h"
#include "runfile/format.h"
#include "state/run_state.h"

namespace mr = runfile::mr;

namespace {

// Checks the rules behind the menus and entry frames as plain function calls, with no machine, key
// script or screen. The menu rules read a raw menu record, which MenuBytes supplies zeroed, so an
// entry that a test does not set has key 0 and counts as free. The editing rules change an
// EditState in place, and the tests look at its text afterwards. Tables of cases run in loops, and
// the values streamed after a check tell which row failed. Each test builds its own data, so their
// order does not matter.
struct MenuBytes {
  // The whole record is held, not just the 23 entries, because the menu geometry that follows them
  // is written too.
  uint8_t b[runfile::kMenuRecordSize] = {};
  // Entries count from 1 and i is not checked here: 24 would write over the menu geometry. The
  // returned reference lets calls be chained.
  MenuBytes& Entry(int i, uint8_t key, uint8_t action = 'Q', int32_t target = 0) {
    b[mr::Choice(i) + mr::choiceKey] = key;
    b[mr::Choice(i) + mr::choiceAction] = action;
    runfile::Put32(b, mr::Choice(i) + mr::choiceTarget, target);
    return *this;
  }
};

TEST(ChoiceEntryTest, EntriesReadAtTheirOffsetsAndOutsideOneTo23AsFree) {
  MenuBytes m;
  m.Entry(1, 'A', 'S', 1234).Entry(23, 'Z', 'F', -7);
  EXPECT_EQ(ChoiceKeyOf(m.b, 1), 'A');
  EXPECT_EQ(ChoiceActionOf(m.b, 1), 'S');
  EXPECT_EQ(ChoiceTargetOf(m.b, 1), 1234);
  // A negative target must keep its sign through the four bytes of the record.
  EXPECT_EQ(ChoiceTargetOf(m.b, 23), -7);
  // Entry 24 would be the menu geometry; it is never read as an entry.
  m.b[mr::menuLeft] = 'Q';
  for (int i : {0, -1, 24, 100}) {
    EXPECT_EQ(ChoiceKeyOf(m.b, i), 0) << i;
    EXPECT_EQ(ChoiceActionOf(m.b, i), 0) << i;
  }
}

TEST(ChoiceEntryTest, LastUsedEntrySkipsFreeOnesAndFindTakesTheUpper) {
  MenuBytes m;
  EXPECT_EQ(LastUsedEntry(m.b), 0);
  // The gaps at 1, 3, 4 and 6..8 do not end the search for the last used entry, and of the two 'B'
  // entries the lower number wins.
  m.Entry(2, 'B').Entry(5, 'B').Entry(9, 'C');
  EXPECT_EQ(LastUsedEntry(m.b), 9);
  EXPECT_EQ(FindChoiceEntry(m.b, 9, 'B'), 2);
  EXPECT_EQ(FindChoiceEntry(m.b, 9, 'C'), 9);
  EXPECT_EQ(FindChoiceEntry(m.b, 8, 'C'), 0);   // beyond the last entry searched
  EXPECT_EQ(FindChoiceEntry(m.b, 9, 0), 0);     // free entries are never taken
  EXPECT_EQ(FindChoiceEntry(m.b, 40, 'Z'), 0);  // never past 23
}

TEST(BranchNameTest, SectionNumbersAndMenuFileNames) {
  // A target below 10 gets a '0' in front and the section number is cut to two characters. So -3
  // becomes "0-3" in the file name and "0-" as the number.
  const struct {
    int32_t target;
    const char* number;
    const char* file;
  } cases[] = {
      {7, "07", "DEMO.!07"},
      {12, "12", "DEMO.!12"},
      {0, "00", "DEMO.!00"},
      // All digits go into the name; the number keeps the first two.
      {123, "12", "DEMO.!123"},
      {-3, "0-", "DEMO.!0-3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BranchSectionNumber(c.target), c.number) << c.target;
    EXPECT_EQ(runfile::SectionFileNameFor("DEMO.!00", c.target), c.file) << c.target;
  }
  // The dot in the directory name must not be taken for the start of the extension.
  EXPECT_EQ(runfile::SectionFileNameFor("C:\\A.B\\DEMO.!00", 3), "C:\\A.B\\DEMO.!03");
  EXPECT_EQ(MenuFileNameFor("DEMO.!03", "00"), "DEMO.!00");
  // The whole extension is replaced, however many digits it has; a name without one, like "DEMO"
  // below, gets it added.
  EXPECT_EQ(MenuFileNameFor("DEMO.!123", "01"), "DEMO.!01");
  EXPECT_EQ(MenuFileNameFor("C:\\A.B\\DEMO.!03", "00"), "C:\\A.B\\DEMO.!00");
  EXPECT_EQ(MenuFileNameFor("DEMO", "00"), "DEMO.!00");
}

TEST(VerticalMenuRulesTest, ValidChoiceKeys) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // Codes 187..196 are F1..F10, scan codes 59..68 plus 128.
  for (int k = 0; k < 256; ++k) {
    const bool want =
        k == 27 || (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z') || (k >= 187 && k <= 196);
    EXPECT_EQ(IsValidChoiceKey(static_cast<uint8_t>(k)), want) << k;
  }
}

TEST(VerticalMenuRulesTest, ChoiceLettersGiveCharacterOneForKeysThatCannotBeTyped) {
  MenuBytes m;
  m.Entry(1, 'A').Entry(2, 13).Entry(3, 'b').Entry(4, 188).Entry(5, 27).Entry(6, 0).Entry(7, '*');
  // There is one character per row, so a letter's place in the string is its item number: 13, 0
  // and '*' leave \x01 as a filler instead of being skipped. The literal is split because 'b'
  // would be read as part of the hex escape.
  EXPECT_EQ(BuildChoiceLetters(m.b, 7), std::string("A\x01"
                                                    "b\xBC\x1B\x01\x01"));
  EXPECT_EQ(BuildChoiceLetters(m.b, 2), std::string("A\x01"));
  EXPECT_EQ(BuildChoiceLetters(m.b, 0), "");
  // Rows beyond the 23 entries add nothing.
  EXPECT_EQ(BuildChoiceLetters(m.b, 30).size(), 23u);
}

TEST(VerticalMenuRulesTest, ItemCountBoundedToEntriesAndScreen) {
  // Items lie strictly between the top and bottom rows, so 3 and 9 give 9 - 3 - 1 = 5. The count
  // is held to the 25 screen rows, then to 23 entries, and is at least 1: for 1 and 30, rows 2..25
  // would be 24 items, cut to 23.
  const struct {
    uint8_t top, bottom;
    int16_t want;
  } cases[] = {
      {3, 9, 5},                               // rows 4..8
      {0, 2, 1},    {3, 5, 1},   {1, 30, 23},  // more rows than entries
      {10, 40, 15},                            // the box runs off the screen: rows 11..25
      {5, 5, 1},                               // no item row: the bar keeps one row
      {9, 3, 1},    {24, 26, 1}, {30, 60, 1},  // wholly below the screen: one row, never seen
  };
  for (const auto& c : cases) EXPECT_EQ(MenuItemCount(c.top, c.bottom), c.want) << int(c.top) << ".." << int(c.bottom);
}

TEST(VerticalMenuRulesTest, StartItemAndBarAttribute) {
  // A start item of 0 or one above the item count falls back to item 1.
  EXPECT_EQ(StartMenuItem(0, 5), 1);
  EXPECT_EQ(StartMenuItem(3, 5), 3);
  EXPECT_EQ(StartMenuItem(5, 5), 5);
  EXPECT_EQ(StartMenuItem(6, 5), 1);
  EXPECT_EQ(StartMenuItem(255, 23), 1);
  // An attribute of 0 stands for a default, 15 or 7 depending on the flag; another value is used
  // as it is.
  EXPECT_EQ(MenuBarAttr(0, false), 15);
  EXPECT_EQ(MenuBarAttr(0, true), 7);
  EXPECT_EQ(MenuBarAttr(0x1E, true), 0x1E);
}

TEST(VerticalMenuRulesTest, UpAndDownWrap) {
  // The bar runs over rows 4..8. Scan code 72 is Up and 80 is Down; Left, Right and 0 leave the
  // row alone.
  const struct {
    int16_t row;
    uint8_t scan;
    int16_t want;
  } cases[] = {
      {4, 72, 8}, {5, 72, 4}, {8, 80, 4}, {7, 80, 8}, {6, 75, 6}, {6, 77, 6}, {6, 0, 6},
  };
  for (const auto& c : cases) EXPECT_EQ(MoveMenuBar(c.row, 4, 8, c.scan), c.want) << c.row << " " << int(c.scan);
  // With a single row, wrapping leads back to the same row.
  EXPECT_EQ(MoveMenuBar(4, 4, 4, 72), 4);
  EXPECT_EQ(MoveMenuBar(4, 4, 4, 80), 4);
}

TEST(KeyChoiceRulesTest, CodesAndHandOver) {
  // When ch is 0 the code is scan + 128, so F1 is 59 + 128 = 187. The hand-over clears ch for
  // codes above 128 but passes scan on as it came, which is why a typed 129 ends up as 0 and 0,
  // while 128 is still a character.
  const struct {
    uint8_t ch, scan;
    uint8_t code;
    uint8_t outCh, outScan;
  } cases[] = {
      {'y', 0, 'Y', 'Y', 0}, {'Y', 0, 'Y', 'Y', 0}, {13, 0, 13, 13, 0},  // Enter is an ordinary key
      {27, 0, 27, 27, 0},    {0, 59, 187, 0, 59},                        // F1
      {0, 60, 188, 0, 60},   {0, 72, 200, 0, 72},   {128, 0, 128, 128, 0},
      {129, 0, 129, 0, 0},  // a typed character above 128: extended, no scan code
      {0xBB, 0, 0xBB, 0, 0}, {255, 0, 255, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyChoiceCode(c.ch, c.scan), c.code) << int(c.ch) << "," << int(c.scan);
    const KeyChoicePair p = KeyChoiceHandOver(c.ch, c.scan);
    EXPECT_EQ(p.ch, c.outCh) << int(c.ch) << "," << int(c.scan);
    EXPECT_EQ(p.scan, c.outScan) << int(c.ch) << "," << int(c.scan);
  }
}

TEST(HorizontalMenuRulesTest, ItemsAreEntriesOneTo20WithARealKey) {
  MenuBytes m;
  EXPECT_EQ(BarItemCount(m.b), 0);
  m.Entry(1, 'A').Entry(2, ' ').Entry(3, 'C').Entry(20, 'T').Entry(21, 'U').Entry(23, 'W');
  // The blank in entry 2 and entries 21 and 23 are left out, so entries 1, 3 and 20 remain. The
  // count is therefore not the number of the last item.
  EXPECT_EQ(BarItemCount(m.b), 3);
}

TEST(HorizontalMenuRulesTest, LeftAndRightWithAndWithoutWrapping) {
  // Scan code 75 is Left and 77 is Right. Right from 22 with 4 items is past the end, so it goes
  // to 1 with wrapping and to 4 without; with no items the same step must not give 0.
  const struct {
    int16_t selected, count;
    bool wraps;
    uint8_t scan;
    int16_t want;
  } cases[] = {
      {1, 4, true, 75, 4},
      {1, 4, false, 75, 1},
      {4, 4, true, 77, 1},
      {4, 4, false, 77, 4},
      {2, 4, false, 75, 1},
      {2, 4, true, 77, 3},
      {3, 4, true, 72, 3},
      // No items: the highlight stays on item 1.
      {1, 0, true, 75, 1},
      {1, 0, true, 77, 1},
      {1, 0, false, 77, 1},
      {1, 0, false, 75, 1},
      // An entry beyond the items (taken by key) moves back into them.
      {22, 4, false, 77, 4},
      {22, 4, true, 77, 1},
      {22, 4, true, 75, 20},
      {20, 20, true, 77, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveBarItem(c.selected, c.count, c.wraps, c.scan), c.want)
        << c.selected << "/" << c.count << " wraps " << c.wraps << " scan " << int(c.scan);
}

TEST(HorizontalMenuRulesTest, PaddedCellsStayWithinTheMenuColumns) {
  // Each item has a pair of bytes, first column and width, at 2 * (item - 1); item 20 is thus at
  // 38 and 39. The last column is first + width - 1, so 10 and 5 end at 14.
  uint8_t places[runfile::kItemPlacesSize] = {};
  places[0] = 10;
  places[1] = 5;  // item 1: columns 10..14
  places[2] = 20;
  places[3] = 4;  // item 2: columns 20..23
  places[38] = 70;
  places[39] = 3;  // item 20
  const struct {
    int16_t item;
    uint8_t left, right;
    bool padded;
    int16_t first, last;
  } cases[] = {
      {1, 5, 60, false, 10, 14}, {1, 5, 60, true, 9, 15},
      {1, 10, 60, true, 10, 15},                            // starts at menuLeft: no left side cell
      {1, 9, 60, true, 9, 15},   {2, 5, 23, true, 19, 23},  // ends at menuRight: no right side cell
      {2, 5, 24, true, 19, 24},  {20, 1, 80, true, 69, 73},
  };
  for (const auto& c : cases) {
    const BarCells cells = BarCellsOf(places, c.item, c.left, c.right, c.padded);
    EXPECT_TRUE(cells.placed);
    EXPECT_EQ(cells.firstCol, c.first) << "item " << c.item;
    EXPECT_EQ(cells.lastCol, c.last) << "item " << c.item;
  }
  // These numbers have no pair in the table, so the result is marked as not placed. Entries 21 to
  // 23 can still be taken by key, which makes this case real.
  for (int16_t i : std::initializer_list<int16_t>{0, 21, 23, -1})
    EXPECT_FALSE(BarCellsOf(places, i, 1, 80, true).placed) << i;
}

TEST(EntryRulesTest, SpecialKeysOfTheStepCodes) {
  // Backspace and Enter are known by their characters 8 and 13, the arrows and Del by scan code
  // with a key of 0. That is why 24 with character 72, an 'H', is not Up. Esc fails here and
  // matches only in EntryKeyMatches, where its character equals the code 27.
  const struct {
    uint8_t code, key, scan;
    bool want;
  } cases[] = {
      {225, 8, 0, true},  {225, 0, 14, false}, {251, 13, 0, true},  {13, 0, 28, false}, {24, 0, 72, true},
      {25, 0, 80, true},  {26, 0, 77, true},   {27, 0, 75, true},   {127, 0, 83, true}, {24, 0, 80, false},
      {27, 27, 0, false}, {24, 72, 0, false},  {200, 0, 72, false}, {26, 0, 75, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesSpecialKey(c.code, c.key, c.scan), c.want)
        << int(c.code) << " " << int(c.key) << "," << int(c.scan);
}

TEST(EntryRulesTest, KeyMatchingWithAndWithoutCase) {
  // Ignoring case applies to letters only: '[' and '{' differ by 32 just as 'a' and 'A' do, yet
  // must not match. Code 200 is 72 + 128, the form key choices use for Up, and the Up key does not
  // answer it here.
  const struct {
    uint8_t code, key, scan;
    bool anyCase, want;
  } cases[] = {
      {'a', 'a', 0, false, true},
      {'a', 'A', 0, false, false},
      {'a', 'A', 0, true, true},
      {'A', 'a', 0, true, true},
      {'1', '!', 0, true, false},
      {'[', '{', 0, true, false},
      {27, 27, 0, false, true},  // the Esc key answers the Left step
      {27, 0, 75, false, true},
      {13, 13, 0, false, true},
      {251, 251, 0, false, true},
      {251, 13, 0, false, true},
      {225, 8, 0, false, true},
      {24, 24, 0, false, true},
      {200, 0, 72, false, false},
      {'x', 0, 45, true, false},
      // A printable code is answered only by its character.
      {'H', 0, 72, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EntryKeyMatches(c.code, c.key, c.scan, c.anyCase), c.want)
        << int(c.code) << " " << int(c.key) << "," << int(c.scan) << " any " << c.anyCase;
}

TEST(EntryRulesTest, StepCodesAndShownText) {
  for (int c = 0; c < 256; ++c) {
    const bool want = c == 13 || c == 251 || c == 24 || c == 25 || c == 26 || c == 27 || c == 127 || c == 225;
    EXPECT_EQ(IsEntryStepCode(static_cast<uint8_t>(c)), want) << c;
  }
  // Characters 32..126 are kept, so '~' and the closing blank stay while 127 and the line
  // characters drop out. The literals are split where a hex digit follows an escape.
  EXPECT_EQ(ShownEditText("\xC4\xC4"
                          "ab\xB3"
                          "c~\x7F "),
            "abc~ ");
  EXPECT_EQ(ShownEditText(""), "");
}

TEST(EntryRulesTest, TypingByEditMode) {
  // Overwriting keeps the length of the text, inserting cuts it back to the old length except when
  // it was empty, and appending lets it grow. The first 'E' key blanks the field even at position
  // -3, where the character itself is lost. Inserting at 9 counts as position 5, so 'x' pushes out
  // 'e'. Mode 0 appends like 'A'.
  const struct {
    uint8_t mode;
    const char* before;
    int16_t position;
    bool started;
    uint8_t ch;
    const char* after;
  } cases[] = {
      {'E', "HELLO", 1, false, 'x', "x    "},                                          // the first key blanks the field
      {'E', "x    ", 2, true, 'y', "xy   "},   {'E', "abcde", 6, true, 'z', "abcde"},  // beyond the end: not kept
      {'E', "abcde", 0, true, 'z', "abcde"},                                           // left of the field: not kept
      {'E', "abcde", -3, false, 'z', "     "}, {'I', "abcde", 1, false, 'x', "xabcd"},  // the last character falls off
      {'I', "abcde", 3, false, 'x', "abxcd"},  {'I', "abcde", 9, false, 'x', "abcdx"},  // past the end: at the end
      {'I', "abcde", 0, false, 'x', "xabcd"},  {'I', "abcde", 1, false, 200, "abcde"},  // only 32..126 go in
      {'I', "", 1, false, 'x', "x"},           {'A', "", 1, false, 'x', "x"},
      {'A', "ab", 1, false, 'x', "abx"},  // at the end wherever the cursor is
      {'A', "ab", 1, false, 200, "ab\xC8"},    {0, "q", -2, false, 'x', "qx"},
  };
  for (const auto& c : cases) {
    EditState e;
    e.text = c.before;
    e.position = c.position;
    e.overwriteStarted = c.started;
    TypeEditChar(e, c.mode, c.ch);
    EXPECT_EQ(e.text, c.after) << c.mode << " '" << c.before << "' @" << c.position;
    // After one 'E' key the flag must be set, or the next key would blank the field again.
    EXPECT_TRUE(e.overwriteStarted || c.mode != 'E');
  }
  EditState full;
  full.text = std::string(80, 'a');
  TypeEditChar(full, 'A', 'b');
  EXPECT_EQ(full.text, std::string(80, 'a'));  // beyond 80 characters: dropped
}

TEST(EntryRulesTest, DeleteClosesUpAndAddsABlank) {
  // The blank is added even if the position hits no character, so "abcde" at 6 grows to six
  // characters.
  const struct {
    const char* before;
    int16_t position;
    const char* after;
  } cases[] = {
      {"abcde", 1, "bcde "}, {"abcde", 5, "abcd "}, {"abcde", 6, "abcde "}, {"abc", 0, "abc "}, {"", 1, " "},
  };
  for (const auto& c : cases) {
    EditState e;
    e.text = c.before;
    e.position = c.position;
    DeleteEditChar(e);
    EXPECT_EQ(e.text, c.after) << c.before << " @" << c.position;
  }
  EditState full;
  full.text = std::string(80, 'a');
  // Position 90 removes nothing, and the added blank would be character 81, so the limit of 80 has
  // to drop it.
  full.position = 90;
  DeleteEditChar(full);
  EXPECT_EQ(full.text.size(), 80u);
}

}  // namespace
