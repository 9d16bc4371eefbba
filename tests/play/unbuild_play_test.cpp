// A presentation taken apart and built again plays the same on every road
// through it: a frame stored as changes keeps landing on the screen play
// left, such as a menu with its highlight bar.
#include "loomer/commands/unbuild.h"
#include "loomer/runtime/runtime_set.h"
#include "play_fixture.h"

namespace {

// TOML drops the newline right after the opening quotes, so the blank line is row 1 and the box's
// top border falls on row 2, as the menu's box says. Choice B reaches "other" straight from the
// menu, without playing "note", the frame before it.
const char* kMenuAndNote = R"(
[presentation]
name = "ROADS"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
attr = "white on blue"
screen = '''

         +-------------------+
         | A  A note         |
         | B  Another note   |
         | Q  Quit           |
         +-------------------+
'''
[section.frame.menu]
box = [10, 2, 30, 6]
highlight = "black on cyan"
choices = [
  { key = "A", go = "note" },
  { key = "B", go = "other" },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "note"
type = "A"
base = "menu"                      # lands on the menu as play left it
put = [ { at = [40, 10], text = "A note over the menu", attr = "yellow on blue" } ]
next = "stop"

[[section.frame]]
label = "other"
type = "A"
base = "previous"
form = "rows"
region = [40, 12, 60, 12]
put = [ { at = [40, 12], text = "Another note", attr = "white on red" } ]
next = "stop"
)";

class UnbuildPlay : public play::PlayTest {};

// The first build stays in built_, so Play without arguments runs ROADS; the rebuilt copy is
// played by naming it.
TEST_F(UnbuildPlay, EveryRoadShowsTheSameScreensAfterARoundTrip) {
  Build(kMenuAndNote);
  loomer::RuntimeSet set;
  std::string error;
  ASSERT_TRUE(loomer::LoadRuntimeSet(dir_.File("ROADS"), set, error)) << error;
  std::vector<std::string> warnings;
  const std::string source = loomer::UnbuildSource(set, warnings);
  // The message is evaluated only on failure, when there is a first warning to show.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  // The separate name lets both builds share one directory.
  loomer::BuildResult again = loomer::BuildToDirectory(source, dir_.Path(), "AGAIN");
  ASSERT_TRUE(again.ok()) << again.ErrorText() << source;
  for (const char* keys : {"A x Q", "Down Enter x Q", "B x A x Down Down Enter", "Down B x Up Enter x Q"}) {
    const PlayerResult first = Play(keys);
    const PlayerResult second = Play(keys, {"AGAIN", "L"});
    EXPECT_EQ(first.exitCode, 0) << keys;
    // The loops below index both runs by the first one's count.
    ASSERT_EQ(first.snapshots.size(), second.snapshots.size()) << keys;
    ASSERT_GT(first.snapshots.size(), 2u) << keys;
    for (size_t i = 0; i < first.snapshots.size(); ++i)
      EXPECT_EQ(first.snapshots[i].text, second.snapshots[i].text) << keys << ", snapshot " << i + 1;
    // Equal text can still hide a highlight bar on another line, so the cells are compared too.
    for (size_t i = 0; i < first.snapshots.size(); ++i)
      EXPECT_TRUE(first.snapshots[i].cells == second.snapshots[i].cells) << keys << ", colours of snapshot " << i + 1;
  }
  // The note shows the bar: the menu's highlight is under it.
  const PlayerResult r = Play("A x Q");
  // One snapshot must show both the note and the bar. Offset (2 * 80 + 10) * 2 + 1 = 341 is the
  // attribute byte of row 3, column 11, just inside the box's left border on the line of choice A;
  // 0x30 is black on cyan.
  bool barUnderNote = false;
  for (const PlayerSnapshot& s : r.snapshots)
    barUnderNote = barUnderNote ||
                   (s.text.find("A note over the menu") != std::string::npos && s.cells[(2 * 80 + 10) * 2 + 1] == 0x30);
  EXPECT_TRUE(barUnderNote);
}

}  // namespace
