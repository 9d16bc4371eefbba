// How a run that cannot play says so: the program's exit code and its one
// line on the standard error, for runtime files that are not there, cannot
// be read, are not regular files (a FIFO, a device, a socket: refused at
// once, never waited on) or are damaged; and loomer's reason for the same.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "loomer/commands.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

bool ScreenShows(const std::array<uint8_t, 4000>& screen, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (RowText(screen.data(), row).find(text) != std::string::npos) return true;
  return false;
}

// A directory of odd things under runtime files' names.
class OddFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo(dir_.File("FIFO.!00").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir_.File("DIR.!00").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/dev/null", dir_.File("NULL.!00").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir_.File("ZERO.!00").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP.!00", dir_.File("LOOP.!00").c_str()), 0);
    dir_.Write("EMPTY.!00", std::string());
    dir_.Write("SECRET.!00", std::string("x"));
    ASSERT_EQ(::chmod(dir_.File("SECRET.!00").c_str(), 0), 0);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir_.File("SOCK.!00");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
  }

  TempDir dir_;
  int socket_ = -1;
};

struct EndCase {
  const char* name;
  int exitCode;
  const char* line;  // on the standard error, after "lessonloom: "
  bool rootCanRead;  // as root the file reads after all: skipped then
};

const EndCase kEndCases[] = {
    {"NONE", 2, "NONE: not found (nor NONE.!00)", true},
    {"NONE.X", 2, "NONE.X: not found", true},
    {"FIFO", 2, "FIFO.!00: not a regular file (a FIFO)", true},
    {"FIFO.!00", 2, "FIFO.!00: not a regular file (a FIFO)", true},
    {"SOCK", 2, "SOCK.!00: not a regular file (a socket)", true},
    {"NULL", 2, "NULL.!00: not a regular file (a character device)", true},
    {"ZERO.!00", 2, "ZERO.!00: not a regular file (a character device)", true},
    {"/dev/null", 2, "/dev/null: not a regular file (a character device), and /dev/null.!00 is not found", true},
    {"/dev/zero", 2, "/dev/zero: not a regular file (a character device), and /dev/zero.!00 is not found", true},
    {"DIR", 2, "DIR.!00: is a directory", true},
    {"LOOP", 2, "LOOP.!00: too many symbolic links", true},
    {"SECRET", 2, "SECRET.!00: permission denied", false},
    {"EMPTY", 65, "EMPTY.!00: damaged runtime file (the frame at byte 0 cannot be played)", true},
};

TEST_F(OddFiles, ThePlayerNamesTheFileAndTheReasonAndExitsWithItsCode) {
  for (const EndCase& c : kEndCases) {
    if (!c.rootCanRead && ::geteuid() == 0) continue;
    SCOPED_TRACE(c.name);
    PlayerRun run;
    run.workDir = dir_.Path();
    run.playerArgs = {c.name, "L"};
    run.wallClockLimitS = 10;  // a run that waited on the file would be killed
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    EXPECT_EQ(r.stderrText, std::string("lessonloom: ") + c.line + "\n");
    // The screen says it the player's own way.
    if (c.exitCode == 2) {
      EXPECT_TRUE(ScreenShows(r.finalScreen, "Sorry ... that file was not found!"));
    } else {
      EXPECT_EQ(r.Events("box").size(), 1u);
    }
  }
}

TEST_F(OddFiles, LoomerGivesTheTrueReason) {
  const struct {
    const char* name;
    const char* reason;
  } kCases[] = {
      {"FIFO", "FIFO.!00: not a regular file (a FIFO)"},
      {"SOCK", "SOCK.!00: not a regular file (a socket)"},
      {"NULL", "NULL.!00: not a regular file (a character device)"},
      {"DIR", "DIR.!00: is a directory"},
      {"LOOP", "LOOP.!00: too many symbolic links"},
      {"NONE", "no section file"},
  };
  for (const auto& c : kCases) {
    for (const char* command : {"check", "list"}) {
      SCOPED_TRACE(std::string(command) + " " + c.name);
      std::ostringstream out, err;
      const int code = loomer::RunLoomer({command, dir_.File(c.name)}, out, err);
      EXPECT_EQ(code, 2);
      EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
    }
  }
  // The program itself, on a FIFO: refused at once, not waited on.
  const std::string command = "timeout -s KILL 10 '" LL_LOOMER_PATH "' check '" + dir_.File("FIFO") + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
