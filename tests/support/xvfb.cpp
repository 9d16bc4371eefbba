#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Servers that look for a free display number at the same moment (tests
// running side by side) take each other's sockets and lock files: one of
// them then cannot be reached. Their starts take turns, across processes,
// until each has named its display (and ending one waits for its turn too).
class StartTurn {
 public:
  StartTurn() : fd_(::open("/tmp/lessonloom-xvfb-start.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StartTurn() {
    if (fd_ >= 0) ::close(fd_);
  }
  StartTurn(const StartTurn&) = delete;
  StartTurn& operator=(const StartTurn&) = delete;

 private:
  int fd_;
};

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
  const StartTurn turn;
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const std::string fd = std::to_string(fds[1]);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // The server picks a free display number and writes it to the pipe.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  auto end = [](pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  };
  end(managerPid_);
  // A server on its way out removes its socket and lock file by name: not
  // while another one is taking that name.
  const StartTurn turn;
  end(pid_);
}

bool XvfbDisplay::StartWindowManager() {
  if (!Started()) return false;
  managerPid_ = ::fork();
  if (managerPid_ == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::setenv("DISPLAY", name_.c_str(), 1);
    ::execlp("matchbox-window-manager", "matchbox-window-manager", "-use_titlebar", "no", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (managerPid_ < 0) return false;
  // It is there once the root window names it as the manager ("window id #
  // 0x..."; before that xprop says "no such atom on any window"). A window
  // mapped before then is never managed, so this waits as long as a busy
  // machine may need (20 s at the most), and gives up at once if it died.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id #") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(managerPid_, &status, WNOHANG) == managerPid_) {
      managerPid_ = -1;
      return false;
    }
    ::usleep(50 * 1000);
  }
  return false;
}

std::string XvfbDisplay::Run(const std::string& command) const {
  const std::string full = "export DISPLAY=" + name_ + "; " + command;
  FILE* out = ::popen(full.c_str(), "r");
  if (out == nullptr) return "";
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
  ::pclose(out);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}
