// Running the built lessonloom program (LL_PLAYER_PATH) headless as a
// subprocess, and temporary directories for the files a test needs.
//
//   TempDir dir;
//   dir.Write("DEMO.!00", bytes);
//   PlayerRun run;
//   run.workDir = dir.Path();
//   run.keys = "Enter Esc";
//   run.playerArgs = {"DEMO", "L"};
//   PlayerResult r = RunPlayer(run);
//   EXPECT_EQ(r.exitCode, 0);
//   EXPECT_EQ(r.Count("bell"), 1);
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/trace.h"

// An environment variable set (or, for nullptr, unset) while the object
// lives, and put back as it was when it goes: the player runs get the
// test's environment.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value);
  ~ScopedVariable();
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A directory under /tmp, removed with everything in it when the object
// goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes (or replaces) a file below the directory, making subdirectories.
  void Write(const std::string& name, const std::string& bytes) const;
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  // The file's bytes, or "" when it cannot be read.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The names in the directory that are `base` itself or a run's scratch
  // file of it ("BASE.PID-RANDOM"), in name order.
  std::vector<std::string> ScratchFiles(const std::string& base) const;

 private:
  std::string path_;
};

struct PlayerRun {
  std::string workDir{};                   // the player's current directory; "" keeps the test's
  std::string keys{};                      // the key script (--keys); "" for none
  std::vector<std::string> hostOptions{};  // more host options, e.g. {"--max-time", "60000", "--mono"}
  std::vector<std::string> playerArgs{};   // the player's own command line
  // false: the player's arguments follow the host options without a "--"
  // between them, so that host options among them are taken as such.
  bool dashesBeforePlayerArgs = true;
  // false: none of --headless, --trace, --snapshots and --dump-screen is
  // given, so that the program chooses its host itself.
  bool headless = true;
  int wallClockLimitS = 120;  // a hung player is killed after this long
};

struct PlayerSnapshot {
  std::array<uint8_t, 4000> cells{};
  std::string text;  // 25 lines of UTF-8
};

struct PlayerResult {
  int exitCode = -1;  // -1 when the program did not end by itself
  int signal = 0;     // the signal that ended it, if one did
  std::vector<TraceEvent> trace;
  int badTraceLines = 0;
  std::vector<PlayerSnapshot> snapshots;  // [0] is 0001
  std::array<uint8_t, 4000> finalScreen{};
  std::string stdoutText;
  std::string stderrText;

  // Trace events named ev, in order.
  std::vector<TraceEvent> Events(const std::string& ev) const;
  int Count(const std::string& ev) const;
  // The first event named ev, or nullptr.
  const TraceEvent* First(const std::string& ev) const;
};

// Runs `lessonloom --headless --trace ... --snapshots ... --dump-screen ...
// [--keys KEYS] HOSTOPTIONS... [--] PLAYERARGS...` with standard input
// /dev/null, and collects what it left.
PlayerResult RunPlayer(const PlayerRun& run);
