// 'R' frames end to end: the lessonloom program plays a presentation whose
// command frame runs a test interpreter script, and play goes on with the
// next frame drawn afresh.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

// Before, the command, after: the command frame shows a screen of its own
// that the next frame must replace completely.
constexpr const char* kSource = R"(
[presentation]
name = "CMDS"

[[section]]
[[section.frame]]
label = "before"
type = "T"
wait = 0.1
screen = "Before the command"

[[section.frame]]
label = "command"
type = "R"
text = "copy a.txt b.txt"
attr = "white on red"
screen = "The command frame's own screen"

[[section.frame]]
label = "after"
type = "A"
screen = "After the command"
)";

// Writes its arguments, whether stdin is a terminal and whether the swap
// file exists (with its size) to report.txt, then scribbles on the terminal.
constexpr const char* kInterpreter =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "{ printf 'argc=%s\\n' \"$#\"\n"
    "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
    "  if [ -t 0 ]; then echo stdin=terminal; else echo stdin=other; fi\n"
    "  if read -r line; then echo read=something; else echo read=nothing; fi\n"
    "  for f in \"$here\"/'@!@#$^%.%().'*; do :; done\n"
    "  if [ -f \"$f\" ]; then printf 'swap=%s\\n' \"$(wc -c < \"$f\" | tr -d ' ')\"; else echo swap=none; fi\n"
    "} > \"$here/report.txt\"\n"
    "echo 'output of the command'\n"
    "exit 3\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The screen as it was when the player last began to wait for a key.
const PlayerSnapshot* WaitSnapshot(const PlayerResult& r) {
  const std::vector<TraceEvent> waits = r.Events("wait_key");
  if (waits.empty()) return nullptr;
  const int64_t n = waits.back().Num("snapshot");
  if (n < 1 || n > static_cast<int64_t>(r.snapshots.size())) return nullptr;
  return &r.snapshots[static_cast<size_t>(n - 1)];
}

class CommandFrameTest : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;

  void SetUp() override {
    loomer::BuildResult built = loomer::BuildToDirectory(kSource, dir.Path());
    ASSERT_TRUE(built.ok()) << built.ErrorText();
    dir.Write("interp.sh", kInterpreter);
    chmod(dir.File("interp.sh").c_str(), 0755);
  }

  PlayerResult Play(const std::string& comspec, const std::vector<std::string>& hostOptions) {
    const ScopedVariable variable("COMSPEC", comspec.empty() ? nullptr : comspec.c_str());
    PlayerRun run;
    run.workDir = dir.Path();
    run.keys = "Enter";
    run.hostOptions = hostOptions;
    run.playerArgs = {"CMDS", "L"};
    return RunPlayer(run);
  }
};

TEST_P(CommandFrameTest, TheCommandRunsAndPlayGoesOnWithTheNextFrame) {
  const std::string emsKb = GetParam();
  PlayerResult r = Play(dir.File("interp.sh"), {"--ems-kb", emsKb});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;

  ASSERT_EQ(r.Count("exec"), 1);
  const TraceEvent* exec = r.First("exec");
  EXPECT_EQ(exec->Str("program"), dir.File("interp.sh"));
  EXPECT_EQ(exec->Str("tail"), "/C copy a.txt b.txt");
  EXPECT_EQ(exec->Num("result"), 0);  // its own exit code 3 is not looked at

  const std::vector<std::string> report = Lines(dir.Read("report.txt"));
  ASSERT_EQ(report.size(), 6u) << dir.Read("report.txt");
  EXPECT_EQ(report[0], "argc=2");
  EXPECT_EQ(report[1], "arg=/C");
  EXPECT_EQ(report[2], "arg=copy a.txt b.txt");
  EXPECT_EQ(report[3], "stdin=other");
  EXPECT_EQ(report[4], "read=nothing");
  if (emsKb == "0") {
    EXPECT_NE(report[5], "swap=none");
    EXPECT_GT(std::stol(report[5].substr(5)), 0);
  } else {
    EXPECT_EQ(report[5], "swap=none");
  }
  EXPECT_TRUE(dir.ScratchFiles("@!@#$^%.%()").empty());

  // The frame after the command is drawn whole: nothing of the command's
  // screen (red cells) is left.
  const PlayerSnapshot* shown = WaitSnapshot(r);
  ASSERT_NE(shown, nullptr);
  const PlayerSnapshot& after = *shown;
  EXPECT_EQ(after.text.substr(0, 17), "After the command");
  for (int cell = 0; cell < 2000; ++cell) {
    ASSERT_EQ(after.cells[cell * 2 + 1], 0x07) << "cell " << cell;
  }
}

INSTANTIATE_TEST_SUITE_P(Media, CommandFrameTest, ::testing::Values("4096", "0"));

class CommandFrameFailureTest : public CommandFrameTest {};

TEST_F(CommandFrameFailureTest, WithoutComspecNothingRunsAndPlayGoesOn) {
  PlayerResult r = Play("", {});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  ASSERT_EQ(r.Count("exec"), 1);
  EXPECT_EQ(r.First("exec")->Num("result"), 2);
  EXPECT_EQ(r.First("exec")->Str("program"), "");
  EXPECT_FALSE(dir.Exists("report.txt"));
  const PlayerSnapshot* shown = WaitSnapshot(r);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text.substr(0, 17), "After the command");
}

// A second presentation, in the same folder, with a command of its own.
constexpr const char* kOtherSource = R"(
[presentation]
name = "OTHR"

[[section]]
[[section.frame]]
label = "command"
type = "R"
text = "echo other"
screen = "The other presentation's command"

[[section.frame]]
label = "after"
type = "A"
screen = "The other presentation"
)";

// The first player's command plays the other presentation in the same
// folder with a second player, which swaps out for its own command while
// the first is swapped out: each must come back to its own memory.
constexpr const char* kNestingInterpreter =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    "[ -n \"$LL_INNER\" ] && exit 0\n"
    "LL_INNER=1 \"$LL_PLAYER\" --headless --ems-kb 0 --keys Enter --trace \"$here/inner.trace\" -- OTHR L \\\n"
    "  > \"$here/inner.out\" 2>&1\n"
    "echo \"inner=$?\" > \"$here/inner.txt\"\n";

TEST(TwoPlayersInOneFolder, EachComesBackToItsOwnPresentation) {
  TempDir dir;
  ASSERT_TRUE(loomer::BuildToDirectory(kSource, dir.Path()).ok());
  ASSERT_TRUE(loomer::BuildToDirectory(kOtherSource, dir.Path()).ok());
  dir.Write("interp.sh", kNestingInterpreter);
  chmod(dir.File("interp.sh").c_str(), 0755);
  const ScopedVariable comspec("COMSPEC", dir.File("interp.sh").c_str());
  const ScopedVariable player("LL_PLAYER", LL_PLAYER_PATH);
  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = "Enter";
  run.hostOptions = {"--ems-kb", "0"};
  run.playerArgs = {"CMDS", "L"};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(dir.Read("inner.txt"), "inner=0\n") << dir.Read("inner.out");
  EXPECT_NE(dir.Read("inner.trace").find("\"result\":0"), std::string::npos) << "the second player's command ran";
  ASSERT_EQ(r.Count("exec"), 1);
  EXPECT_EQ(r.First("exec")->Num("result"), 0);
  const PlayerSnapshot* shown = WaitSnapshot(r);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->text.substr(0, 17), "After the command");
  EXPECT_TRUE(dir.ScratchFiles("@!@#$^%.%()").empty());
}

}  // namespace
