// Save to screen: `loomer play --watch` runs in a pseudo-terminal on a
// presentation of 43 frames (defaults, a footer layer, boxes); each
// iteration saves the source as an editor does (a new file renamed over
// it) and times until the changed text reaches the terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Only the version differs between two calls, and its marker stands in each of the 43 frames, so
// one save changes them all and the first frame already shows it.
std::string Source(int version) {
  std::string s =
      "[presentation]\nname = \"WATCH\"\n[defaults]\nattr = \"light grey on blue\"\nlayers = [\"footer\"]\n"
      "[[layer]]\nname = \"footer\"\nrow = 25\nattr = \"black on cyan\"\n"
      "put = [ { row = 1, align = \"right\", text = \"page {page} of {pages} \" } ]\n[[section]]\n";
  for (int i = 0; i < 43; ++i) {
    s += "[[section.frame]]\nlabel = \"f" + std::to_string(i) + "\"\ntype = \"A\"\n";
    s += "boxes = [ { rect = [5, 3, 75, 20], line = \"double\", title = \"Frame " + std::to_string(i) + "\" } ]\n";
    s += "put = [ { box = [7, 5, 73, 18], text = \"A paragraph of text that is wrapped into its box, again and again, "
         "so that the build has work to do on every frame of the presentation.\" },\n";
    // The closing MARK ends the number: a search for SAVE1MARK does not match SAVE10MARK.
    s += "  { row = 2, text = \"SAVE" + std::to_string(version) + "MARK\" } ]\n";
  }
  return s;
}

void Save(const fs::path& dir, int version) {
  {
    // The inner block closes the stream, and so flushes it, before the rename; otherwise a reader
    // could find a file cut short under the final name.
    std::ofstream f(dir / ".watch.toml.new");
    f << Source(version);
  }
  fs::rename(dir / ".watch.toml.new", dir / "watch.toml");
}

// Reads what the terminal gets until it holds marker or timeoutMs passes.
bool WaitFor(int master, std::string& seen, const std::string& marker, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The search runs over everything gathered so far, so a marker split between two reads is still
  // found.
  while (seen.find(marker) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{master, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, and the deadline check above ends the
    // loop.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux, reading the master fails once the child side is closed, so a player that has
    // exited ends the wait early.
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void BM_WatchSaveToScreen(benchmark::State& state) {
  std::error_code ec;
  // Two levels up from this program and down again: build/bench/x leads to build/src/loomer.
  const fs::path loomer = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "src" / "loomer";
  char pattern[] = "/tmp/ll-watch-bench-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  int version = 0;
  Save(dir, version);
  int master = -1;
  winsize size{26, 80, 0, 0};
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // The child leaves by _exit, so the exit handlers and buffered output copied from the
    // benchmark process do not run or appear twice.
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execl(loomer.c_str(), "loomer", "play", "watch.toml", "--watch", "--no-sound", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string seen;
  if (pid < 0 || !WaitFor(master, seen, "SAVE0MARK", 10000)) {
    state.SkipWithError("loomer play --watch did not show the presentation");
  } else {
    for (auto _ : state) {
      seen.clear();
      // A number is never used again, so late output from an earlier save cannot pass for this
      // one.
      ++version;
      const std::string marker = "SAVE" + std::to_string(version) + "MARK";
      const auto start = std::chrono::steady_clock::now();
      Save(dir, version);
      if (!WaitFor(master, seen, marker, 10000)) {
        state.SkipWithError("the saved change did not reach the screen");
        break;
      }
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  if (pid > 0) {
    kill(pid, SIGTERM);
    std::string rest;
    // This marker is not expected: the wait drains the terminal until the player closes it or 2
    // seconds pass, so that the player is not held up writing to a full terminal while it shuts
    // down.
    WaitFor(master, rest, "\x01never", 2000);
    waitpid(pid, nullptr, 0);
  }
  if (master >= 0) close(master);
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_WatchSaveToScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
