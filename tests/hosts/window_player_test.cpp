// The lessonloom program with the window host, in SDL's dummy video driver:
// its options, and a whole run that ends by itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/player_run.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string stderrText;
};

Outcome RunWindowPlayer(const TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.Path() +
                              "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" LL_PLAYER_PATH
                              "' " + arguments + " </dev/null >/dev/null 2>stderr.txt";
  const int status = std::system(command.c_str());
  Outcome outcome;
  if (status != -1 && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.stderrText = dir.Read("stderr.txt");
  return outcome;
}

TEST(WindowPlayer, ARunThatEndsByItselfClosesTheWindowCleanly) {
  TempDir dir;
  // A name that is not there: the player says so in the window and ends.
  const Outcome outcome = RunWindowPlayer(dir, "--window --scale 1 NOFILE");
  EXPECT_EQ(outcome.exitCode, 2) << outcome.stderrText;
  EXPECT_EQ(outcome.stderrText, "lessonloom: NOFILE: not found (nor NOFILE.!00)\n");
}

TEST(WindowPlayer, BadWindowOptionsAreRefused) {
  TempDir dir;
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"--window --keys Enter NOFILE", 64, "does not take headless options"},
      {"--headless --window NOFILE", 64, "does not take headless options"},
      {"--scale 2 --snapshots shots NOFILE", 64, "does not take headless options"},
      {"--scale 0 NOFILE", 64, "--scale wants 1 to 8"},
      {"--scale 9 NOFILE", 64, "--scale"},
      {"--scale two NOFILE", 64, "--scale"},
      {"--scale", 64, "needs a value"},
      {"--window=yes NOFILE", 64, "takes no value"},
      {"--font /nonexistent/font.psf NOFILE", 70, "cannot use the font /nonexistent/font.psf"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunWindowPlayer(dir, c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.stderrText;
    EXPECT_NE(outcome.stderrText.find(c.message), std::string::npos) << c.arguments << "\n" << outcome.stderrText;
  }
}

}  // namespace
