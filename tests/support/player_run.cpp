/*
 * Starts the player as a child process and gathers what it leaves behind, with helpers that keep a
 * test's files and environment apart. RunPlayer hands the child paths inside a temporary directory
 * of its own, waits for it to end, then reads the trace, snapshots, screen dump and output streams
 * into the result. That directory goes when RunPlayer returns, so the result holds copies of the
 * contents and no paths.
 */
#include "player_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file and an empty one both give "", which lets RunPlayer read files the player may
  // never have written.
  if (!in) return "";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "lessonloom-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer ending in NUL; the finished
  // name is read back from it.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

ScopedVariable::ScopedVariable(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // had_ keeps a variable that was set to "" apart from one that was not set at all, so that the
    // destructor restores the first and unsets the second.
    had_ = true;
    old_ = old;
  }
  if (value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

ScopedVariable::~ScopedVariable() {
  if (had_) {
    ::setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failed removal instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  const fs::path p = fs::path(path_) / name;
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  Write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempDir::Read(const std::string& name) const { return ReadAll(File(name)); }

bool TempDir::Exists(const std::string& name) const { return fs::exists(fs::path(path_) / name); }

std::vector<std::string> TempDir::ScratchFiles(const std::string& base) const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 matches only at the start: with base "DEMO", "DEMO" and "DEMO.12-ab" are
    // kept, "DEMO2" is not.
    if (name == base || name.rfind(base + ".", 0) == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<TraceEvent> PlayerResult::Events(const std::string& ev) const {
  std::vector<TraceEvent> out;
  for (const auto& e : trace)
    if (e.ev == ev) out.push_back(e);
  return out;
}

int PlayerResult::Count(const std::string& ev) const {
  int n = 0;
  for (const auto& e : trace)
    if (e.ev == ev) ++n;
  return n;
}

const TraceEvent* PlayerResult::First(const std::string& ev) const {
  for (const auto& e : trace)
    if (e.ev == ev) return &e;
  return nullptr;
}

PlayerResult RunPlayer(const PlayerRun& run) {
  TempDir out;
  const std::string tracePath = out.File("trace.jsonl");
  const std::string snapDir = out.File("snapshots");
  const std::string dumpPath = out.File("screen.bin");
  const std::string stdoutPath = out.File("stdout.txt");
  const std::string stderrPath = out.File("stderr.txt");

  std::vector<std::string> args = {LL_PLAYER_PATH};
  if (run.headless)
    args.insert(args.end(), {"--headless", "--trace", tracePath, "--snapshots", snapDir, "--dump-screen", dumpPath});
  if (!run.keys.empty()) {
    args.push_back("--keys");
    args.push_back(run.keys);
  }
  args.insert(args.end(), run.hostOptions.begin(), run.hostOptions.end());
  if (!run.playerArgs.empty() && run.dashesBeforePlayerArgs) args.push_back("--");
  args.insert(args.end(), run.playerArgs.begin(), run.playerArgs.end());
  // The pointers lead into the strings of args, which must not change from here until execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!run.workDir.empty() && ::chdir(run.workDir.c_str()) != 0) ::_exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 marks a set-up step that failed in the child and 127 a failed execv; the caller sees
    // either as exitCode.
    if (in < 0 || o < 0 || e < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::alarm(static_cast<unsigned>(run.wallClockLimitS));  // survives exec: a hung player dies
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  PlayerResult result;
  if (pid < 0) return result;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);

  result.trace = ParseTraceText(ReadAll(tracePath), &result.badTraceLines);
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/%04d", n);
    const std::string bin = ReadAll(snapDir + name + ".bin");
    // A full screen is 80 x 25 cells of 2 bytes, 4000 in all. The first number without such a file
    // ends the list, so 0001 and 0002 followed by a gap give two snapshots.
    if (bin.size() != 4000) break;
    PlayerSnapshot shot;
    std::memcpy(shot.cells.data(), bin.data(), 4000);
    shot.text = ReadAll(snapDir + name + ".txt");
    result.snapshots.push_back(std::move(shot));
  }
  const std::string dump = ReadAll(dumpPath);
  if (dump.size() == 4000) std::memcpy(result.finalScreen.data(), dump.data(), 4000);
  result.stdoutText = ReadAll(stdoutPath);
  result.stderrText = ReadAll(stderrPath);
  return result;
}
