// Choices that branch, end to end: other files of the set played as nested
// section runs, Esc back one menu at a time across files, the ways out of a
// menu (Esc, the exit key, hot keys) and the stack limit on nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_fixture.h"

namespace {

// The first row of the screen at every key wait.
std::vector<std::string> Titles(const PlayerResult& r) {
  std::vector<std::string> out;
  for (const TraceEvent& w : r.Events("wait_key")) {
    const int64_t shot = w.Num("snapshot");
    out.push_back(RowText(r.snapshots.at(static_cast<size_t>(shot - 1)).cells, 1));
  }
  return out;
}

// Three menus in three files: Top (00) -> Mid (01) -> Deep (02).
const std::string kNestSource = R"(
[presentation]
name = "NEST"
exit_key = "F10"
esc_leaves = false
esc_returns = true

[[section]]
[[section.frame]]
label = "top"
type = "M"
screen = '''
Top
         ┌───────────────────┐
         │ A  A stretch      │
         │ B  File one       │
         │ C  File seven     │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 7]
choices = [
  { key = "A", go = "t1" },
  { key = "B", section = 1 },
  { key = "C", section = 7 },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "t1"
type = "A"
screen = "Top stretch"
next = "stop"

[[section]]
number = 1
[[section.frame]]
label = "mid"
type = "M"
next = "stop"   # a menu whose frame ends the presentation would stop it when left
screen = '''
Mid
         ┌───────────────────┐
         │ B  File two       │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 5]
choices = [
  { key = "B", section = 2 },
  { key = "Q", action = "quit" },
]

[[section]]
number = 2
[[section.frame]]
label = "deep"
type = "M"
next = "stop"
screen = '''
Deep
         ┌───────────────────┐
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 4]
choices = [ { key = "Q", action = "quit" } ]
)";

class MenuBranchTest : public play::PlayTest {};

TEST_F(MenuBranchTest, EscReturnsOneMenuAtATimeAcrossFiles) {
  Build(kNestSource);
  const PlayerResult r = Play("b b Esc Esc Esc a x q");
  EXPECT_EQ(r.exitCode, 0);
  // The outermost menu ignores Esc (nothing to return to); the stretch of
  // file 00 is read from file 00 again.
  EXPECT_EQ(Road(r), (play::Road{"top", "mid@01", "deep@02", "t1"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Deep", "Mid", "Top", "Top", "Top stretch", "Top"}));
  EXPECT_EQ(r.Count("bell"), 0);
}

TEST_F(MenuBranchTest, ChoicesOfTheOtherFileComeBackToItsMenu) {
  Build(kNestSource);
  const PlayerResult r = Play("b b q q a x q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"top", "mid@01", "deep@02", "t1"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Deep", "Mid", "Top", "Top stretch", "Top"}));
}

// The trace's "resume" and the frame log (which a watching preview restarts
// from) name the menu that is on view again by its own file and place, also
// after a branch or a stretch has read frames elsewhere.
TEST_F(MenuBranchTest, AMenuOnViewAgainIsNamedByItsOwnFileAndPlace) {
  std::string source = kNestSource;
  // A second stretch that goes on into file 01 by itself.
  source.replace(source.find("  { key = \"Q\", action = \"quit\" },\n]"), 0, "  { key = \"S\", go = \"t2\" },\n");
  source.replace(source.find("[[section]]\nnumber = 1"), 0,
                 "[[section.frame]]\nlabel = \"t2\"\ntype = \"A\"\nscreen = \"Into file one\"\n"
                 "next = { section = 1 }\n\n");
  Build(source);
  ASSERT_NE(Pos("t1"), Pos("top"));
  const PlayerResult r = Play("b b q q a x a x s x q F10", {Name(), "L"}, {"--frame-log", dir_.File("frames.log")});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Road(r), (play::Road{"top", "mid@01", "deep@02", "t1", "t1", "t2", "mid@01"}));
  std::vector<std::string> resumed;
  for (const TraceEvent& e : r.Events("resume")) {
    const std::string file = e.Str("file");
    resumed.push_back(file.substr(file.rfind('!') + 1) + ":" + std::to_string(e.Num("pos")));
  }
  const std::string top = "00:" + std::to_string(Pos("top"));
  const std::string mid = "01:" + std::to_string(built_.labels.at("mid").second);
  EXPECT_EQ(resumed, (std::vector<std::string>{mid, top, top, top, top}));
  const std::string log = dir_.Read("frames.log");
  EXPECT_EQ(log.substr(0, log.find(' ')), "NEST.!00") << log;
  EXPECT_EQ(std::atoi(log.c_str() + log.find(' ')), Pos("top")) << log;
}

TEST_F(MenuBranchTest, BranchToAMissingFileShowsTheProblemBoxAndTheMenuGoesOn) {
  Build(kNestSource);
  const PlayerResult r = Play("c a x q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Boxes(r), "F");
  EXPECT_EQ(Road(r), (play::Road{"top", "t1"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Top", "Top stretch", "Top"}));
}

TEST_F(MenuBranchTest, BranchToAMissingFileFromABranchedFileComesBackToItsMenu) {
  // Mid (file 01, itself played by a branch) offers a file that is missing:
  // after the problem box Mid's own file is opened again, not the missing one.
  std::string source = kNestSource;
  source.replace(source.find("section = 2 },"), 14, "section = 7 },");
  Build(source);
  const PlayerResult r = Play("b b q q");
  // The viewer went on after the box and left: a normal end.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stderrText, "");
  EXPECT_EQ(Boxes(r), "F");
  EXPECT_EQ(Road(r), (play::Road{"top", "mid@01"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Mid", "Top"}));
}

TEST_F(MenuBranchTest, BranchesToTheFirstFileAndToTheMenusOwnFileAndAStretchAtANegativePlace) {
  Build(R"(
[presentation]
name = "SELF"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "top"
type = "M"
next = "stop"
screen = '''
Top
         ┌───────────────────┐
         │ A  File one       │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 5]
choices = [ { key = "A", section = 1 }, { key = "Q", action = "quit" } ]

[[section]]
number = 1
[[section.frame]]
label = "mid"
type = "M"
next = "stop"
screen = '''
Mid
         ┌───────────────────┐
         │ Z  File zero      │
         │ S  This file      │
         │ N  Nowhere        │
         │ Q  Quit           │
         └───────────────────┘
'''
menu_record = { "12" = 78, "13" = 83, "14" = 251, "15" = 255, "16" = 255, "17" = 255 }
[section.frame.menu]
box = [10, 2, 30, 7]
choices = [
  { key = "Z", section = 0 },
  { key = "S", section = 1 },
  { key = "N", slot = 3, action = "quit" },
  { key = "Q", action = "quit" },
]
)");
  // Z plays file 00 from its first frame as a nested run, S file 01 itself;
  // N is a stretch at position -5 (set byte by byte), which plays nothing.
  const PlayerResult r = Play("a z q s q n q q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(Road(r), (play::Road{"top", "mid@01", "top", "mid@01"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Top", "Mid", "Mid", "Mid", "Mid", "Top"}));
}

TEST_F(MenuBranchTest, EscLeavesEndsTheMenu) {
  std::string source = kNestSource;
  source.replace(source.find("esc_leaves = false"), 18, "esc_leaves = true");
  Build(source);
  const PlayerResult r = Play("b Esc Esc");
  EXPECT_EQ(r.exitCode, 0);
  // Mid is left (and returns, as it was reached from Top); Top is left too.
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Top"}));
}

// A menu with an exit key, a jump hot key and a subprogram hot key.
const std::string kHotSource = R"(
[presentation]
name = "HOT"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
screen = '''
Menu
         ┌───────────────────┐
         │ A  A stretch      │
         │ B  Second         │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 6]
highlight = "white on red"
choices = [
  { key = "A", go = "a" },
  { key = "B", go = "a" },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "a"
type = "A"
screen = "Stretch"
next = "stop"

[[section.frame]]
label = "jumped"
type = "A"
hotkey = "F2"
screen = "Jumped"
next = "end"

[[section.frame]]
label = "sub"
type = "A"
hotkey = "F3"
hotkey_action = "subprogram"
screen = "Subprogram"
next = "stop"
)";

TEST_F(MenuBranchTest, ExitKeyEndsThePresentationFromAMenu) {
  Build(kHotSource);
  const PlayerResult r = Play("F10 x");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"menu"}));
  EXPECT_EQ(r.Count("key"), 1);
}

TEST_F(MenuBranchTest, HotKeyJumpLeavesTheMenuEvenFromItsStretch) {
  for (const char* keys : {"F2 x", "a F2 x"}) {
    Build(kHotSource);
    const PlayerResult r = Play(keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    play::Road want = {"menu", "jumped"};
    if (keys[0] == 'a') want.insert(want.begin() + 1, "a");
    EXPECT_EQ(Road(r), want) << keys;
  }
}

TEST_F(MenuBranchTest, SubprogramHotKeyComesBackToTheMenuWithItsBar) {
  Build(kHotSource);
  const PlayerResult r = Play("Down F3 x Enter x q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"menu", "sub", "a"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Menu", "Menu", "Subprogram", "Menu", "Stretch", "Menu"}));
  // Back from the subprogram the bar is still on item 2, and Enter takes it.
  const auto waits = r.Events("wait_key");
  const auto& back = r.snapshots.at(static_cast<size_t>(waits.at(3).Num("snapshot") - 1));
  EXPECT_EQ(AttrAt(back.cells, 15, 4), 0x4F);
  EXPECT_EQ(AttrAt(back.cells, 15, 3), 0x07);
}

TEST_F(MenuBranchTest, MenusNestedTooDeepShowTheStackBox) {
  // Item A plays the menu itself again, one level deeper each time.
  Build(R"(
[presentation]
name = "DEEP"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
next = "stop"
screen = '''
Again and again
         ┌───────────────────┐
         │ A  Deeper         │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 5]
choices = [ { key = "A", go = "menu" }, { key = "Q", action = "quit" } ]
)");
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += "a ";
  for (int i = 0; i < 40; ++i) keys += "q ";
  const PlayerResult r = Play(keys);
  EXPECT_EQ(r.exitCode, 0);
  const std::string boxes = Boxes(r);
  const size_t depth = Road(r).size();
  // Every refused choice shows the stack box and the menu stays; the
  // levels that were played all quit one after another.
  EXPECT_EQ(boxes, std::string(40 - (depth - 1), 'S'));
  EXPECT_GT(depth, 5u);
  EXPECT_LT(depth, 40u);
  EXPECT_EQ(r.Count("key"), static_cast<int>(40 + depth));
}

const std::string kChainSource = R"(
[presentation]
name = "CHAIN"
exit_key = "F10"

[[section]]
[[section.frame]]
label = "menu"
type = "M"
screen = '''
Menu
         ┌───────────────────┐
         │ A  On to file 3   │
         │ B  Here           │
         │ Q  Quit           │
         └───────────────────┘
'''
[section.frame.menu]
box = [10, 2, 30, 6]
choices = [
  { key = "A", go = "leave" },
  { key = "B", go = "here" },
  { key = "Q", action = "quit" },
]

[[section.frame]]
label = "leave"
type = "A"
screen = "Leaving"
next = { section = 3 }

[[section.frame]]
label = "here"
type = "A"
screen = "Here"
next = "stop"

[[section]]
number = 3
[[section.frame]]
label = "three"
type = "A"
screen = "File three"
next = "stop"
)";

TEST_F(MenuBranchTest, StretchThatWentIntoAnotherFileComesBackToTheMenusFile) {
  Build(kChainSource);
  const PlayerResult r = Play("a x x b x q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Road(r), (play::Road{"menu", "leave", "three@03", "here"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Menu", "Leaving", "File three", "Menu", "Here", "Menu"}));
}

TEST_F(MenuBranchTest, StretchWhoseLinkLeadsToAMissingFileComesBackToTheMenusFile) {
  std::string source = kChainSource;
  source.replace(source.find("next = { section = 3 }"), 22, "next = { section = 5 }");
  Build(source);
  const PlayerResult r = Play("a x b x q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Boxes(r), "F");
  // The menu's own file is open again under its own name: the next stretch
  // is read from it.
  EXPECT_EQ(Road(r), (play::Road{"menu", "leave", "here"}));
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Menu", "Leaving", "Menu", "Here", "Menu"}));
}

TEST_F(MenuBranchTest, BranchNameIsCutAtTheFileNamesOwnDot) {
  const loomer::BuildResult built = loomer::BuildToDirectory(kNestSource, dir_.File("a.b"));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  const PlayerResult r = Play("b q q", {"a.b/NEST.!00", "L"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Boxes(r), "");
  EXPECT_EQ(Titles(r), (std::vector<std::string>{"Top", "Mid", "Top"}));
}

}  // namespace
