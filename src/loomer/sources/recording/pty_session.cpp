/*
 * Runs a program in an 80 x 25 pseudo-terminal and records its screen and keys. One poll loop in
 * RecordSession passes output to the ShotTaker, sends script keys and the author's own keys to the
 * program, and mirrors the screen on the author's terminal. Time is either the monotonic clock or
 * a virtual one that moves only when the program's processes are found asleep. Signal handlers
 * merely set flags, which the loop reads on its next pass. After the loop, remaining output is
 * drained, the child is reaped and the recording is finished, in that order.
 */
#include "loomer/sources/recording/pty_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "hosts/common/ansi_screen.h"
#include "loomer/sources/recording/input_keys.h"
#include "loomer/sources/recording/screen_emulator.h"

namespace recording {
namespace {

constexpr char kStopKey = 0x1D;  // Ctrl-]
// At least this long between redraws in real time, so at most 25 a second.
constexpr int64_t kShowEveryMs = 40;
volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gEnd = 0;

void OnResize(int) { gResized = 1; }
void OnEnd(int) { gEnd = 1; }

// The monotonic clock keeps recorded times from jumping when the system's date is changed. 2 s and
// 345678901 ns give 2345.
int64_t RealMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The regular-file test is needed because directories usually pass the X_OK check as well.
bool Executable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whether every process of the session sid sleeps (none runs, waits for
// the disk or is ending), and whether one of them sleeps on a timer.
enum class Quiet { kNo, kTimer, kWaiting };
// The child's pid serves as sid, since forkpty makes the child leader of a new session; processes
// it starts are covered until they open a session of their own. Without /proc the answer is
// kWaiting.
Quiet SessionQuiet(pid_t sid) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc"), closedir);
  if (dir == nullptr) return Quiet::kWaiting;
  bool timer = false;
  while (dirent* e = readdir(dir.get())) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    // A process may end while it is read: its file then gives an error.
    const std::string base = std::string("/proc/") + e->d_name;
    const int fd = open((base + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char bytes[1024];
    const ssize_t n = read(fd, bytes, sizeof bytes - 1);
    close(fd);
    if (n <= 0) continue;
    const std::string text(bytes, static_cast<size_t>(n));
    const size_t name = text.rfind(')');  // after the program's name, which may hold anything
    if (name == std::string::npos || name + 2 >= text.size()) continue;
    // Skips the bracket and the space after it: "42 (a) b) S 1 42 42" leaves "S 1 42 42", the
    // state, parent, group and session. Searching from the front would stop inside the name "a)
    // b".
    std::istringstream rest(text.substr(name + 2));
    char state = 0;
    long ppid = 0, pgrp = 0, session = 0;
    rest >> state >> ppid >> pgrp >> session;
    if (session != sid) continue;
    // One busy process settles the answer for the whole session. Stopped processes (T, t) count as
    // quiet, while a zombie (Z) does not.
    if (state != 'S' && state != 'T' && state != 't' && state != 'I') return Quiet::kNo;
    const int wfd = open((base + "/wchan").c_str(), O_RDONLY | O_CLOEXEC);
    if (wfd >= 0) {
      char wchan[64];
      const ssize_t w = read(wfd, wchan, sizeof wchan - 1);
      close(wfd);
      // The kernel function a process sleeps in tells a timer from a wait for input:
      // hrtimer_nanosleep contains "sleep". An unreadable wchan leaves timer as it was.
      if (w > 0 && std::string(wchan, static_cast<size_t>(w)).find("sleep") != std::string::npos) timer = true;
    }
  }
  return timer ? Quiet::kTimer : Quiet::kWaiting;
}

// The author's terminal, raw while the recording lasts and given back as
// it was.
class AuthorTerminal {
 public:
  // Input and output are tested separately, as either may be redirected. In raw mode Ctrl-C
  // arrives as a byte for the program and raises no signal here. Drawing happens on the alternate
  // screen, which leaves the author's earlier text intact.
  AuthorTerminal() {
    keys_ = isatty(STDIN_FILENO) != 0;
    show_ = isatty(STDOUT_FILENO) != 0;
    if (keys_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    if (show_) Write("\x1b[?1049h\x1b[H\x1b[2J");
  }
  ~AuthorTerminal() {
    if (show_) Write("\x1b[0m\x1b[?25h\x1b[?1049l");
    // raw_ is set only after both tcgetattr and tcsetattr succeeded, so saved_ holds real settings
    // here.
    if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  bool Keys() const { return keys_; }
  bool Show() const { return show_; }
  void Write(const std::string& bytes) const {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = write(STDOUT_FILENO, bytes.data() + at, bytes.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      at += static_cast<size_t>(n);
    }
  }
  // The terminal's rows (25 when it cannot tell).
  static int Rows() {
    winsize w{};
    return ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_row > 0 ? w.ws_row : 25;
  }

 private:
  bool keys_ = false, show_ = false, raw_ = false;
  termios saved_{};
};

void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // The master is non-blocking: when the program is slow to read its input, wait up to 100 ms
    // for room, then try again.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

}  // namespace

// A name with a slash is taken as a path and not searched for. An empty entry in PATH means the
// current directory, so "/bin::/usr/bin" also tries "./name". The result is empty when nothing
// executable is found.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return Executable(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (Executable(candidate)) return candidate;
  }
  return "";
}

SessionResult RecordSession(const std::vector<std::string>& argv, const SessionOptions& options) {
  SessionResult result;
  const std::string program = argv.empty() ? "" : FindProgram(argv[0]);
  if (program.empty()) {
    result.error = (argv.empty() ? std::string("") : argv[0]) + ": command not found";
    result.exitCode = 127;
    return result;
  }
  winsize size{};
  // The size is given to forkpty so that the program finds 80 x 25 from its very first query.
  size.ws_col = pc::kScreenCols;
  size.ws_row = pc::kScreenRows;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    result.error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    result.exitCode = 2;
    return result;
  }
  if (pid == 0) {
    // The program sees a terminal the PC's screen can show: eight colours
    // and bold, 80 x 25.
    setenv("TERM", "xterm", 1);
    setenv("COLUMNS", "80", 1);
    setenv("LINES", "25", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    const std::string message = "loomer record: cannot run " + program + ": " + std::strerror(errno) + "\r\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
  }
  result.started = true;
  // Non-blocking reads let the final drain stop when no output is left, even if a background
  // process still holds the terminal open.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  struct sigaction resize {}, end{}, oldResize{}, oldTerm{}, oldHup{}, oldInt{};
  resize.sa_handler = OnResize;
  end.sa_handler = OnEnd;
  // Cleared before the handlers go in: a flag left by an earlier session cannot end this one, and
  // a signal arriving after this point is kept.
  gResized = 0;
  gEnd = 0;
  sigaction(SIGWINCH, &resize, &oldResize);
  sigaction(SIGTERM, &end, &oldTerm);
  sigaction(SIGHUP, &end, &oldHup);
  sigaction(SIGINT, &end, &oldInt);

  ScreenEmulator emulator(pc::kScreenCols, pc::kScreenRows);
  ShotTaker shots(emulator, options.shots);
  InputDecoder decoder;
  std::vector<char> buffer(64 * 1024);
  std::vector<std::string> warnings;
  {
    // Lives in this inner block so that the author's terminal is restored before the old signal
    // handlers return.
    AuthorTerminal author;
    ansiscreen::ShownScreen shown;
    const int64_t realStart = RealMs();
    int64_t virtualNow = 0;
    // Every time handed to the recording comes from this clock, so both modes share the code
    // below.
    auto now = [&]() { return options.virtualTime ? virtualNow : RealMs() - realStart; };
    size_t nextKey = 0;
    int64_t lastKeyMs = 0;
    int64_t lastActivityMs = 0;  // the last output or key
    int quietLooks = 0;          // looks in a row that found the program asleep
    // Lets the first redraw through at time 0: 0 - (-40) is not below 40.
    int64_t lastShownMs = -kShowEveryMs;
    int64_t messageUntil = -1;
    bool outputOpen = true, changed = true;
    int status = 0;
    bool exited = false;

    auto typeKey = [&](pc::KeyStroke key) {
      WriteAll(master, emulator.KeyBytes(key));
      shots.Key(now(), key);
      lastKeyMs = now();
      lastActivityMs = now();
    };
    // A redraw refused for coming too soon leaves changed set, so a later pass draws it. Virtual
    // time has no such limit, as its clock may stand still between outputs.
    auto show = [&](bool force) {
      if (!author.Show() || (!changed && !force)) return;
      if (!force && now() - lastShownMs < kShowEveryMs && !options.virtualTime) return;
      Screen cells;
      pc::CursorState cursor;
      std::set<char32_t> ignored;
      emulator.Take(options.shots.cropLeft, options.shots.cropTop, cells, cursor, ignored);
      author.Write(ansiscreen::RenderUpdate(shown, cells.data(), cursor));
      lastShownMs = now();
      changed = false;
    };

    while (outputOpen) {
      if (gEnd) {
        result.stopped = true;
        break;
      }
      if (gResized) {
        gResized = 0;
        // The program keeps its 80 x 25; the author is told so below it.
        shown.valid = false;
        changed = true;
        show(true);
        const int rows = AuthorTerminal::Rows();
        // Row 26 lies just under the program's 25; a terminal of 24 rows gets the message on its
        // last row instead.
        author.Write("\x1b[" + std::to_string(std::min(rows, 26)) +
                     ";1H\x1b[0;30;47m loomer record: the program's screen stays 80 x 25; the new size is not "
                     "passed on \x1b[0m");
        messageUntil = now() + 3000;
      }
      if (messageUntil >= 0 && now() >= messageUntil) {
        messageUntil = -1;
        author.Write("\x1b[0m\x1b[2J");
        shown.valid = false;
        changed = true;
      }
      // The script's next key, when its time has come.
      int64_t keyDue = -1;
      if (nextKey < options.keys.size()) {
        const ScriptKey& k = options.keys[nextKey];
        // A key without a time waits until the program has been quiet for
        // the idle time since its last output (or the last key).
        if (k.afterMs >= 0)
          keyDue = lastKeyMs + k.afterMs;
        else if (shots.Settled())
          keyDue = std::max(lastActivityMs + options.shots.idleMs, now());
      }
      if (keyDue >= 0 && now() >= keyDue) {
        typeKey(options.keys[nextKey++].key);
        // Start over, as the typed key changes the times on which the next key depends. Keys due
        // at the same moment go out one per pass.
        continue;
      }
      shots.Advance(now());
      show(false);
      if (now() >= options.maxMs) {
        result.stopped = true;
        break;
      }
      // What to wait for, and until when.
      int64_t deadline = shots.NextDeadline();
      if (keyDue >= 0) deadline = deadline < 0 ? keyDue : std::min(deadline, keyDue);
      if (messageUntil >= 0) deadline = deadline < 0 ? messageUntil : std::min(deadline, messageUntil);
      if (changed && author.Show()) deadline = deadline < 0 ? now() + kShowEveryMs : std::min(deadline, now() + kShowEveryMs);
      pollfd fds[2] = {{master, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const nfds_t count = author.Keys() ? 2 : 1;
      int timeout = -1;
      if (options.virtualTime) {
        timeout = 5;  // a look at the program's processes this often
      } else if (deadline >= 0) {
        // Never sleeps beyond a second, so the end flag and maxMs are looked at regularly even
        // when the next deadline is far off.
        timeout = static_cast<int>(std::clamp<int64_t>(deadline - now(), 0, 1000));
      } else {
        timeout = 1000;
      }
      const int ready = poll(fds, count, timeout);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) {
        if (!options.virtualTime) continue;
        const Quiet quiet = SessionQuiet(pid);
        quietLooks = quiet == Quiet::kNo ? 0 : quietLooks + 1;
        // Nothing has run for three looks: time moves on to what comes
        // next. With nothing to come, the program waits for a key: after
        // a second of it (and none of its processes on a timer), the
        // script having none left, the recording ends.
        if (quietLooks >= 3 && deadline >= 0) {
          // The jump goes straight to the deadline: a key due at 5000 is typed after about 15 ms
          // of real quiet. max keeps the clock from running backwards, and the reset gives the
          // program three new looks to react.
          virtualNow = std::max(virtualNow, deadline);
          quietLooks = 0;
        } else if (quietLooks >= 200 && deadline < 0 && quiet == Quiet::kWaiting &&
                   nextKey >= options.keys.size()) {
          result.stopped = true;
          warnings.push_back("the program waited for a key after the last of the script's; the recording ends there");
          break;
        }
        continue;
      }
      quietLooks = 0;
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(master, buffer.data(), buffer.size());
        if (n > 0) {
          // Fed at once, never queued: a flood costs time, not memory.
          shots.Output(now(), buffer.data(), static_cast<size_t>(n));
          lastActivityMs = now();
          changed = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          // On Linux the master reports EIO, not end of file, once the last holder of the terminal
          // has closed it.
          outputOpen = false;  // the program (and all it started) let go of the terminal
        }
      }
      if (count == 2 && (fds[1].revents & POLLIN)) {
        char keys[256];
        const ssize_t n = read(STDIN_FILENO, keys, sizeof keys);
        if (n <= 0) continue;
        std::string bytes(keys, static_cast<size_t>(n));
        const size_t stop = bytes.find(kStopKey);
        // Bytes typed before the stop key still reach the program; the stop key and what follows
        // it are dropped.
        if (stop != std::string::npos) bytes.resize(stop);
        WriteAll(master, bytes);
        for (const pc::KeyStroke& k : decoder.Push(bytes)) shots.Key(now(), k);
        if (stop != std::string::npos) {
          result.stopped = true;
          break;
        }
      }
      // Reaping the child does not end the loop, because processes it started may still be writing
      // to the terminal. exited prevents a second wait for the same pid.
      if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    }
    // Whatever the program still had to say, then its end.
    for (;;) {
      const ssize_t n = read(master, buffer.data(), buffer.size());
      if (n <= 0) break;
      shots.Output(now(), buffer.data(), static_cast<size_t>(n));
    }
    // The program gets a hang-up first and up to a second (50 waits of 20 ms) to leave by itself.
    if (!exited && result.stopped) {
      kill(pid, SIGHUP);
      for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) != pid; ++i) usleep(20000);
      // 0 means still running. If the loop above has already reaped the child, this call returns
      // -1 and status keeps the value found there.
      if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
      }
      exited = true;
    }
    if (!exited) waitpid(pid, &status, 0);
    // A death by signal is reported as shells do: SIGKILL (9) gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // Virtual time does not pass by itself at the end, so the idle time is added to it here.
    result.recording = shots.Finish(now() + (options.virtualTime ? options.shots.idleMs : 0));
    result.recording.warnings.insert(result.recording.warnings.end(), warnings.begin(), warnings.end());
  }
  close(master);
  sigaction(SIGWINCH, &oldResize, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  sigaction(SIGHUP, &oldHup, nullptr);
  sigaction(SIGINT, &oldInt, nullptr);
  return result;
}

}  // namespace recording
