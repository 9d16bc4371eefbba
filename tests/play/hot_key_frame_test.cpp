// Which frame a hot key sees as the one on screen. Only reading a frame
// changes it: after a menu's choice it is the last frame the choice read
// (a hot key aimed there does nothing, one aimed at the menu jumps to it),
// while a subprogram puts back the frame it was called from.
#include <string>

#include "play/play_fixture.h"

namespace play {
namespace {

class HotKeyFramePlay : public PlayTest {};

// The menu frame of each kind, with choices A (a stretch of this file),
// B (section file 01) and Q (quit); it is itself the target of hot key F3.
std::string MenuFrame(char kind) {
  const std::string choices = R"(
choices = [
  { key = "A", go = "a" },
  { key = "B", section = 1 },
  { key = "Q", action = "quit" },
]
)";
  std::string frame = R"(
[[section.frame]]
label = "menu"
hotkey = "F3"
)";
  if (kind == 'M') {
    frame += R"(type = "M"
screen = '''
Menu
         ┌───────────────────┐
         │ A  A stretch      │
         │ B  A branch       │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 6]
)";
  } else if (kind == 'K') {
    frame += R"(type = "K"
screen = "Menu: A stretch, B branch, Q quit"
[section.frame.menu]
stay = true
)";
  } else {
    frame += R"(type = "H"
screen = '''
Menu
Stretch  Branch  Quit
'''
[section.frame.menu]
row = 2
span = [1, 22]
items = [[1, 7], [10, 6], [18, 4]]
highlight = "black on light grey"
)";
  }
  return frame + choices;
}

std::string Source(char kind) {
  return R"(
[presentation]
name = "HOTPOS"
exit_key = "F10"

[[section]])" +
         MenuFrame(kind) + R"(
[[section.frame]]
label = "a"
type = "A"
hotkey = "F2"
screen = "Stretch"
next = "stop"

[[section.frame]]
label = "sub"
type = "A"
hotkey = "F4"
hotkey_action = "subprogram"
screen = "Subprogram"
next = "stop"

[[section]]
number = 1
[[section.frame]]
label = "b1"
type = "A"
screen = "Branch, first"
[[section.frame]]
label = "b2"
type = "A"
screen = "Branch, last"
next = "stop"
)";
}

TEST_F(HotKeyFramePlay, AfterAChoiceTheHotKeysSeeTheChoicesLastFrame) {
  struct Case {
    const char* what;
    const char* keys;
    play::Road road;
  };
  const Case cases[] = {
      // Back from the stretch, F2 aims at its last frame: taken, nothing
      // happens. F3 aims at the menu, which is not that frame: a jump.
      {"stretch", "a x F2 F3 q", {"menu", "a", "menu"}},
      // The branch read b1 and b2 of file 01: F3 jumps to the menu.
      {"branch", "b x x F3 q", {"menu", "b1@01", "b2@01", "menu"}},
      // A subprogram puts the calling frame back: F3 aims at the menu and
      // does nothing, F2 jumps to the stretch's frame, whose end ends the
      // presentation.
      {"subprogram", "F4 x F3 F2 x", {"menu", "sub", "a"}},
  };
  for (char kind : {'M', 'K', 'H'}) {
    for (const Case& c : cases) {
      Build(Source(kind));
      const PlayerResult r = Play(c.keys);
      const std::string where = std::string(1, kind) + " menu, " + c.what;
      EXPECT_EQ(r.exitCode, 0) << where << ": " << r.stderrText;
      EXPECT_EQ(Road(r), c.road) << where;
      EXPECT_EQ(r.Count("box"), 0) << where;
    }
  }
}

}  // namespace
}  // namespace play
