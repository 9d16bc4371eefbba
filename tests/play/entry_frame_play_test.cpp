// Entry frames end to end: the viewer types the script into the field in
// the three edit modes, with the step keys, and a bell for each wrong key.
#include <gtest/gtest.h>

#include <string>

#include "play_fixture.h"

namespace {

// An entry frame over the field "HELLO" at columns 7..11 of row 5, white
// on blue, followed by a frame that shows play went on.
std::string EntrySource(const std::string& fields, const std::string& fieldText = "HELLO") {
  return R"(
[presentation]
name = "ENTRY"

[[section]]
[[section.frame]]
label = "entry"
type = "E"
cursor = [7, 5]
attr = "white on blue"
)" + fields +
         R"(
screen = '''
Type it



Name: )" +
         fieldText + R"(
'''

[[section.frame]]
label = "after"
type = "A"
screen = "After"
)";
}

class EntryPlayTest : public play::PlayTest {
 protected:
  static const PlayerSnapshot& AtWait(const PlayerResult& r, size_t n) {
    const auto waits = r.Events("wait_key");
    EXPECT_LT(n, waits.size());
    return r.snapshots.at(static_cast<size_t>(waits.at(n).Num("snapshot") - 1));
  }
  // The field's cells (columns 7 to 12 of row 5) at the last wait of the
  // entry frame, the one before its last key.
  static std::string FieldAtEnd(const PlayerResult& r) {
    std::string last;
    for (size_t i = 0; i < r.Events("wait_key").size(); ++i)
      if (RowText(AtWait(r, i).cells, 1) == "Type it") last = TextAt(AtWait(r, i).cells, 7, 5, 6);
    return last;
  }
};

TEST_F(EntryPlayTest, OverwriteWithStepsAndAnEarlyDoneStep) {
  Build(EntrySource("field_length = 5\nedit_mode = \"overwrite\"\ntext = \"ab{Right}c{Done}xyz\""));
  const PlayerResult r = Play("a b Right c Enter x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"entry", "after"}));
  // The first key blanked the field; the steps after Done were never asked.
  EXPECT_EQ(TextAt(AtWait(r, 1).cells, 7, 5, 6), "a     ");
  EXPECT_EQ(FieldAtEnd(r), "ab c  ");
  EXPECT_EQ(r.Count("key"), 6);
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(EntryPlayTest, InsertShiftsTheFieldRight) {
  Build(EntrySource("field_length = 5\nedit_mode = \"insert\"\ntext = \"x{Right}{Right}y{Enter}\""));
  const PlayerResult r = Play("x Right Right y Enter x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FieldAtEnd(r), "xHEyL ");
}

TEST_F(EntryPlayTest, AppendAddsAtTheEndAndTheEscKeyAnswersTheLeftStep) {
  // Esc is the exit key here (the default), yet it answers the Left step.
  Build(EntrySource("edit_mode = \"append\"\ntext = \"ab{Left}c{Enter}\""));
  const PlayerResult r = Play("a b Esc c Enter x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"entry", "after"}));
  EXPECT_EQ(FieldAtEnd(r), "abcLO ");
}

TEST_F(EntryPlayTest, WrongKeysRingAndCaseMatters) {
  Build(EntrySource("edit_mode = \"append\"\ntext = \"dir\""));
  const PlayerResult r = Play("D d I i x r x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.Count("bell"), 3);
  EXPECT_EQ(FieldAtEnd(r), "diLLO ");
  EXPECT_EQ(Road(r), (play::Road{"entry", "after"}));
}

TEST_F(EntryPlayTest, AnyCaseShowsTheScriptsLetters) {
  Build(EntrySource("edit_mode = \"append\"\nany_case = true\ntext = \"dir{Enter}\""));
  const PlayerResult r = Play("D I r Enter x");
  EXPECT_EQ(r.Count("bell"), 0);
  EXPECT_EQ(FieldAtEnd(r), "dirLO ");
}

TEST_F(EntryPlayTest, DelAndBackspaceCloseUpAndDropLineDrawingCharacters) {
  Build(EntrySource("field_length = 5\nedit_mode = \"overwrite\"\ntext = \"{Del}{Right}{Right}{Backspace}{Enter}\"",
                    "─AB│C"));
  const PlayerResult r = Play("Del Right Right Backspace Enter x");
  EXPECT_EQ(r.exitCode, 0);
  // Del takes the first cell's character and the redraw leaves the line
  // characters out: "AB│C " shows as "ABC "; Backspace then takes the B.
  EXPECT_EQ(TextAt(AtWait(r, 1).cells, 7, 5, 6), "ABC C ");
  EXPECT_EQ(FieldAtEnd(r), "AC  C ");
}

TEST_F(EntryPlayTest, ForegroundColourModeKeepsTheBackground) {
  Build(EntrySource("edit_mode = \"append\"\ntext_fg = \"yellow\"\ntext = \"ok\""));
  const PlayerResult r = Play("o k x");
  EXPECT_EQ(r.exitCode, 0);
  const PlayerSnapshot& s = AtWait(r, 1);
  EXPECT_EQ(CharAt(s.cells, 7, 5), 'o');
  EXPECT_EQ(AttrAt(s.cells, 7, 5), 0x1E);  // yellow on the field's blue
  EXPECT_EQ(AttrAt(s.cells, 8, 5), 0x1F);  // not yet typed
}

TEST_F(EntryPlayTest, UpAndDownStepsMoveTheFieldRow) {
  Build(EntrySource("edit_mode = \"append\"\ntext = \"{Up}a{Down}{Down}b\""));
  const PlayerResult r = Play("Up a Down Down b x");
  EXPECT_EQ(r.exitCode, 0);
  const PlayerSnapshot& s = AtWait(r, 4);
  // The append text is drawn on the row the cursor is on.
  EXPECT_EQ(CharAt(s.cells, 7, 4), 'a');
  EXPECT_EQ(RowText(s.cells, 5), "Name: HELLO");
}

}  // namespace
