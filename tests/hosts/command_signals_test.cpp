// Signals that end the run while a frame's command runs, on the terminal
// host in a pseudo-terminal: the first is passed to the command's process
// group and the player ends as soon as the command has; a second one, or
// the grace time, kills the group. Whatever the signals, the player ends
// with 128 + the first, the terminal is given back, the swap file is gone
// and nothing of the command's group is left running.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

constexpr int kTimeoutMs = 20000;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
const char kSwapFile[] = "@!@#$^%.%()";

// The command's scripts. Each writes its process group to `pgid` and then
// `started`. "dies" ends on any of the signals; "hangs" notes each one in
// `got` and goes on.
const char kDies[] = R"(cut -d' ' -f5 /proc/$$/stat > pgid
: > started
sleep 600
)";
const char kHangs[] = R"(for s in INT TERM HUP QUIT; do trap "echo $s >> got" $s; done
cut -d' ' -f5 /proc/$$/stat > pgid
: > started
while :; do sleep 1; done
)";

std::string SignalName(int sig) {
  switch (sig) {
    case SIGINT: return "INT";
    case SIGTERM: return "TERM";
    case SIGHUP: return "HUP";
    default: return "QUIT";
  }
}

// Processes of the group that still run (zombies waiting for their reaper
// count as ended).
int LiveMembers(int pgid) {
  int live = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    // A process may end between the listing and the read: its stat is then
    // simply gone (a stream would throw on the read's ESRCH).
    const int fd = open((std::string("/proc/") + e->d_name + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    if (got <= 0) continue;
    const std::string stat(buffer, static_cast<size_t>(got));
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 > stat.size()) continue;
    std::istringstream rest(stat.substr(nameEnd + 2));
    char state = 0;
    int ppid = 0;
    int pgrp = 0;
    rest >> state >> ppid >> pgrp;
    if (pgrp == pgid && state != 'Z' && state != 'X') ++live;
  }
  closedir(proc);
  return live;
}

class CommandSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    // A command that dies by SIGQUIT would leave a core file.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // The interpreter becomes the command's script itself: the script is
    // the process the player waits for.
    dir_.Write("interp", "#!/bin/sh\nexec sh -c \"exec $2\"\n");
    ASSERT_EQ(chmod(dir_.File("interp").c_str(), 0755), 0);
    dir_.Write("dies.sh", kDies);
    dir_.Write("hangs.sh", kHangs);
  }

  // Starts the player on a command frame running `script`, and waits until
  // the command runs.
  void Start(ptytest::PtyTerminal& term, const std::string& script) {
    const loomer::BuildResult built = loomer::BuildToDirectory(R"(
      [presentation]
      name = "CMD"
      [[section]]
      [[section.frame]]
      type = "R"
      screen = "Before the command"
      text = "sh )" + script + R"("
      [[section.frame]]
      type = "A"
      screen = "After the command"
      next = "end"
    )",
                                                               dir_.Path());
    ASSERT_TRUE(built.ok()) << built.ErrorText();
    // No expanded memory: the player swaps to its file.
    ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "--ems-kb", "0", "CMD", "L"},
                           {"COMSPEC=" + dir_.File("interp")}, dir_.Path()));
    ASSERT_TRUE(term.PumpUntil([&] { return dir_.Exists("started"); }, kTimeoutMs)) << "the command never ran";
    pgid_ = std::atoi(dir_.Read("pgid").c_str());
    ASSERT_GT(pgid_, 1);
    EXPECT_FALSE(dir_.ScratchFiles(kSwapFile).empty()) << "the player is not swapped out to its file";
  }

  // The command noted the signal (so the player has passed it on).
  bool Got(ptytest::PtyTerminal& term, int sig) {
    return term.PumpUntil([&] { return dir_.Read("got").find(SignalName(sig)) != std::string::npos; }, kTimeoutMs);
  }

  // How the player ended, and what it left.
  void ExpectEndedInOrder(ptytest::PtyTerminal& term, int firstSig, const std::string& what) {
    const int status = term.WaitExit(kTimeoutMs);
    ASSERT_TRUE(WIFEXITED(status)) << what << ": status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + firstSig) << what;
    EXPECT_FALSE(term.AltScreen()) << what;
    EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag) << what;
    EXPECT_EQ(term.Modes().c_iflag, term.StartModes().c_iflag) << what;
    EXPECT_TRUE(dir_.ScratchFiles(kSwapFile).empty()) << what << ": the swap file is left";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LiveMembers(pgid_) > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(LiveMembers(pgid_), 0) << what << ": the command's group is left running";
  }

  TempDir dir_;
  int pgid_ = 0;
};

TEST_F(CommandSignals, TheFirstSignalEndsTheCommandAndThenThePlayer) {
  for (int sig : kSignals) {
    ptytest::PtyTerminal term(25, 80);
    Start(term, "dies.sh");
    term.Signal(sig);
    ExpectEndedInOrder(term, sig, "SIG" + SignalName(sig));
    for (const char* f : {"started", "pgid"}) std::remove(dir_.File(f).c_str());
  }
}

TEST_F(CommandSignals, ASecondSignalKillsACommandThatGoesOn) {
  for (int first : kSignals) {
    for (int second : kSignals) {
      const std::string what = "SIG" + SignalName(first) + " then SIG" + SignalName(second);
      ptytest::PtyTerminal term(25, 80);
      Start(term, "hangs.sh");
      term.Signal(first);
      ASSERT_TRUE(Got(term, first)) << what << ": not passed to the command";
      term.Signal(second);
      ExpectEndedInOrder(term, first, what);
      for (const char* f : {"started", "pgid", "got"}) std::remove(dir_.File(f).c_str());
    }
  }
}

TEST_F(CommandSignals, ACommandThatGoesOnIsKilledAfterTheGraceTime) {
  ptytest::PtyTerminal term(25, 80);
  Start(term, "hangs.sh");
  const auto sent = std::chrono::steady_clock::now();
  term.Signal(SIGTERM);
  ASSERT_TRUE(Got(term, SIGTERM));
  ExpectEndedInOrder(term, SIGTERM, "SIGTERM alone");
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(4500));
}

}  // namespace
