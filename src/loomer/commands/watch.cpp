// loomer play --watch: the source and the files it uses are watched through
// the kernel's change notices (inotify); each save rebuilds and plays again
// from the frame that was showing. A build error leaves the last good build
// playing and says what is wrong on the terminal's bottom line.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "loomer/commands/play.h"
#include "pc/signal_actions.h"
#include "runfile/format.h"

namespace loomer {
namespace {

namespace fs = std::filesystem;

// Events a moment apart (an editor's write, then its rename) are one save.
constexpr int kSettleMs = 25;
constexpr int kInterrupted = 130;  // the player's exit code after Ctrl-C

int gSignalPipe[2] = {-1, -1};

void NoteSignal(int sig) {
  const char c = static_cast<char>(sig);
  const ssize_t ignored = write(gSignalPipe[1], &c, 1);
  (void)ignored;
}

// The directories watched, each with the names in it that count. A save by
// rename arrives as a move to the name; a save in place as the close after
// writing, so a half-written file is never read.
class Watches {
 public:
  Watches() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~Watches() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  void Watch(const std::vector<std::string>& files) {
    names_.clear();
    for (const std::string& f : files) {
      std::error_code ec;
      fs::path p = fs::absolute(f, ec);
      const std::string dir = p.parent_path().string();
      auto it = dirs_.find(dir);
      if (it == dirs_.end()) {
        const int wd = inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        if (wd < 0) continue;
        it = dirs_.emplace(dir, wd).first;
      }
      names_[it->second].insert(p.filename().string());
    }
  }

  // Reads what has come; true when a watched file was saved.
  bool TakeEvents() {
    bool saved = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len == 0 || (e->mask & IN_CREATE) != 0) continue;  // a new file is saved when it is closed
        auto it = names_.find(e->wd);
        if (it != names_.end() && it->second.count(e->name)) saved = true;
      }
    }
    return saved;
  }

 private:
  int fd_;
  std::map<std::string, int> dirs_;
  std::map<int, std::set<std::string>> names_;
};

// Whether fd is readable within timeoutMs.
bool Readable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

// The frame the player last logged: its section and position.
std::optional<StartPlace> LastFrame(const std::string& log) {
  std::ifstream f(log);
  std::string file;
  int64_t pos = -1;
  if (!(f >> file >> pos)) return std::nullopt;
  const std::string number = runfile::SectionNumberOf(file);
  if (number.size() != 2 || pos < 0) return std::nullopt;
  return StartPlace{std::atoi(number.c_str()), static_cast<int32_t>(pos)};
}

}  // namespace

std::vector<std::string> StatusRows(const std::string& line, int columns, int rows) {
  std::vector<std::string> out;
  const size_t width = static_cast<size_t>(std::max(columns, 1));
  // Cut at blanks where a row has one, else at the width.
  size_t at = 0;
  while (at < line.size() && static_cast<int>(out.size()) < std::max(rows, 1)) {
    size_t take = std::min(width, line.size() - at);
    if (at + take < line.size()) {
      const size_t blank = line.rfind(' ', at + take);
      if (blank != std::string::npos && blank > at) take = blank - at + 1;
    }
    std::string row = line.substr(at, take);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out.push_back(row);
    at += take;
  }
  if (out.empty()) out.emplace_back();
  return out;
}

namespace {

class Session {
 public:
  Session(const PlayRequest& request, std::ostream& err) : request_(request), err_(err) {}

  int Run() {
    if (!folder_.Ok()) {
      err_ << "loomer play: cannot make a private folder for the build\n";
      return 2;
    }
    if (!watches_.Ok()) {
      err_ << "loomer play: cannot watch files for changes (inotify)\n";
      return 2;
    }
    frameLog_ = (fs::path(folder_.Path()) / "frames.log").string();
    haveModes_ = isatty(0) && tcgetattr(0, &modes_) == 0;
    watches_.Watch({request_.source});
    if (!Rebuild()) return 2;
    int code = 0;
    for (;;) {
      pollfd fds[2] = {{gSignalPipe[0], POLLIN, 0}, {watches_.Fd(), POLLIN, 0}};
      // The timeout looks after a player that ended by itself, and puts a
      // build's message back where the player drew over it.
      const int ready = poll(fds, 2, child_ > 0 || statusShown_ ? 100 : -1);
      if (ready < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) {
        char sig = 0;
        if (read(gSignalPipe[0], &sig, 1) == 1 && sig == SIGINT) code = kInterrupted;
        break;
      }
      if (!ReapChild()) {
        code = kInterrupted;
        break;
      }
      if ((fds[1].revents & POLLIN) && watches_.TakeEvents()) {
        while (Readable(watches_.Fd(), kSettleMs)) watches_.TakeEvents();
        ClearStatus();
        if (!Rebuild()) break;
      } else if (statusShown_ && child_ > 0) {
        // A player still drawing (a transition, typed text) may have
        // painted over the message: every save's result stays in sight.
        ShowStatus(status_);
      }
    }
    StopChild();
    ClearStatus();
    // The shell's prompt at the start of a line, whatever the player left.
    if (isatty(2)) {
      const ssize_t ignored = write(2, "\r", 1);
      (void)ignored;
    }
    return code;
  }

 private:
  // False when the session cannot go on (a source that cannot be read, a
  // --start label that no frame has).
  bool Rebuild() {
    BuildResult built = BuildForPlay(request_.source);
    std::vector<std::string> files{request_.source};
    // What the last good build read, and what this one read up to its fault.
    files.insert(files.end(), goodInputs_.begin(), goodInputs_.end());
    files.insert(files.end(), built.inputs.begin(), built.inputs.end());
    watches_.Watch(files);
    // A source that cannot be read at all (a folder, say) has nothing to
    // play or to watch yet: said once, and the session ends.
    if (!haveGood_ && built.fileTrouble) {
      err_ << built.ErrorText();
      return false;
    }
    if (!built.ok()) {
      ShowStatus(built.errors.front().Text());
      return true;
    }
    StartPlace start;
    if (!haveGood_) {
      if (!request_.startLabel.empty()) {
        std::string error;
        auto place = PlaceOfLabel(built, request_.startLabel, error);
        if (!place) {
          err_ << "loomer play: " << error << "\n";
          return false;
        }
        start = *place;
      }
    } else if (auto showing = LastFrame(frameLog_)) {
      start = PlaceAfterRebuild(good_, *showing, built);
    } else {
      start = lastStart_;
    }
    StopChild();
    if (const std::string bad = WriteBuild(folder_.Path(), built); !bad.empty()) {
      ShowStatus("loomer play: " + bad);
      return true;
    }
    good_ = std::move(built);
    goodInputs_ = good_.inputs;
    haveGood_ = true;
    lastStart_ = start;
    child_ = StartPlayerProcess(PlayerCommand(request_, good_, start, frameLog_), folder_.Path());
    if (child_ < 0) ShowStatus("loomer play: cannot start the player");
    return true;
  }

  // False when the viewer interrupted the player (Ctrl-C, which the player
  // reads as a key): that leaves the session too.
  bool ReapChild() {
    if (child_ <= 0) return true;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) != child_) return true;
    child_ = -1;
    RestoreTerminal();
    if ((WIFEXITED(status) && WEXITSTATUS(status) == kInterrupted) ||
        (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT))
      return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
      ShowStatus("loomer play: cannot start the player " + PlayerProgram());
    else
      ShowStatus("loomer play: the presentation has ended; save to play it again, Ctrl-C to leave");
    return true;
  }

  // The player ends its run in order on SIGTERM; one that has not after
  // three seconds is killed, and the terminal's modes are put back.
  void StopChild() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    int status = 0;
    for (int waitedMs = 0; waitpid(child_, &status, WNOHANG) == 0; waitedMs += 10) {
      if (waitedMs == 3000) kill(child_, SIGKILL);
      usleep(10000);
    }
    child_ = -1;
    RestoreTerminal();
  }

  void RestoreTerminal() {
    if (haveModes_) tcsetattr(0, TCSANOW, &modes_);
  }

  // The message at the foot of the terminal, over whatever the player drew
  // there, on as many rows as it needs (it stands only until the next good
  // save); a plain line when standard error is no terminal.
  void ShowStatus(const std::string& text) {
    std::string line = text;
    for (char& c : line)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    winsize size{};
    if (!isatty(2) || ioctl(2, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
      if (text != status_ || !statusShown_) {
        err_ << line << "\n";
        err_.flush();
      }
      status_ = text;
      return;
    }
    const std::vector<std::string> rows = StatusRows(line, size.ws_col, size.ws_row);
    ClearStatus();
    std::string out = "\0337";
    const int top = size.ws_row - static_cast<int>(rows.size()) + 1;
    for (size_t i = 0; i < rows.size(); ++i)
      out += "\033[" + std::to_string(top + static_cast<int>(i)) + ";1H\033[0;1;37;41m" + rows[i] + "\033[K\033[0m";
    out += "\0338";
    const ssize_t ignored = write(2, out.data(), out.size());
    (void)ignored;
    status_ = text;
    statusRows_ = static_cast<int>(rows.size());
    statusShown_ = true;
  }

  void ClearStatus() {
    if (!statusShown_) return;
    winsize size{};
    if (ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) {
      std::string out = "\0337";
      for (int row = std::max(1, size.ws_row - statusRows_ + 1); row <= size.ws_row; ++row)
        out += "\033[" + std::to_string(row) + ";1H\033[0m\033[2K";
      out += "\0338";
      const ssize_t ignored = write(2, out.data(), out.size());
      (void)ignored;
    }
    statusShown_ = false;
  }

  const PlayRequest& request_;
  std::ostream& err_;
  PrivateFolder folder_;
  Watches watches_;
  std::string frameLog_;
  BuildResult good_;
  std::vector<std::string> goodInputs_;
  bool haveGood_ = false;
  StartPlace lastStart_;
  pid_t child_ = -1;
  bool statusShown_ = false;
  std::string status_;  // the message shown at the foot
  int statusRows_ = 1;  // the rows it took
  termios modes_{};
  bool haveModes_ = false;
};

}  // namespace

int WatchAndPlay(const PlayRequest& request, std::ostream& err) {
  if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    err << "loomer play: cannot set up the watch\n";
    return 2;
  }
  static constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
  pc::CatchSignals(kEnding, {.handler = NoteSignal});
  // Ctrl-C reaches the player as well, which ends its own run.
  int code = 0;
  {
    Session session(request, err);
    code = session.Run();
  }
  close(gSignalPipe[0]);
  close(gSignalPipe[1]);
  return code;
}

}  // namespace loomer
