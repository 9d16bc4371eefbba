// 'M' menus end to end: a loomer source played headless with a key script;
// the bar is read back from the screen at each key wait.
#include <gtest/gtest.h>

#include <string>

#include "play_fixture.h"

namespace {

constexpr uint8_t kBar = 0x4F;  // white on red

// Five items on rows 4..8 of a box from column 10 to 30. Item C plays a
// stretch of two frames, D quits, E exits; A and B show a frame each.
const std::string kMenuSource = R"(
[presentation]
name = "MENU"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
cursor = [1, 25]
screen = '''

         ┌───────────────────┐
         │ A  First          │
         │ B  Second         │
         │ C  Stretch        │
         │ B  Same key       │
         │ E  Exit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 3, 30, 9]
highlight = "white on red"
default = 3
choices = [
  { key = "A", go = "a" },
  { key = "B", go = "b" },
  { key = "C", go = "c1" },
  { key = "B", action = "quit" },
  { key = "E", action = "exit" },
]

[[section.frame]]
label = "a"
type = "A"
screen = "Frame A"
next = "stop"

[[section.frame]]
label = "b"
type = "A"
screen = "Frame B"
next = "stop"

[[section.frame]]
label = "c1"
type = "A"
screen = "Stretch one"

[[section.frame]]
label = "c2"
type = "A"
screen = "Stretch two"
next = "stop"
)";

class MenuPlayTest : public play::PlayTest {
 protected:
  // The screen at the n-th key wait (0-based).
  static const PlayerSnapshot& AtWait(const PlayerResult& r, size_t n) {
    const auto waits = r.Events("wait_key");
    EXPECT_LT(n, waits.size());
    const int64_t shot = waits.at(n).Num("snapshot");
    return r.snapshots.at(static_cast<size_t>(shot - 1));
  }
  // The item row (4..8) whose bar cells all carry attr; 0 when none does.
  static int BarRow(const PlayerSnapshot& s, uint8_t attr = kBar) {
    for (int row = 4; row <= 8; ++row) {
      bool all = true;
      for (int col = 11; col <= 29; ++col) all = all && AttrAt(s.cells, col, row) == attr;
      if (all) return row;
    }
    return 0;
  }
  // The bar row at every key wait that shows the menu, in order.
  static std::string Bars(const PlayerResult& r) {
    std::string out;
    for (size_t i = 0; i < r.Events("wait_key").size(); ++i) {
      const PlayerSnapshot& s = AtWait(r, i);
      if (RowText(s.cells, 3).find("First") == std::string::npos) continue;
      out += static_cast<char>('0' + BarRow(s));
    }
    return out;
  }
};

TEST_F(MenuPlayTest, BarStartsOnTheDefaultChoice) {
  Build(kMenuSource);
  const PlayerResult r = Play("e");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Bars(r), "6");
}

TEST_F(MenuPlayTest, InPageModeTheMenuWaitsWithTheBarOnItemOne) {
  std::string source = kMenuSource;
  source.replace(source.find("exit_key"), 0, "page_mode = true\n");
  Build(source);
  const PlayerResult r = Play("x");
  EXPECT_EQ(Bars(r), "4");
}

TEST_F(MenuPlayTest, UpAndDownWrapAndEnterTakesTheBarredItem) {
  Build(kMenuSource);
  const PlayerResult r = Play("Up Up Up Down Down Enter x e");
  // From item 3 up to 2 and 1, wrapping to 5; down wrapping to 1, then 2,
  // which Enter takes; the menu comes back with the bar on it.
  EXPECT_EQ(Bars(r), "6548455");
  // The menu shows itself again inside its handler: it is not read again.
  EXPECT_EQ(Road(r), (play::Road{"menu", "b"}));
}

TEST_F(MenuPlayTest, KeysTakeTheirItemAtOnce) {
  const struct {
    const char* keys;
    play::Road road;
  } cases[] = {
      {"a x e", {"menu", "a"}},
      {"A x e", {"menu", "a"}},
      // Two items keyed B: the upper one is taken.
      {"b x e", {"menu", "b"}},
      {"z q 1 e", {"menu"}},
  };
  for (const auto& c : cases) {
    Build(kMenuSource);
    const PlayerResult r = Play(c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.keys;
    EXPECT_EQ(Road(r), c.road) << c.keys;
    EXPECT_EQ(r.Count("bell"), 0) << c.keys;
  }
}

TEST_F(MenuPlayTest, StretchReturnsWithTheBarOnTheItemTaken) {
  Build(kMenuSource);
  const PlayerResult r = Play("c x x Down e");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"menu", "c1", "c2"}));
  EXPECT_EQ(Bars(r), "667");
  // The stretch's frames are drawn over the menu screen, bar included.
  EXPECT_EQ(RowText(AtWait(r, 1).cells, 1), "Stretch one");
}

// Items keyed Esc, Enter (no valid key) and F1.
const std::string kOddKeysSource = R"(
[presentation]
name = "ODD"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
next = "stop"
screen = '''

         ┌───────────────────┐
         │ F1  Help          │
         │ Esc Back          │
         │ #   Odd           │
         │ Q   Quit          │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 3, 30, 8]
choices = [
  { key = 187, go = "help" },    # F1 as stored: by name the builder refuses it here
  { key = "Esc", go = "back" },
  { key = 13, go = "odd" },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "help"
type = "A"
screen = "Help"
next = "stop"

[[section.frame]]
label = "back"
type = "A"
screen = "Back"
next = "stop"

[[section.frame]]
label = "odd"
type = "A"
screen = "Odd"
next = "stop"
)";

TEST_F(MenuPlayTest, EscCtrlAAndFunctionKeysAsItemKeys) {
  const struct {
    const char* keys;
    play::Road road;
  } cases[] = {
      {"Esc x q", {"menu", "back"}},    // before any Esc rule
      {"Ctrl-A x q", {"menu", "odd"}},  // the first item without a valid key
      {"Enter x q", {"menu", "help"}},  // Enter takes the bar (item 1), not item 3
      {"F1 q", {"menu"}},               // F1 is no key of an 'M' item
  };
  for (const auto& c : cases) {
    Build(kOddKeysSource);
    const PlayerResult r = Play(c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.keys;
    EXPECT_EQ(Road(r), c.road) << c.keys;
  }
}

TEST_F(MenuPlayTest, MonochromeBarIs78) {
  std::string source = kMenuSource;
  const std::string highlight = "highlight = \"white on red\"\n";
  source.erase(source.find(highlight), highlight.size());
  Build(source);
  const PlayerResult r = Play("Down e", {}, {"--mono"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(BarRow(AtWait(r, 0), 0x78), 6);
  EXPECT_EQ(BarRow(AtWait(r, 1), 0x78), 7);
}

TEST_F(MenuPlayTest, EscAsTheExitKeyEndsThePresentationFromTheMenu) {
  std::string source = kMenuSource;
  const std::string exitKey = "exit_key = \"F10\"\n";
  source.erase(source.find(exitKey), exitKey.size());
  Build(source);
  const PlayerResult r = Play("Esc a");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.Count("key"), 1);
  EXPECT_EQ(Road(r), (play::Road{"menu"}));
}

}  // namespace
