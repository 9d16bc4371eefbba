// --tour and --open: a presentation played from its own folder whatever the
// current directory; the tour with its own command interpreter unless the
// viewer has one.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

// COMSPEC set (or unset, for "") for one run.
PlayerResult RunWithComspec(const std::string& comspec, const PlayerRun& run) {
  const ScopedVariable variable("COMSPEC", comspec.empty() ? nullptr : comspec.c_str());
  return RunPlayer(run);
}

// Into the tour, its command frame (6), past the frame after it, then the
// goodbye (8).
constexpr char kToTheCommand[] = "Space Enter 6 Space Space 8";

TEST(TourOption, PlaysTheTourFromAnyDirectoryThroughItsOwnInterpreter) {
  TempDir elsewhere;
  PlayerRun run;
  run.workDir = elsewhere.Path();
  run.keys = kToTheCommand;
  run.hostOptions = {"--tour"};
  const PlayerResult r = RunWithComspec("", run);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const TraceEvent* first = r.First("frame");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Str("file"), "DEMO.!00");
  const TraceEvent* exec = r.First("exec");
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->Num("result"), 0) << exec->Str("program");
  EXPECT_NE(r.stdoutText.find("Hello from a command"), std::string::npos) << r.stdoutText;
  EXPECT_EQ(r.Count("box"), 0);
  // The run wrote nothing where it was started.
  EXPECT_FALSE(elsewhere.Exists("!@$%^.()"));
}

TEST(TourOption, TheViewersComspecRunsTheCommandInstead) {
  TempDir dir;
  dir.Write("mine.sh", "#!/bin/sh\necho \"$2\" > \"" + dir.File("ran.txt") + "\"\n");
  chmod(dir.File("mine.sh").c_str(), 0755);
  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = kToTheCommand;
  run.hostOptions = {"--tour"};
  const PlayerResult r = RunWithComspec(dir.File("mine.sh"), run);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(dir.Read("ran.txt").find("echo Hello from a command"), std::string::npos);
  EXPECT_EQ(r.stdoutText.find("Hello from a command"), std::string::npos) << "the tour's interpreter ran too";
}

TEST(TourOption, TakesThePlayersParametersButNotAnotherDriveC) {
  PlayerRun run;
  run.hostOptions = {"--tour", "--max-time", "20000"};
  const PlayerResult plain = RunWithComspec("", run);
  run.hostOptions = {"--tour", "--max-time", "20000", "L", "1"};  // no logo; every frame one second
  PlayerResult r = RunWithComspec("", run);
  const std::vector<TraceEvent> plainFrames = plain.Events("frame");
  const std::vector<TraceEvent> frames = r.Events("frame");
  ASSERT_GE(plainFrames.size(), 2u);
  ASSERT_GE(frames.size(), 2u) << r.stderrText;
  // The logo panel holds the first frame back; without it the frame comes
  // at once. The title waits four seconds, or one with automatic advance.
  EXPECT_GT(plainFrames[0].t, 0);
  EXPECT_EQ(frames[0].t, 0);
  EXPECT_GT(plainFrames[1].t - plainFrames[0].t, 4000);
  EXPECT_LT(frames[1].t - frames[0].t, 2000);

  TempDir dir;
  run.hostOptions = {"--drive-c", dir.Path(), "--tour"};
  r = RunWithComspec("", run);
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.stderrText.find("--drive-c"), std::string::npos) << r.stderrText;

  run.hostOptions = {"--tour=yes"};
  r = RunWithComspec("", run);
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.stderrText.find("takes no value"), std::string::npos) << r.stderrText;
}

// Two section files: the first leads to the second, which ends the show.
constexpr char kTwoFiles[] = R"(
  [presentation]
  name = "SHOW"
  [[section]]
  [[section.frame]]
  type = "T"
  wait = 1
  next = { section = 1 }
  screen = "first"
  [[section]]
  number = 1
  [[section.frame]]
  type = "T"
  wait = 1
  screen = "second"
)";

TEST(OpenOption, PlaysAFileFromItsOwnFolderHoweverLongThePath) {
  TempDir top;
  // Longer than the 80 characters the player's command line keeps of a name.
  const std::string folder = "a-folder-with-a-long-name/and-another-one-below-it/and-a-third-one-to-be-sure";
  const std::string dir = top.File(folder);
  top.Write(folder + "/.keep", "");
  const loomer::BuildResult built = loomer::BuildToDirectory(kTwoFiles, dir);
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ASSERT_GT((dir + "/SHOW.!00").size(), 80u);

  TempDir elsewhere;
  const struct {
    std::string workDir;
    std::string open;
  } kCases[] = {
      {elsewhere.Path(), dir + "/SHOW.!00"},  // absolute, as a file manager gives it
      {top.Path(), folder + "/SHOW.!00"},     // relative to the current directory
      {top.Path(), "./" + folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/SHOW.!00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.open);
    PlayerRun run;
    run.workDir = c.workDir;
    run.hostOptions = {"--open"};
    run.playerArgs = {c.open, "L"};
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const std::vector<TraceEvent> frames = r.Events("frame");
    ASSERT_EQ(frames.size(), 2u) << r.stderrText;
    EXPECT_EQ(frames[0].Str("file"), "SHOW.!00");
    EXPECT_EQ(frames[1].Str("file"), "SHOW.!01");
  }
}

TEST(OpenOption, RefusesWhatWouldNameTheShowTwiceOrNothing) {
  TempDir dir;
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> playerArgs;
    const char* mentions;
  } kCases[] = {
      {{"--open", "--tour"}, {dir.File("SHOW.!00")}, "give one"},
      {{"--drive-c", dir.Path(), "--open"}, {dir.File("SHOW.!00")}, "--drive-c"},
      {{"--open"}, {"/"}, "wants a runtime file"},
      {{"--open=yes"}, {dir.File("SHOW.!00")}, "takes no value"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options[0] + " " + c.playerArgs[0]);
    PlayerRun run;
    run.hostOptions = c.options;
    run.playerArgs = c.playerArgs;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << r.stderrText;
  }
}

// A desktop entry started from the menu, without a file, gives --open
// alone: the player asks for the name, as it does with no parameters.
TEST(OpenOption, WithoutAFileAsksForTheName) {
  PlayerRun run;
  run.keys = "\"NOPE\" Enter";
  run.hostOptions = {"--open"};
  const PlayerResult r = RunPlayer(run);
  ASSERT_FALSE(r.snapshots.empty()) << r.stderrText;
  EXPECT_NE(r.snapshots[0].text.find("Lessonloom runtime file name:"), std::string::npos) << r.snapshots[0].text;
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;  // NOPE is not there
}

}  // namespace
