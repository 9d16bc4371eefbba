// loomer play: a source built into a private folder and played; --start by
// label; --watch in a pseudo-terminal, rebuilding on every save.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "loomer/commands/play.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

constexpr int kTimeoutMs = 20000;

struct Ran {
  int code = -1;
  std::string out;
};

// Runs loomer with the shell, in dir, with TMPDIR given.
Ran Loomer(const std::string& dir, const std::string& args, const std::string& tmp) {
  const std::string command = "cd '" + dir + "' && TMPDIR='" + tmp + "' '" + LL_LOOMER_PATH + "' " + args + " 2>&1";
  Ran r;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool Empty(const std::string& dir) { return std::filesystem::is_empty(dir); }

const char kShow[] = R"(
[presentation]
name = "SHOW"

[[section]]
[[section.frame]]
label = "first"
type = "A"
screen = "First frame"

[[section.frame]]
label = "second"
type = "A"
screen = "Second frame, VERSION"
next = { section = 1 }

[[section]]
number = 1
[[section.frame]]
label = "other"
type = "A"
screen = "Section one"
)";

std::string Show(const std::string& version) {
  std::string s = kShow;
  return s.replace(s.find("VERSION"), 7, version);
}

TEST(LoomerPlay, HeadlessStartsAtTheLabelledFrameAndLeavesNothingBehind) {
  TempDir dir;
  dir.Write("show.toml", Show("v1"));
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  const struct {
    const char* label;
    const char* screen;  // the first row of the first frame played
  } kCases[] = {{"second", "Second frame, v1"}, {"other", "Section one"}, {"first", "First frame"}};
  for (const auto& c : kCases) {
    const Ran r = Loomer(dir.Path(),
                         std::string("play show.toml --start ") + c.label + " --headless --keys Esc --snapshots shots",
                         dir.File("tmp"));
    EXPECT_EQ(r.code, 0) << c.label << ": " << r.out;
    // The snapshots option's folder is the author's, not the private one.
    const std::string shot = dir.Read("shots/0001.txt");
    EXPECT_EQ(shot.substr(0, shot.find('\n')).substr(0, std::string(c.screen).size()), c.screen) << c.label;
    EXPECT_TRUE(Empty(dir.File("tmp"))) << "the private folder stays behind";
    std::filesystem::remove_all(dir.File("shots"));
  }
  // No output beside the source either.
  EXPECT_FALSE(dir.Exists("SHOW.!00"));
}

TEST(LoomerPlay, AnUnknownLabelListsTheLabelsOfEachSection) {
  TempDir dir;
  dir.Write("show.toml", Show("v1"));
  dir.Write("tmp/.keep", "");
  const Ran r = Loomer(dir.Path(), "play show.toml --start secnod --headless", dir.File("tmp"));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("no frame is labelled \"secnod\" (did you mean \"second\"?)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("section 0: first, second"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("section 1: other"), std::string::npos) << r.out;
}

TEST(LoomerPlay, ABuildErrorIsReportedAndNothingIsPlayed) {
  TempDir dir;
  dir.Write("show.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nefect = \"D\"\n");
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  const Ran r = Loomer(dir.Path(), "play show.toml --headless", dir.File("tmp"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("show.toml:4:1:"), std::string::npos) << r.out;
  EXPECT_TRUE(Empty(dir.File("tmp")));
}

// The folder that loomer new writes, given in place of its source: named
// for what it is, with the source meant (it was read as an empty source).
TEST(LoomerPlay, AFolderGivenForTheSourceIsAnsweredWithTheSourceInIt) {
  TempDir dir;
  dir.Write("show/show.toml", Show("v1"));
  dir.Write("tmp/.keep", "");
  for (const char* command : {"play show --headless", "play show --watch --headless"}) {
    const Ran r = Loomer(dir.Path(), command, dir.File("tmp"));
    EXPECT_EQ(r.code, 2) << command;
    EXPECT_EQ(r.out, "show: cannot read the source: is a directory; did you mean show/show.toml?\n") << command;
  }
}

TEST(LoomerList, ASourceIsListedWithEachFramesLabelBesideItsPosition) {
  TempDir dir;
  dir.Write("show.toml", Show("v1"));
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  const loomer::BuildResult built = loomer::BuildSource(Show("v1"), "show.toml");
  ASSERT_TRUE(built.ok());
  const Ran r = Loomer(dir.Path(), "list show.toml", dir.File("tmp"));
  EXPECT_EQ(r.code, 0) << r.out;
  // The position --start takes, then the label, on the frame's own row.
  for (const char* label : {"first", "second", "other"}) {
    const std::string row = std::to_string(built.labels.at(label).second) + " " + label + " ";
    EXPECT_NE(r.out.find(row), std::string::npos) << row << "\n" << r.out;
  }
  EXPECT_NE(r.out.find("SHOW.!01"), std::string::npos);
  EXPECT_TRUE(Empty(dir.File("tmp")));
  EXPECT_FALSE(dir.Exists("SHOW.!00"));
}

TEST(LoomerCheck, ASourceIsCheckedAsItBuilds) {
  TempDir dir;
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  dir.Write("clean.toml", Show("v1"));
  // An 'S' frame without a key can never go on.
  dir.Write("stuck.toml", "[presentation]\nname = \"STUCK\"\n[[section]]\n[[section.frame]]\ntype = \"S\"\n");
  dir.Write("broken.toml", "[[section]]\n[[section.frame]]\ntype = \"S\"\nkey = \"F13\"\n");
  Ran r = Loomer(dir.Path(), "check clean.toml", dir.File("tmp"));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("no problems found"), std::string::npos) << r.out;
  r = Loomer(dir.Path(), "check stuck.toml", dir.File("tmp"));
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out.rfind("STUCK.!00 @ 0: ", 0), 0u) << r.out;  // named without the private folder
  r = Loomer(dir.Path(), "check broken.toml", dir.File("tmp"));
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("broken.toml:4:7:"), std::string::npos) << r.out;
  EXPECT_TRUE(Empty(dir.File("tmp")));
}

TEST(LoomerPlay, TheCommandLineIsSortedIntoLoomersAndThePlayers) {
  const std::string here = std::filesystem::current_path().string();
  const struct {
    loomer::Args args;
    std::string error;  // "" when taken
    std::string source, label;
    bool watch;
    std::vector<std::string> host, player;
  } kCases[] = {
      {{"s.toml"}, "", "s.toml", "", false, {}, {}},
      {{"--keys", "Enter Esc", "s.toml", "--start", "menu", "--watch"},
       "",
       "s.toml",
       "menu",
       true,
       {"--keys", "Enter Esc"},
       {}},
      {{"s.toml", "--trace", "t.jsonl", "--snapshots=shots", "--headless"},
       "",
       "s.toml",
       "",
       false,
       {"--trace", here + "/t.jsonl", "--snapshots=" + here + "/shots", "--headless"},
       {}},
      {{"s.toml", "--start=x", "--", "R", "5"}, "", "s.toml", "x", false, {}, {"R", "5"}},
      {{"s.toml", "--drive-c", "d"}, "--drive-c cannot be used", "", "", false, {}, {}},
      {{"s.toml", "other.toml"}, "unexpected argument \"other.toml\"", "", "", false, {}, {}},
      {{"s.toml", "--start"}, "--start needs a frame's label", "", "", false, {}, {}},
      {{"--watch"}, "no source named", "", "", false, {}, {}},
  };
  for (const auto& c : kCases) {
    loomer::PlayRequest r;
    const std::string error = loomer::ParsePlayArgs(c.args, r);
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.args[0] << ": " << error;
      continue;
    }
    EXPECT_EQ(error, "") << c.args[0];
    EXPECT_EQ(r.source, c.source);
    EXPECT_EQ(r.startLabel, c.label);
    EXPECT_EQ(r.watch, c.watch);
    EXPECT_EQ(r.hostOptions, c.host);
    EXPECT_EQ(r.playerArgs, c.player);
  }
}

TEST(LoomerPlay, ARebuiltFrameIsFoundByLabelOrPlace) {
  auto build = [](const std::string& src) { return loomer::BuildSource(src, "x.toml"); };
  const loomer::BuildResult before = build(Show("v1"));
  // Frames before it grow: the labelled frame moves, the label finds it.
  std::string longer = Show("v1");
  longer.replace(longer.find("First frame"), 11, "First frame, now with a longer line of text");
  const loomer::BuildResult after = build(longer);
  ASSERT_TRUE(before.ok() && after.ok());
  const auto second = before.labels.at("second");
  ASSERT_NE(after.labels.at("second").second, second.second);
  loomer::StartPlace p = loomer::PlaceAfterRebuild(before, {0, second.second}, after);
  EXPECT_EQ(p.section, 0);
  EXPECT_EQ(p.position, after.labels.at("second").second);
  // The label has gone: the first frame of its section.
  std::string renamed = longer;
  renamed.replace(renamed.find("\"second\""), 8, "\"deux\"");
  p = loomer::PlaceAfterRebuild(before, {0, second.second}, build(renamed));
  EXPECT_EQ(p.section, 0);
  EXPECT_EQ(p.position, 0);
  // A section that has gone: the presentation's first frame.
  std::string oneSection = Show("v1");
  oneSection.resize(oneSection.find("[[section]]\nnumber = 1"));
  oneSection.replace(oneSection.find("next = { section = 1 }"), 22, "");
  p = loomer::PlaceAfterRebuild(before, {1, 0}, build(oneSection));
  EXPECT_EQ(p.section, 0);
  EXPECT_EQ(p.position, 0);
}

// Saves as editors do: the new text into a file of another name, renamed
// over the source.
void SaveByRename(const TempDir& dir, const std::string& text) {
  dir.Write(".show.toml.swp", text);
  std::filesystem::rename(dir.File(".show.toml.swp"), dir.File("show.toml"));
}

size_t Starts(const ptytest::PtyTerminal& term) {
  // Each player run takes the terminal's alternate screen once.
  size_t n = 0;
  for (size_t at = term.Output().find("\033[?1049h"); at != std::string::npos;
       at = term.Output().find("\033[?1049h", at + 1))
    ++n;
  return n;
}

TEST(LoomerWatch, EverySaveRebuildsAndPlaysOnFromTheFrameShowing) {
  TempDir dir;
  dir.Write("show.toml", Show("v1"));
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  ptytest::PtyTerminal term(26, 80);
  ASSERT_TRUE(term.Start({LL_LOOMER_PATH, "play", "show.toml", "--watch", "--no-sound"}, {"TMPDIR=" + dir.File("tmp")},
                         dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "First frame"; }, kTimeoutMs)) << term.RowText(0);
  term.TypeText(" ");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Second frame, v1"; }, kTimeoutMs)) << term.RowText(0);

  // A save: the new screen, at the frame that was showing (the first frame
  // waits for a key, so play cannot have passed it).
  SaveByRename(dir, Show("v2"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Second frame, v2"; }, kTimeoutMs)) << term.RowText(0);

  // The editor's temporary file alone starts nothing; its rename, once.
  term.PumpUntilQuiet(300, kTimeoutMs);
  const size_t before = Starts(term);
  dir.Write(".show.toml.swp", "this is not [ toml");
  term.PumpUntilQuiet(300, kTimeoutMs);
  EXPECT_EQ(Starts(term), before);
  EXPECT_EQ(term.RowText(25), "");

  // A broken save: the last good screen stays, the error is on the bottom
  // line with its place.
  std::filesystem::rename(dir.File(".show.toml.swp"), dir.File("show.toml"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(25).find("show.toml:1:") != std::string::npos; }, kTimeoutMs))
      << term.RowText(25);
  EXPECT_EQ(term.RowText(0), "Second frame, v2");
  EXPECT_EQ(Starts(term), before);

  // Mended: it plays again, and the error line has gone.
  SaveByRename(dir, Show("v3"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Second frame, v3"; }, kTimeoutMs)) << term.RowText(0);
  term.PumpUntilQuiet(300, kTimeoutMs);
  EXPECT_EQ(Starts(term), before + 1);
  EXPECT_EQ(term.RowText(25), "");

  // The label of the frame showing has gone: play starts at the first frame.
  std::string renamed = Show("v4");
  renamed.replace(renamed.find("\"second\""), 8, "\"deux\"");
  SaveByRename(dir, renamed);
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "First frame"; }, kTimeoutMs)) << term.RowText(0);

  // Ctrl-C ends the player and the session as the interruption it is (the
  // player says exit code 130, and so the session ends), the private folder
  // goes, and the shell's prompt comes at the start of a line.
  term.TypeBytes("\x03");
  const int status = term.WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(Empty(dir.File("tmp")));
  EXPECT_FALSE(term.AltScreen());
  term.PumpUntilQuiet(100, 2000);
  EXPECT_EQ(term.CursorCol(), 0);
}

// A message longer than the terminal is wide is cut into rows, at blanks,
// so that nothing of it (a "did you mean" at its end) is lost.
TEST(LoomerWatch, AMessageWiderThanTheTerminalTakesTheRowsItNeeds) {
  const std::string message =
      "show.toml:12:8: unknown colour \"lite blue\": \"lite blue\" is no colour name (did you mean \"light blue\"?)";
  const std::vector<std::string> rows = loomer::StatusRows(message, 40, 25);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "show.toml:12:8: unknown colour \"lite");
  std::string joined;
  for (const std::string& row : rows) {
    EXPECT_LE(row.size(), 40u) << row;
    joined += (joined.empty() ? "" : " ") + row;
  }
  EXPECT_EQ(joined, message);
  EXPECT_EQ(loomer::StatusRows("short", 80, 25), std::vector<std::string>{"short"});
  EXPECT_EQ(loomer::StatusRows(std::string(100, 'x'), 40, 25).size(), 3u);
  EXPECT_EQ(loomer::StatusRows(std::string(100, 'x'), 40, 2).size(), 2u);  // never more rows than there are
}

TEST(LoomerWatch, AMenuOnViewAgainAfterItsChoiceIsWherePlayGoesOn) {
  auto menu = [](const std::string& version) {
    return "[[section]]\n[[section.frame]]\nlabel = \"menu\"\ntype = \"M\"\nscreen = \"Menu " + version +
           "\"\n[section.frame.menu]\nbox = [10, 5, 30, 7]\nchoices = [ { key = \"1\", go = \"inside\" } ]\n"
           "[[section.frame]]\nlabel = \"inside\"\ntype = \"A\"\nscreen = \"Inside\"\nnext = \"stop\"\n";
  };
  TempDir dir;
  dir.Write("show.toml", menu("v1"));
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  ptytest::PtyTerminal term(26, 80);
  ASSERT_TRUE(term.Start({LL_LOOMER_PATH, "play", "show.toml", "--watch", "--no-sound"}, {"TMPDIR=" + dir.File("tmp")},
                         dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Menu v1"; }, kTimeoutMs)) << term.RowText(0);
  term.TypeText("1");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Inside"; }, kTimeoutMs)) << term.RowText(0);
  term.TypeText(" ");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Menu v1"; }, kTimeoutMs)) << term.RowText(0);
  term.PumpUntilQuiet(200, kTimeoutMs);
  // The menu shows again from its own copy; the save plays on there, not at
  // the last frame read.
  SaveByRename(dir, menu("v2"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Menu v2"; }, kTimeoutMs)) << term.RowText(0);
  term.Signal(SIGTERM);
  EXPECT_GE(term.WaitExit(kTimeoutMs), 0);
}

TEST(LoomerWatch, SavingAnArtFileTheSourceUsesRebuildsToo) {
  TempDir dir;
  dir.Write("pic.bin", std::string(2, '\0'));  // not yet whole rows: the first build fails
  auto bin = [](const std::string& text) {
    std::string b;
    for (int i = 0; i < 80; ++i) {
      b += i < static_cast<int>(text.size()) ? text[i] : ' ';
      b += '\x1e';
    }
    return b;
  };
  dir.Write("show.toml", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen_file = \"pic.bin\"\n");
  dir.Write("tmp/.keep", "");
  std::filesystem::remove(dir.File("tmp/.keep"));
  ptytest::PtyTerminal term(26, 80);
  ASSERT_TRUE(term.Start({LL_LOOMER_PATH, "play", "show.toml", "--watch", "--no-sound"}, {"TMPDIR=" + dir.File("tmp")},
                         dir.Path()));
  // A first build that fails still watches, and says why.
  ASSERT_TRUE(
      term.PumpUntil([&] { return term.Output().find("whole rows of 160 bytes") != std::string::npos; }, kTimeoutMs))
      << term.Output();
  dir.Write("pic.bin", bin("Drawn in an editor"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Drawn in an editor"; }, kTimeoutMs)) << term.RowText(0);
  dir.Write("pic.bin", bin("Drawn again"));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Drawn again"; }, kTimeoutMs)) << term.RowText(0);
  term.Signal(SIGTERM);
  EXPECT_GE(term.WaitExit(kTimeoutMs), 0);
  EXPECT_TRUE(Empty(dir.File("tmp")));
}

}  // namespace
