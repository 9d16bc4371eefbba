// Every name the shell can give plays: absolute, relative, with "..", with
// "~" expanded by the shell, with a "." in a directory, in DOS form and in
// any case; --drive-c DIR makes DIR the root and the current directory. The
// section files follow the first from wherever it was found, and commands
// run in the current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

// Two section files: the first frame leads to section file 01.
constexpr const char* kShow = R"(
[presentation]
name = "DEMO"
[[section]]
[[section.frame]]
type = "T"
wait = 1
screen = "First file"
next = { section = 1 }
[[section]]
[[section.frame]]
type = "A"
screen = "Second file"
)";

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    const loomer::BuildResult built = loomer::BuildToDirectory(kShow, dir_.File("Shows/My.Shows"));
    ASSERT_TRUE(built.ok()) << built.ErrorText();
    dir_.Write("work/.keep", std::string());
  }

  // The files whose frames the run read, in order.
  static std::string FilesPlayed(const PlayerResult& r) {
    std::string files;
    for (const TraceEvent& e : r.Events("frame")) {
      const std::string file = e.Str("file");
      files += file.substr(file.size() - 3) + " ";
    }
    return files;
  }

  TempDir dir_;
};

TEST_F(Names, EveryKindOfNamePlaysBothFiles) {
  const std::string shows = dir_.File("Shows/My.Shows");
  std::string dosAbsolute = "C:" + shows + "/DEMO";
  for (char& c : dosAbsolute)
    if (c == '/') c = '\\';
  const struct {
    const char* what;
    std::string workDir;
    std::vector<std::string> hostOptions;
    std::string name;
  } kCases[] = {
      {"relative with ..", dir_.File("work"), {}, "../Shows/My.Shows/DEMO"},
      {"DOS form, other case", dir_.File("work"), {}, "..\\SHOWS\\my.shows\\demo"},
      {"absolute", dir_.File("work"), {}, shows + "/DEMO"},
      {"absolute, first file", dir_.File("work"), {}, shows + "/DEMO.!00"},
      {"absolute in DOS form with the drive", dir_.File("work"), {}, dosAbsolute},
      {"here", shows, {}, "DEMO"},
      {"here, with ./", shows, {}, "./DEMO"},
      {"here, lower case", shows, {}, "demo"},
      {"below here", dir_.Path(), {}, "Shows/My.Shows/DEMO"},
      {"--drive-c: relative", dir_.File("work"), {"--drive-c", dir_.File("Shows")}, "My.Shows/DEMO"},
      {"--drive-c: rooted", dir_.File("work"), {"--drive-c", dir_.File("Shows")}, "\\MY.SHOWS\\DEMO"},
      {"--drive-c: rooted with the drive", dir_.File("work"), {"--drive-c", dir_.File("Shows")}, "C:/My.Shows/DEMO"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.name);
    PlayerRun run;
    run.workDir = c.workDir;
    run.keys = "Esc";
    run.hostOptions = c.hostOptions;
    run.playerArgs = {c.name, "L"};
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(FilesPlayed(r), "!00 !01 ");
  }
}

// Letters beyond ASCII reach the player's prompt from the keyboard as the
// PC's code page 437 codes; the host's names are UTF-8. Typed or given on
// the command line, the same name plays both files.
TEST_F(Names, ANameWithLettersBeyondAsciiPlaysTypedAtThePromptAsOnTheCommandLine) {
  const loomer::BuildResult built = loomer::BuildToDirectory(kShow, dir_.File("Übungen/Äpfel"));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "on the command line");
    PlayerRun run;
    run.workDir = dir_.Path();
    run.keys = typed ? "\"ÜBUNGEN/ÄPFEL/demo\" Enter Esc" : "Esc";
    if (!typed) run.playerArgs = {"Übungen/Äpfel/DEMO", "L"};
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(FilesPlayed(r), "!00 !01 ");
  }
}

TEST_F(Names, LoomerTakesTheSameNames) {
  const std::string shows = dir_.File("Shows/My.Shows");
  for (const std::string& name : {std::string("../Shows/My.Shows/DEMO"), std::string("..\\SHOWS\\my.shows\\demo"),
                                  shows + "/DEMO", shows + "/demo.!00"}) {
    SCOPED_TRACE(name);
    const std::string command = "cd '" + dir_.File("work") + "' && '" LL_LOOMER_PATH "' check '" + name + "' >'" +
                                dir_.File("out.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir_.Read("out.txt");
    EXPECT_NE(dir_.Read("out.txt").find("2 section files"), std::string::npos) << dir_.Read("out.txt");
  }
}

TEST_F(Names, DriveCKeepsItsRootAndAboveItNothingIsFound) {
  // With --drive-c the root is the directory given: ".." above it and the
  // host's absolute names do not reach out of it.
  for (const std::string& name : {std::string("../Shows/My.Shows/DEMO"), dir_.File("Shows/My.Shows/DEMO")}) {
    SCOPED_TRACE(name);
    PlayerRun run;
    run.workDir = dir_.Path();
    run.hostOptions = {"--drive-c", dir_.File("work")};
    run.playerArgs = {name, "L"};
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    EXPECT_EQ(r.stderrText, "lessonloom: " + name + ": not found (nor " + name + ".!00)\n");
  }
}

TEST_F(Names, ATildeTheShellExpandsPlays) {
  const std::string command = "cd '" + dir_.File("work") + "' && export HOME='" + dir_.Path() +
                              "' && exec '" LL_PLAYER_PATH "' --headless --keys Esc --trace '" +
                              dir_.File("trace.jsonl") + "' ~/Shows/My.Shows/DEMO L </dev/null >/dev/null 2>&1";
  const int status = std::system(("sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string trace = dir_.Read("trace.jsonl");
  EXPECT_NE(trace.find("DEMO.!01"), std::string::npos) << trace;
}

TEST_F(Names, CommandsRunInTheCurrentDirectory) {
  // The command interpreter writes where it ran.
  const std::string where = dir_.File("where.txt");
  dir_.Write("interpreter", "#!/bin/sh\npwd > '" + where + "'\n");
  ASSERT_EQ(::chmod(dir_.File("interpreter").c_str(), 0755), 0);
  for (const char* folder : {"work", "Shows"}) {
    const loomer::BuildResult built = loomer::BuildToDirectory(R"(
      [presentation]
      name = "CMD"
      [[section]]
      [[section.frame]]
      type = "R"
      text = "where"
    )",
                                                               dir_.File(folder));
    ASSERT_TRUE(built.ok()) << built.ErrorText();
  }
  const struct {
    std::vector<std::string> hostOptions;
    std::string expected;
  } kCases[] = {{{}, dir_.File("work")}, {{"--drive-c", dir_.File("Shows")}, dir_.File("Shows")}};
  for (const auto& c : kCases) {
    std::remove(where.c_str());
    PlayerRun run;
    run.workDir = dir_.File("work");
    run.hostOptions = c.hostOptions;
    run.hostOptions.insert(run.hostOptions.end(), {"--ems-kb", "0"});
    run.playerArgs = {"CMD", "L"};
    // COMSPEC as the player's environment gives it.
    setenv("COMSPEC", dir_.File("interpreter").c_str(), 1);
    const PlayerResult r = RunPlayer(run);
    unsetenv("COMSPEC");
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(r.Count("exec"), 1) << r.stderrText;
    EXPECT_EQ(dir_.Read("where.txt"), c.expected + "\n");
  }
}

}  // namespace
