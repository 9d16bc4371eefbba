// Entry frames called directly: the three edit modes, the step codes, case
// matching, redraws and colours.
#include <gtest/gtest.h>

#include "frames/entry.h"
#include "menu_fixture.h"

namespace fr = runfile::fr;

namespace {

// Runs the entry frame handler on typed keys and checks the field on the screen, the cursor, the
// number of keys read and the outcome. The calls go in a fixed order: Boot clears the frame record
// and repaints the display, then Field fills the record and draws the text, then Run hands control
// to the handler. A test that needs another record byte sets it between Field and Run, because
// Boot would wipe it. The keys given to Boot are what is typed, and the script in st.FrameText is
// what the frame waits for.
class EntryFrameTest : public HandlerFixture {
 protected:
  // A field at (10, 5) showing "HELLO" in white on blue.
  void Field(uint8_t mode, uint8_t length, const std::string& script) {
    frame[fr::frameType] = 'E';
    frame[fr::cursorCol] = 10;
    frame[fr::cursorRow] = 5;
    frame[fr::fieldLength] = length;
    frame[fr::editMode] = mode;
    st.FrameText = script;
    const char* hello = "HELLO";
    for (int i = 0; i < 5; ++i) {
      // A cell is two bytes, the character and then its colour; 0x1F is foreground 15 on
      // background 1.
      Machine().video.VideoMemory()[CellAt(10 + i, 5)] = static_cast<uint8_t>(hello[i]);
      Machine().video.VideoMemory()[CellAt(10 + i, 5) + 1] = 0x1F;
    }
    Machine().video.SetCursorPos(10, 5);
  }
  // Columns and rows count from 1, so (10, 5) is byte (4 * 80 + 9) * 2 = 658.
  static int CellAt(int col, int row) { return ((row - 1) * 80 + col - 1) * 2; }
  // Eight cells are the five of the field and three '.' of the background, so a write past the
  // field shows up.
  std::string FieldText(int count = 8) { return TextAt(VideoNow(Machine().video), 10, 5, count); }
};

TEST_F(EntryFrameTest, EmptyScriptEndsWithoutReadingAKey) {
  Boot("");
  Field('E', 5, "");
  // 0 means the handler returned by itself; a wait for a key would have used up the empty key
  // script.
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(Count("key"), 0);
}

TEST_F(EntryFrameTest, OverwriteBlanksTheFieldAtTheFirstKey) {
  Boot("a b");
  Field('E', 5, "ab");
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(TextAt(AtWait(2), 10, 5, 8), "a    ...");
  EXPECT_EQ(FieldText(), "ab   ...");
  EXPECT_EQ(Machine().video.CursorCol(), 12);
}

TEST_F(EntryFrameTest, OverwriteBeyondTheFieldIsAcceptedButNotShown) {
  Boot("\"abcdef\"");
  Field('E', 5, "abcdef");
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(FieldText(), "abcde...");
  EXPECT_EQ(Count("bell"), 0);
}

TEST_F(EntryFrameTest, InsertShiftsTheFieldAndLosesItsLastCharacter) {
  Boot("x Right Right y");
  Field('I', 5, std::string("x") + "\x1A\x1A" + "y");
  EXPECT_EQ(Run(RunEntryFrame), 0);
  // 'x' gives "xHELL" with the cursor on position 2, two Right steps lead to position 4, and 'y'
  // pushes "LL" on, of which one 'L' still fits.
  EXPECT_EQ(FieldText(), "xHEyL...");
}

TEST_F(EntryFrameTest, AppendStartsEmptyAndAddsAtTheEndAfterLeftSteps) {
  Boot("a b Left Left c");
  // "c" stands in its own literal because it is a hex digit and would be read as part of \x1B.
  Field('A', 5, std::string("ab") + "\x1B\x1B" + "c");
  EXPECT_EQ(Run(RunEntryFrame), 0);
  // The text is only "abc", so the redraw covers three cells and the old "LO" stays on the screen.
  EXPECT_EQ(FieldText(), "abcLO...");
}

TEST_F(EntryFrameTest, WrongKeysRingOnceEachAndTheCursorStays) {
  // Without matchAnyCase the capital 'A' is as wrong as 'b'; only the third key answers the
  // script.
  Boot("A b a");
  Field('A', 0, "a");
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(Count("key"), 3);
  // Whatever the key handler does with a wrong key, the cursor is back in
  // the field before the next key.
  for (const auto& shot : Host().Snapshots()) EXPECT_EQ(shot.cursor.col, 10);
}

TEST_F(EntryFrameTest, AnyCaseShowsTheScriptsLetter) {
  Boot("A");
  Field('A', 0, "a");
  frame[fr::matchAnyCase] = 1;
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(Count("key"), 1);
  EXPECT_EQ(CharAt(VideoNow(Machine().video), 10, 5), 'a');
}

TEST_F(EntryFrameTest, EscKeyAnswersTheLeftStep) {
  // Neither the Esc rules nor Esc as the exit key see it.
  for (uint8_t exitKey : std::initializer_list<uint8_t>{0, 27}) {
    Boot("x Esc y");
    Field('E', 5, std::string("x") + "\x1B" + "y");
    st.EscLeaves = true;
    st.EscReturns = true;
    cx.escBackTarget = 10;
    st.ExitKeyChar = exitKey;
    EXPECT_EQ(Run(RunEntryFrame), 0) << int(exitKey);
    // The Left step goes back from position 2 to 1, where 'y' replaces 'x'.
    EXPECT_EQ(FieldText(), "y    ...") << int(exitKey);
    // The same EscReturns and escBackTarget give kBackToMenu when the script waits for a letter
    // instead of the Left step.
    EXPECT_EQ(outcome, Outcome::kGoOn) << int(exitKey);
    EXPECT_EQ(Count("key"), 3) << int(exitKey);
  }
}

TEST_F(EntryFrameTest, KeysThatEndLevelsEndTheEntryAtOnce) {
  const struct {
    const char* keys;
    Outcome want;
  } cases[] = {{"x q a b", Outcome::kStopAll}, {"x Esc a b", Outcome::kBackToMenu}};
  for (const auto& c : cases) {
    Boot(c.keys);
    Field('A', 0, "ab");
    // The key typed is a small 'q', and it still counts as this exit key.
    st.ExitKeyChar = 'Q';
    st.EscReturns = true;
    cx.escBackTarget = 10;
    EXPECT_EQ(Run(RunEntryFrame), 0) << c.keys;
    EXPECT_EQ(outcome, c.want) << c.keys;
    EXPECT_EQ(Count("key"), 2) << c.keys;  // neither 'a' nor 'b' was read
  }
}

TEST_F(EntryFrameTest, EnterStepEndsTheEntryEarly) {
  for (const char* keys : {"a Enter", "a chr:251"}) {
    Boot(keys);
    // The code 251 is answered by Enter or by the character 251 itself, and "bc" is then never
    // waited for.
    Field('A', 0, std::string("a") + "\xFB" + "bc");
    EXPECT_EQ(Run(RunEntryFrame), 0) << keys;
    EXPECT_EQ(Count("key"), 2) << keys;
  }
}

TEST_F(EntryFrameTest, StepCodesAnsweredByTheirKeys) {
  // No row types a character, so mode 'E' does not blank "HELLO". Backspace removes the character
  // left of the cursor: from column 12 it goes to 11 and takes out 'E', which gives "HLLO ".
  const struct {
    const char* keys;
    std::string script;
    const char* field;
    int col, row;
  } cases[] = {
      {"Up", "\x18", "HELLO...", 10, 4},
      {"Down Down", "\x19\x19", "HELLO...", 10, 7},
      {"Right Right", "\x1A\x1A", "HELLO...", 12, 5},
      {"chr:26", "\x1A", "HELLO...", 11, 5},
      {"Right Del", "\x1A\x7F", "HLLO ...", 11, 5},
      {"Right Right Backspace", "\x1A\x1A\xE1", "HLLO ...", 11, 5},
      {"Backspace", "\xE1", "HELLO...", 10, 5},  // at the first cell: nothing
      {"Del", "\x7F", "ELLO ...", 10, 5},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    Field('E', 5, c.script);
    EXPECT_EQ(Run(RunEntryFrame), 0) << c.keys;
    EXPECT_EQ(FieldText(), c.field) << c.keys;
    EXPECT_EQ(Machine().video.CursorCol(), c.col) << c.keys;
    EXPECT_EQ(Machine().video.CursorRow(), c.row) << c.keys;
  }
}

TEST_F(EntryFrameTest, RightStepInColumn80StaysPut) {
  Boot("Right a");
  Field('A', 0, std::string("\x1A") + "a");
  // Field has put both the record and the real cursor on column 10, so both are moved.
  frame[fr::cursorCol] = 80;
  Machine().video.SetCursorPos(80, 5);
  EXPECT_EQ(Run(RunEntryFrame), 0);
  EXPECT_EQ(CharAt(VideoNow(Machine().video), 80, 5), 'a');
  EXPECT_EQ(Machine().video.CursorCol(), 80);
}

TEST_F(EntryFrameTest, LineDrawingCharactersDropOutOnRedraw) {
  Boot("Right Del");
  Field('E', 5, "\x1A\x7F");
  Machine().video.VideoMemory()[CellAt(11, 5)] = 0xC4;
  Machine().video.VideoMemory()[CellAt(13, 5)] = 0xB3;
  // Field "H─L│O": Del at position 2 removes '─'; the redraw leaves '│' out.
  EXPECT_EQ(Run(RunEntryFrame), 0);
  // Del leaves "HL│O " and the redraw writes "HLO " to columns 10..13; column 14 is not rewritten
  // and keeps its old 'O'.
  EXPECT_EQ(FieldText(6), "HLO O.");
}

TEST_F(EntryFrameTest, ColourModes) {
  const struct {
    // 'F' takes only the foreground from typeAttr, 'C' takes the whole byte, and with 'X' the
    // cells keep their 0x1F.
    uint8_t mode, typeAttr, want;
  } cases[] = {
      {'F', 14, 0x1E},  // yellow on the blue that was there
      {'C', 0x4E, 0x4E},
      {'X', 0x4E, 0x1F},
  };
  for (const auto& c : cases) {
    Boot("a b");
    Field('E', 5, "ab");
    frame[fr::typeColourMode] = c.mode;
    frame[fr::typeAttr] = c.typeAttr;
    EXPECT_EQ(Run(RunEntryFrame), 0);
    for (int col = 10; col <= 14; ++col) EXPECT_EQ(AttrAt(VideoNow(Machine().video), col, 5), c.want) << c.mode << col;
    // Cells beyond the shown text are not touched.
    EXPECT_EQ(AttrAt(VideoNow(Machine().video), 15, 5), 0x17) << c.mode;
  }
}

TEST_F(EntryFrameTest, FrameScreenIsNotChanged) {
  Boot("a");
  Field('E', 5, "a");
  const ScreenImage before = cx.FrameScreen;
  Run(RunEntryFrame);
  EXPECT_TRUE(ScreensEqual(before.bytes, cx.FrameScreen.bytes));
}

}  // namespace
