// 'K' key-choice frames and 'H' bar menus end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_fixture.h"

namespace {

const PlayerSnapshot& AtWait(const PlayerResult& r, size_t n) {
  const auto waits = r.Events("wait_key");
  EXPECT_LT(n, waits.size());
  return r.snapshots.at(static_cast<size_t>(waits.at(n).Num("snapshot") - 1));
}

std::vector<std::string> Titles(const PlayerResult& r) {
  std::vector<std::string> out;
  for (size_t i = 0; i < r.Events("wait_key").size(); ++i) out.push_back(RowText(AtWait(r, i).cells, 1));
  return out;
}

std::string KeySource(bool stay) {
  return std::string(R"(
[presentation]
name = "KEYS"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "keys"
type = "K"
next = "stop"
screen = "Y yes, F1 help, H yes too, Q quit"
[section.frame.menu]
stay = )") +
         (stay ? "true" : "false") + R"(
choices = [
  { key = "Y", go = "yes" },
  { key = "F1", go = "help" },
  { key = "H", go = "yes" },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "yes"
type = "A"
screen = "Yes"
next = "stop"

[[section.frame]]
label = "help"
type = "A"
screen = "Help"
next = "stop"

[[section.frame]]
label = "jumped"
type = "A"
hotkey = "H"
screen = "Jumped"
next = "stop"
)";
}

class KeyChoicePlayTest : public play::PlayTest {};

TEST_F(KeyChoicePlayTest, StayFlagZeroEndsAfterOneChoice) {
  Build(KeySource(false));
  const PlayerResult r = Play("y x y");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"keys", "yes"}));
  EXPECT_EQ(r.Count("key"), 2);
}

TEST_F(KeyChoicePlayTest, StayFlagOneComesBackAfterEachChoice) {
  Build(KeySource(true));
  const PlayerResult r = Play("y x F1 x Enter h x q");
  EXPECT_EQ(r.exitCode, 0);
  // F1 takes the entry stored as 187; Enter belongs to no entry and takes
  // nothing, silently; H is an entry's key and a hot key: the entry wins.
  EXPECT_EQ(Road(r), (play::Road{"keys", "yes", "help", "yes"}));
  const std::string k = "Y yes, F1 help, H yes too, Q quit";
  EXPECT_EQ(Titles(r), (std::vector<std::string>{k, "Yes", k, "Help", k, k, "Yes", k}));
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(KeyChoicePlayTest, EscDoesNothingAtTheOutermostLevel) {
  Build(KeySource(true));
  const PlayerResult r = Play("Esc q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.Count("key"), 2);
  EXPECT_EQ(Road(r), (play::Road{"keys"}));
}

std::string BarSource(bool wrap) {
  return std::string(R"(
[presentation]
name = "BAR"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "bar"
type = "H"
next = "stop"
attr = "white on blue"
screen = '''
Bar menu
File  Edit  View  Help
'''
[section.frame.menu]
row = 2
span = [1, 22]
items = [[1, 4], [7, 4], [13, 4], [19, 4]]
padded = true
wrap = )") +
         (wrap ? "true" : "false") + R"(
highlight = "black on light grey"
choices = [
  { key = "F", go = "file" },
  { key = "E", go = "file" },
  { key = "V", action = "quit" },
  { key = "F2", go = "help" },
]

[[section.frame]]
label = "file"
type = "A"
screen = "File"
next = "stop"

[[section.frame]]
label = "help"
type = "A"
screen = "Help"
next = "stop"
)";
}

class BarMenuPlayTest : public play::PlayTest {
 protected:
  // Row 2's lit columns 1..24 as '#'.
  static std::string Lit(const PlayerSnapshot& s) {
    std::string out;
    for (int col = 1; col <= 24; ++col) out += AttrAt(s.cells, col, 2) == 0x70 ? '#' : '.';
    return out;
  }
  // Columns first..last of 1..24 lit, and a line end.
  static std::string Span(int first, int last) {
    std::string out(24, '.');
    for (int col = first; col <= last; ++col) out[col - 1] = '#';
    return out + "\n";
  }
  static std::string Lits(const PlayerResult& r) {
    std::string out;
    for (size_t i = 0; i < r.Events("wait_key").size(); ++i) {
      if (RowText(AtWait(r, i).cells, 1) != "Bar menu") continue;
      out += Lit(AtWait(r, i)) + "\n";
    }
    return out;
  }
};

TEST_F(BarMenuPlayTest, PaddedHighlightKeepsToTheSpanAndWraps) {
  Build(BarSource(true));
  const PlayerResult r = Play("Left Left Right Right v");
  EXPECT_EQ(r.exitCode, 0);
  // Item 1 starts at the span's left: no left cell; item 4 (columns 19..22)
  // ends at the span's right: no right cell.
  EXPECT_EQ(Lits(r), Span(1, 5) + Span(18, 22) + Span(12, 17) + Span(18, 22) + Span(1, 5));
}

TEST_F(BarMenuPlayTest, WithoutWrappingTheHighlightStopsAtTheEnds) {
  Build(BarSource(false));
  const PlayerResult r = Play("Left Right Right Right Right Enter x v");
  EXPECT_EQ(r.exitCode, 0);
  // The last one: back after the choice, on item 4.
  EXPECT_EQ(Lits(r), Span(1, 5) + Span(1, 5) + Span(6, 11) + Span(12, 17) + Span(18, 22) + Span(18, 22) + Span(18, 22));
  EXPECT_EQ(Road(r), (play::Road{"bar", "help"}));
}

TEST_F(BarMenuPlayTest, TypedKeysAndF2TakeTheirItemAtOnce) {
  const struct {
    const char* keys;
    play::Road road;
  } cases[] = {
      {"e x v", {"bar", "file"}}, {"F2 x v", {"bar", "help"}}, {"Enter x v", {"bar", "file"}}, {"z Up v", {"bar"}},
      {"Esc", {"bar"}},  // Esc leaves (the presentation's default)
  };
  for (const auto& c : cases) {
    Build(BarSource(false));
    const PlayerResult r = Play(c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.keys;
    EXPECT_EQ(Road(r), c.road) << c.keys;
    EXPECT_EQ(r.Count("bell"), 0) << c.keys;
  }
}

TEST_F(BarMenuPlayTest, ANestedBarMenuLeavesTheOuterOnesItemPlacesAlone) {
  // The inner bar menu has its items elsewhere and no side cells; it is
  // reached by a choice and by a subprogram hot key. Back in the outer
  // menu, the highlight moves over the outer menu's own items.
  std::string source = BarSource(false);
  source.replace(source.find("{ key = \"F\", go = \"file\" }"), 26, "{ key = \"F\", go = \"inner\" }");
  source += R"(
[[section.frame]]
label = "inner"
type = "H"
hotkey = "F3"
hotkey_action = "subprogram"
next = "stop"
screen = '''
Inner
                                   One  Two
'''
[section.frame.menu]
row = 2
span = [30, 50]
items = [[36, 3], [41, 3]]
highlight = "black on light grey"
choices = [ { key = "O", action = "quit" }, { key = "T", action = "quit" } ]
)";
  for (const char* keys : {"f o Right v", "F3 o Right v"}) {
    Build(source);
    const PlayerResult r = Play(keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    EXPECT_EQ(Road(r), (play::Road{"bar", "inner"})) << keys;
    EXPECT_EQ(Lits(r), Span(1, 5) + Span(1, 5) + Span(6, 11)) << keys;
  }
}

TEST_F(BarMenuPlayTest, KeysOfferedToTheKeyHandlerFirstRunTheirSubprogramAndThenTakeTheirItem) {
  // F2 is entry 4's key and a subprogram hot key; Enter is only a hot key.
  const struct {
    const char* hotKey;
    const char* keys;
    play::Road road;
  } cases[] = {
      {"F2", "F2 x x v", {"bar", "sub", "help"}},
      {"Enter", "Right Enter x x v", {"bar", "sub", "file"}},
  };
  for (const auto& c : cases) {
    Build(BarSource(false) + R"(
[[section.frame]]
label = "sub"
type = "A"
hotkey = ")" +
          c.hotKey + R"("
hotkey_action = "subprogram"
screen = "Sub"
next = "stop"
)");
    const PlayerResult r = Play(c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.keys;
    EXPECT_EQ(Road(r), c.road) << c.keys;
  }
}

TEST_F(BarMenuPlayTest, EscRulesInABarMenu) {
  // A bar menu played by a choice of a key-choice frame, and one at the
  // outermost level: Esc with the return rule alone goes back only from
  // the first; Esc that leaves ends either.
  const std::string k = "B bar, Q quit";
  const std::string bar = "Bar menu";
  const struct {
    bool leaves, returns, nested;
    play::Road road;
    std::vector<std::string> titles;  // at each key wait
  } cases[] = {
      {false, true, false, {"bar"}, {bar, bar}},             // nothing to go back to: v quits
      {false, true, true, {"keys", "bar"}, {k, bar, k, k}},  // back to the key-choice frame
      {true, false, false, {"bar"}, {bar}},
      {false, false, true, {"keys", "bar"}, {k, bar, bar, k}},  // Esc does nothing: v quits the bar
  };
  for (const auto& c : cases) {
    std::string source = BarSource(false);
    source.replace(source.find("exit_key = \"F10\""), 16,
                   std::string("exit_key = \"F10\"\nesc_leaves = ") + (c.leaves ? "true" : "false") +
                       "\nesc_returns = " + (c.returns ? "true" : "false"));
    if (c.nested) {
      source.replace(source.find("[[section.frame]]\nlabel = \"bar\""), 17, R"([[section.frame]]
label = "keys"
type = "K"
next = "stop"
screen = "B bar, Q quit"
[section.frame.menu]
stay = true
choices = [ { key = "B", go = "bar" }, { key = "Q", action = "quit" } ]

[[section.frame]])");
    }
    Build(source);
    const PlayerResult r = Play(c.nested ? "b Esc v q" : "Esc v");
    EXPECT_EQ(r.exitCode, 0) << c.leaves << c.returns << c.nested;
    EXPECT_EQ(Road(r), c.road) << c.leaves << c.returns << c.nested;
    EXPECT_EQ(Titles(r), c.titles) << c.leaves << c.returns << c.nested;
    EXPECT_EQ(r.Count("bell"), 0);
  }
}

}  // namespace
