// The headless host: a virtual clock (every wait returns at once and moves
// time on), keys from a script, screen snapshots and a JSON-lines trace.
// Every end-to-end test runs here; tests may also use it in-process.
//
// Run ends it causes (thrown as pc::RunEnded):
//   exit code 3  the player waits for a key and the script is used up;
//   exit code 4  virtual time would pass the time limit;
//   128 + N      signal N arrived (see RequestStop).
// Both leave the trace and the snapshots complete.
//
// Trace events (see trace.h): key {char, scan} when the player reads a key;
// wait_key {snapshot, cursor, shape} when it begins to wait for a key with
// none waiting; line_input {snapshot, max} when line input begins; cursor
// {cursor, shape} when the cursor shown has moved or changed its shape;
// sound {hz}; nosound; bell; exit {code, reason, snapshot, cursor, shape};
// and every pc::Observe note as its ev with its fields (text fields given in
// code page 437 are written as UTF-8). cursor is [column, row], 1-based;
// shape is [start, end] as the adapter holds them (a hidden cursor as it
// was hidden).
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"
#include "hosts/headless/trace.h"
#include "pc/host.h"
#include "pc/output_files.h"
#include "pc/screen_geometry.h"

constexpr int kExitKeysUsedUp = 3;
constexpr int kExitTimeLimit = 4;

struct Snapshot;

// A real clock and a live keyboard of the embedding's own (the web page),
// used instead of the thread's clock and sleeps when set.
struct RealTimeHooks {
  std::function<int64_t()> nowUs;                     // microseconds since the run began
  std::function<void(int64_t untilUs)> sleepUntilUs;  // gives the thread back meanwhile
  // Called when the player waits for a key, none is pressed and the script
  // is used up: returns true once a key has been pressed (Press), false at
  // untilUs. Unset: a script used up ends the run.
  std::function<bool(int64_t untilUs)> awaitKey;
  // The longest sleep or key wait before the host looks for a stop request
  // again; 0: the host's own slice. An embedding that wakes its waits
  // itself when a stop is asked for can wait longer, and wakes less often.
  int64_t longestSleepUs = 0;
};

struct HeadlessOptions {
  std::vector<ScriptKey> keys;
  std::string snapshotDir;     // DIR/NNNN.bin and DIR/NNNN.txt; "" for none
  std::string dumpScreenPath;  // the final video memory; "" for none
  std::string tracePath;       // JSON lines; "" for none
  int64_t maxTimeMs = -1;      // below 0: no limit
  bool realClock = false;      // real time instead of virtual (benchmarks)
  RealTimeHooks realTime;      // with realClock: whose clock and keyboard
  // Keep every trace event in memory for Trace() (in-process tests). The
  // program writes its trace to a file only, so a long run does not grow.
  bool keepTrace = true;
  // Keep every snapshot in memory for Snapshots() (in-process tests). The
  // program only writes them to snapshotDir, so memory stays flat.
  bool keepSnapshots = true;
  // Also called for every snapshot written to snapshotDir, with its path
  // without an extension (DIR/NNNN), to write more forms of it beside the
  // cells (a picture); false when it could not.
  std::function<bool(const Snapshot& shot, uint8_t videoMode, const std::string& basePath)> writeSnapshotExtra;
};

using ScreenCells = std::array<uint8_t, pc::kScreenBytes>;

struct Snapshot {
  int number = 0;  // 1, 2, ... as in the file names
  ScreenCells cells{};
  pc::CursorState cursor;
};

// 25 lines of 80 characters, each ending in a line feed, in UTF-8.
std::string ScreenText(const uint8_t* cells);

class HeadlessHost : public pc::Host {
 public:
  explicit HeadlessHost(HeadlessOptions options);
  ~HeadlessHost() override;

  // False when an output file or directory could not be made; Error() says
  // which.
  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override;
  bool KeyReady() override;
  pc::KeyStroke TakeKey(bool lineInput) override;
  int64_t NowMs() override;
  void WaitUntil(int64_t deadlineMs) override;
  int64_t NowUs() override;
  void WaitUntilUs(int64_t deadlineUs) override;
  void ToneOn(uint32_t freqHz) override;
  void ToneOff() override;
  void Bell() override;
  void StepAside() override {}
  void ComeBack() override {}
  void Observe(const pc::Note& note) override;
  void EndIfStopped() override { EndIfStopRequested(); }
  void EndOfRun(int exitCode, const std::string& reason) override;
  std::vector<std::string> OutputFailures() const override { return outputFailures_; }

  // A key pressed on a live keyboard (RealTimeHooks::awaitKey), taken after
  // the keys pressed before it.
  void Press(pc::KeyStroke key) { buffer_.push_back(key); }

  // Asks the running host to end the run at its next wait or key request
  // (exit code 128 + signal). Safe to call from a signal handler.
  static void RequestStop(int signal);

  // What happened so far, for tests in the same process.
  const std::vector<TraceEvent>& Trace() const { return trace_; }
  const std::vector<Snapshot>& Snapshots() const { return snapshots_; }
  const ScreenCells& LastPresented() const { return screen_; }
  const pc::CursorState& LastCursor() const { return cursor_; }
  uint8_t LastVideoMode() const { return videoMode_; }
  size_t KeysLeft() const { return options_.keys.size() - nextKey_ + buffer_.size(); }
  bool RunOver() const { return ended_; }

 private:
  void ReleaseDueKeys();
  void AdvanceTo(int64_t ms);  // moves the clock on, honouring the limit
  int TakeSnapshot();
  void Record(TraceEvent event);
  void AddCursor(TraceEvent& event) const;
  [[noreturn]] void EndForLimit();
  void EndIfStopRequested();
  void SleepUntilUs(int64_t untilUs);
  int64_t SliceUs() const;
  void AwaitLiveKey();  // the script is used up: a key of the live keyboard
  pc::KeyStroke RecordKey(pc::KeyStroke key);

  HeadlessOptions options_;
  std::string error_;
  std::vector<std::string> outputFailures_;  // each output that could not be written whole
  bool snapshotFailed_ = false;
  std::unique_ptr<pc::OutputFile> traceFile_;  // made only for a trace
  std::vector<TraceEvent> trace_;
  std::vector<Snapshot> snapshots_;
  int snapshotsTaken_ = 0;
  ScreenCells screen_{};
  pc::CursorState cursor_;
  bool cursorTraced_ = false;  // a cursor event has told cursor_ already
  uint8_t videoMode_ = 3;

  size_t nextKey_ = 0;                // next script key not yet pressed
  int64_t lastPressMs_ = 0;           // when the previous script key was pressed
  std::deque<pc::KeyStroke> buffer_;  // pressed, not yet taken

  int64_t nowMs_ = 0;  // virtual clock
  int64_t pollsWithoutTime_ = 0;
  int64_t framesWithoutWait_ = 0;  // frames read since the engine last waited
  std::chrono::steady_clock::time_point start_;
  bool ended_ = false;
};
