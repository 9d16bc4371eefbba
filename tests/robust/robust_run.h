// Whole runs of the player for the robustness tests: the bundled tour built
// in memory, keys from a seeded generator, and PlayerMain played in-process
// on the headless host with what a run must never break checked afterwards
// (the stack budget, the heap, scratch files, the exit code).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "loomer/build/build.h"

namespace robust {

// The tour (samples/demo/demo.toml), built once per test program.
const loomer::BuildResult& Tour();

// Writes the built sections as NAME.!NN into dir.
void WriteBuilt(const loomer::BuildResult& built, const std::string& dir);

// A key script of `count` keys from a small generator of its own (the same
// keys for a seed on every compiler and library); about one key in five is
// timed. `withExitKey` false leaves out F10, the tour's exit key, so that
// runs go deeper.
std::string RandomKeys(uint32_t seed, int count, bool withExitKey);

struct InProcessRun {
  std::string dir;                // drive C: and the files' place
  std::vector<std::string> args;  // the player's command line
  std::string keys;               // a key script
  uint32_t heapKb = 480;
  uint32_t emsKb = 4096;
  bool mono = false;
  int64_t maxTimeMs = 300000;
  // Above 0: the host ends the run at this wait (for time or for a key;
  // 1 is the first) with kEndedAtWaitExitCode, as a signal would.
  int64_t endAtWait = 0;
};

inline constexpr int kEndedAtWaitExitCode = 5;

struct InProcessResult {
  int exitCode = -1;
  std::string reason;
  bool returned = false;                // PlayerMain came back by itself
  bool stackGivenBack = false;          // the stack budget is as it was at boot
  bool heapGivenBack = false;           // every heap block but the hot-key table is back in the free list
  std::string boxes;                    // the codes of every message box shown, in order
  int frames = 0;                       // frames read
  int64_t waits = 0;                    // waits for time or for a key
  std::vector<std::string> leftBehind;  // files in dir that were not there before
  std::string exception;                // what() of anything else that was thrown
};

// Whether the run ended in one of the defined ways: by the headless host
// (3, 4), normally (0), or by itself with the code that its last box names
// (2 a missing file, 65 a damaged one, 67 a shortage). "" when it did,
// otherwise what was wrong.
std::string UndefinedEnd(const InProcessResult& r);

// Plays in-process; COMSPEC names /bin/true, so no frame's text reaches a
// shell.
InProcessResult PlayInProcess(const InProcessRun& run);

}  // namespace robust
