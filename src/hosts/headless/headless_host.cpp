#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <thread>

#include "pc/cp437.h"
#include "pc/run_ended.h"
#include "pc/screen_geometry.h"

namespace {

// A player that polls the keyboard without ever waiting would stop virtual
// time; after this many polls at one instant the clock moves on by 1 ms, so
// a time limit still ends such a run.
constexpr int64_t kPollsPerTick = 10000;
// Frames read in a row without one wait or key read: the presentation goes
// round and round in no time at all, and virtual time would only creep
// towards a --max-time. Past this many the limit counts as reached.
constexpr int64_t kFramesWithoutWaitLimit = 200000;

// Real-clock sleeps go in slices this long so that a stop request is seen.
constexpr int64_t kSleepSliceMs = 50;

std::atomic<int> gStopSignal{0};

}  // namespace

std::string ScreenText(const uint8_t* cells) {
  std::string text;
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    for (int col = 1; col <= pc::kScreenCols; ++col) text += pc::Cp437ToUtf8(cells[pc::CellOffset(col, row)]);
    text += '\n';
  }
  return text;
}

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
  gStopSignal = 0;
  start_ = std::chrono::steady_clock::now();
  screen_.fill(0);
  for (size_t i = 0; i < screen_.size(); i += 2) {
    screen_[i] = ' ';
    screen_[i + 1] = 0x07;
  }
  if (!options_.snapshotDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.snapshotDir, ec);
    if (ec || !std::filesystem::is_directory(options_.snapshotDir))
      error_ = "cannot make the snapshot directory " + options_.snapshotDir;
  }
  // A screen dump that could never be written is a bad option, said now
  // rather than after the whole run.
  if (!options_.dumpScreenPath.empty()) {
    const std::string problem = pc::OutputNameProblem(options_.dumpScreenPath);
    if (!problem.empty()) error_ = "cannot write the screen dump " + options_.dumpScreenPath + ": " + problem;
  }
  if (!options_.tracePath.empty()) {
    traceFile_ = std::make_unique<pc::OutputFile>();
    std::string error;
    if (!traceFile_->Open(options_.tracePath, pc::OutputKind::kStream, "the trace file", error)) {
      error_ = error;
      traceFile_.reset();
    }
  }
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) {
  std::copy(cells, cells + screen_.size(), screen_.begin());
  const bool cursorChanged = !cursorTraced_ || cursor.col != cursor_.col || cursor.row != cursor_.row ||
                             cursor.startLine != cursor_.startLine || cursor.endLine != cursor_.endLine;
  cursor_ = cursor;
  videoMode_ = videoMode;
  if (cursorChanged) {
    cursorTraced_ = true;
    TraceEvent event{NowMs(), "cursor", {}, {}, {}};
    AddCursor(event);
    Record(std::move(event));
  }
}

void HeadlessHost::AddCursor(TraceEvent& event) const {
  event.lists.emplace_back("cursor", std::vector<int64_t>{cursor_.col, cursor_.row});
  event.lists.emplace_back("shape", std::vector<int64_t>{cursor_.startLine, cursor_.endLine});
}

int64_t HeadlessHost::NowMs() {
  if (!options_.realClock) return nowMs_;
  if (options_.realTime.nowUs) return options_.realTime.nowUs() / 1000;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

void HeadlessHost::RequestStop(int signal) { gStopSignal = signal; }

void HeadlessHost::EndIfStopRequested() {
  // A plain load first: this runs for every frame and key poll, and an
  // exchange costs far more than a look.
  if (gStopSignal.load(std::memory_order_relaxed) == 0) return;
  const int signal = gStopSignal.exchange(0);
  if (signal != 0) throw pc::RunEnded{128 + signal, "signal " + std::to_string(signal), true};
}

void HeadlessHost::EndForLimit() { throw pc::RunEnded{kExitTimeLimit, "time limit reached", true}; }

void HeadlessHost::AdvanceTo(int64_t ms) {
  pollsWithoutTime_ = 0;
  const bool overLimit = options_.maxTimeMs >= 0 && ms > options_.maxTimeMs;
  const int64_t target = overLimit ? options_.maxTimeMs : ms;
  EndIfStopRequested();
  if (options_.realClock) {
    while (NowMs() < target) {
      SleepUntilUs(std::min(NowUs() + SliceUs(), target * 1000));
      EndIfStopRequested();
    }
  } else if (target > nowMs_) {
    nowMs_ = target;
  }
  if (overLimit) EndForLimit();
}

void HeadlessHost::WaitUntil(int64_t deadlineMs) {
  framesWithoutWait_ = 0;
  AdvanceTo(deadlineMs);
}

int64_t HeadlessHost::NowUs() {
  if (!options_.realClock) return nowMs_ * 1000;
  if (options_.realTime.nowUs) return options_.realTime.nowUs();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
}

void HeadlessHost::WaitUntilUs(int64_t deadlineUs) {
  // Virtual time counts whole milliseconds; a real clock sleeps to the very
  // microsecond, in slices so that a stop request is seen.
  framesWithoutWait_ = 0;
  if (!options_.realClock) {
    AdvanceTo((deadlineUs + 999) / 1000);
    return;
  }
  const int64_t limitUs = options_.maxTimeMs >= 0 ? options_.maxTimeMs * 1000 : std::numeric_limits<int64_t>::max();
  const int64_t targetUs = std::min(deadlineUs, limitUs);
  pollsWithoutTime_ = 0;
  EndIfStopRequested();
  for (int64_t now = NowUs(); now < targetUs; now = NowUs()) {
    SleepUntilUs(std::min(now + SliceUs(), targetUs));
    EndIfStopRequested();
  }
  if (deadlineUs > limitUs) EndForLimit();
}

int64_t HeadlessHost::SliceUs() const {
  return options_.realTime.longestSleepUs > 0 ? options_.realTime.longestSleepUs : kSleepSliceMs * 1000;
}

void HeadlessHost::SleepUntilUs(int64_t untilUs) {
  if (options_.realTime.sleepUntilUs) {
    options_.realTime.sleepUntilUs(untilUs);
    return;
  }
  const int64_t now = NowUs();
  if (untilUs > now)
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::microseconds(untilUs - now));
}

void HeadlessHost::ReleaseDueKeys() {
  const int64_t now = NowMs();
  while (nextKey_ < options_.keys.size()) {
    const ScriptKey& next = options_.keys[nextKey_];
    if (next.afterMs < 0 || lastPressMs_ + next.afterMs > now) break;
    lastPressMs_ += next.afterMs;
    buffer_.push_back(next.key);
    ++nextKey_;
  }
}

bool HeadlessHost::KeyReady() {
  EndIfStopRequested();
  ReleaseDueKeys();
  if (!buffer_.empty()) return true;
  if (!options_.realClock && ++pollsWithoutTime_ >= kPollsPerTick) {
    AdvanceTo(nowMs_ + 1);
    ReleaseDueKeys();
  }
  return !buffer_.empty();
}

pc::KeyStroke HeadlessHost::TakeKey(bool lineInput) {
  EndIfStopRequested();
  pollsWithoutTime_ = 0;
  framesWithoutWait_ = 0;
  ReleaseDueKeys();
  pc::KeyStroke key;
  if (!buffer_.empty()) {
    key = buffer_.front();
    buffer_.pop_front();
  } else {
    if (!lineInput) {
      TraceEvent wait{NowMs(), "wait_key", {}, {}, {}};
      wait.numbers.emplace_back("snapshot", TakeSnapshot());
      AddCursor(wait);
      Record(std::move(wait));
    }
    if (nextKey_ >= options_.keys.size()) {
      AwaitLiveKey();
      key = buffer_.front();
      buffer_.pop_front();
      return RecordKey(key);
    }
    const ScriptKey& next = options_.keys[nextKey_];
    if (next.afterMs >= 0) {
      const int64_t due = lastPressMs_ + next.afterMs;
      AdvanceTo(due);
      lastPressMs_ = due;
    } else {
      lastPressMs_ = NowMs();
    }
    ++nextKey_;
    key = next.key;
  }
  return RecordKey(key);
}

pc::KeyStroke HeadlessHost::RecordKey(pc::KeyStroke key) {
  TraceEvent read{NowMs(), "key", {}, {}, {}};
  read.numbers.emplace_back("char", key.ch);
  read.numbers.emplace_back("scan", key.scan);
  Record(std::move(read));
  return key;
}

void HeadlessHost::AwaitLiveKey() {
  if (!options_.realClock || !options_.realTime.awaitKey)
    throw pc::RunEnded{kExitKeysUsedUp, "key script used up", true};
  const int64_t limitUs = options_.maxTimeMs >= 0 ? options_.maxTimeMs * 1000 : std::numeric_limits<int64_t>::max();
  while (buffer_.empty()) {
    EndIfStopRequested();
    const int64_t untilUs = std::min(NowUs() + SliceUs(), limitUs);
    if (!options_.realTime.awaitKey(untilUs) && NowUs() >= limitUs) EndForLimit();
  }
}

void HeadlessHost::ToneOn(uint32_t freqHz) {
  TraceEvent event{NowMs(), "sound", {}, {}, {}};
  event.numbers.emplace_back("hz", freqHz);
  Record(std::move(event));
}

void HeadlessHost::ToneOff() { Record(TraceEvent{NowMs(), "nosound", {}, {}, {}}); }

void HeadlessHost::Bell() { Record(TraceEvent{NowMs(), "bell", {}, {}, {}}); }

void HeadlessHost::Observe(const pc::Note& note) {
  if (note.ev == "frame") {
    // A presentation whose frames lead round and round without ever waiting
    // never asks the host for anything else: let signals reach it, and let
    // virtual time creep on (as for polling) so that --max-time ends it.
    EndIfStopRequested();
    if (!options_.realClock && ++pollsWithoutTime_ >= kPollsPerTick) AdvanceTo(nowMs_ + 1);
    if (options_.maxTimeMs >= 0 && ++framesWithoutWait_ >= kFramesWithoutWaitLimit) {
      throw pc::RunEnded{kExitTimeLimit, "time limit reached: frames go round without ever waiting", true};
    }
  }
  // Nobody reads the trace: the event need not be made (frames are read a
  // million times a second).
  if (!options_.keepTrace && !traceFile_ && note.ev != "line_input") return;
  TraceEvent event{NowMs(), note.ev, {}, {}, {}};
  for (const auto& [name, value] : note.text) event.text.emplace_back(name, pc::Cp437StringToUtf8(value));
  for (const auto& field : note.numbers) event.numbers.push_back(field);
  if (note.ev == "line_input") event.numbers.emplace_back("snapshot", TakeSnapshot());
  Record(std::move(event));
  // A signal that came while a command ran ends the run as soon as the
  // command is over: its note comes once the swap space is given back.
  EndIfStopRequested();
}

void HeadlessHost::EndOfRun(int exitCode, const std::string& reason) {
  if (ended_) return;
  ended_ = true;
  const int snapshot = TakeSnapshot();
  if (!options_.dumpScreenPath.empty()) {
    const std::string failure = pc::WriteOutputFile(options_.dumpScreenPath,
                                                    std::string(screen_.begin(), screen_.end()), "the screen dump");
    if (!failure.empty()) outputFailures_.push_back(failure);
  }
  TraceEvent event{NowMs(), "exit", {}, {}, {}};
  event.numbers.emplace_back("code", exitCode);
  event.text.emplace_back("reason", reason);
  event.numbers.emplace_back("snapshot", snapshot);
  AddCursor(event);
  Record(std::move(event));
  std::string failure;
  if (traceFile_ && !traceFile_->Finish(failure)) outputFailures_.push_back(failure);
}

int HeadlessHost::TakeSnapshot() {
  Snapshot shot;
  shot.number = ++snapshotsTaken_;
  shot.cells = screen_;
  shot.cursor = cursor_;
  if (options_.keepSnapshots) snapshots_.push_back(shot);
  if (!options_.snapshotDir.empty()) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", shot.number);
    const std::string base = (std::filesystem::path(options_.snapshotDir) / name).string();
    std::string failure = pc::WriteOutputFile(base + ".bin", std::string(screen_.begin(), screen_.end()), "the snapshot");
    if (failure.empty()) failure = pc::WriteOutputFile(base + ".txt", ScreenText(screen_.data()), "the snapshot");
    if (failure.empty() && options_.writeSnapshotExtra && !options_.writeSnapshotExtra(shot, videoMode_, base))
      failure = "the snapshot " + base + ".png could not be written";
    // The first failure tells; the later ones of a full disk add nothing.
    if (!failure.empty() && !snapshotFailed_) {
      snapshotFailed_ = true;
      outputFailures_.push_back(failure);
    }
  }
  return shot.number;
}

void HeadlessHost::Record(TraceEvent event) {
  if (traceFile_) traceFile_->Write(TraceLine(event) + '\n');
  if (options_.keepTrace) trace_.push_back(std::move(event));
}
