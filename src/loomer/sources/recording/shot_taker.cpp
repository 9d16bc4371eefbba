/*
 * Turns a timed stream of output, keys and markers into the list of screens a recording keeps.
 * Output feeds the emulator at once and sets pending_; Advance, Key or Finish then has Keep read
 * the screen back and clear it. Each time given passes through Now, so the clock never runs
 * backwards. The caller has to call Advance by the time NextDeadline gives, or a settled screen
 * waits for the next event. Finish moves the recording out, so it comes last.
 */
#include "loomer/sources/recording/shot_taker.h"

#include <algorithm>

namespace recording {
namespace {

bool SameCursor(const pc::CursorState& a, const pc::CursorState& b) {
  return a.col == b.col && a.row == b.row && a.startLine == b.startLine && a.endLine == b.endLine;
}

}  // namespace

int64_t ShotTaker::Now(int64_t atMs) {
  nowMs_ = std::max(nowMs_, atMs);
  return nowMs_;
}

void ShotTaker::Output(int64_t atMs, const char* bytes, size_t n) {
  const int64_t t = Now(atMs);
  // A screen that settled before these bytes must be kept first, since feeding them changes it.
  // With idleMs 500, output at 0 and again at 700 keeps the first screen with time 0.
  Advance(t);
  emulator_.Feed(bytes, n);
  if (!pending_) sampledMs_ = t;
  pending_ = true;
  lastOutputMs_ = t;
  Advance(t);
}

void ShotTaker::Keep(int64_t atMs) {
  // Cleared even when the screen is then dropped as a duplicate or at the limit, so that no
  // deadline stays behind.
  pending_ = false;
  Shot shot;
  shot.atMs = atMs;
  emulator_.Take(options_.cropLeft, options_.cropTop, shot.cells, shot.cursor, recording_.replaced);
  recording_.title = emulator_.Title();
  std::vector<Shot>& shots = recording_.shots;
  // A screen that looks as the last one kept adds nothing, unless a key
  // ended that one.
  if (!shots.empty() && !shots.back().key && shots.back().cells == shot.cells &&
      SameCursor(shots.back().cursor, shot.cursor))
    return;
  if (shots.size() >= kMaxShots) {
    ++recording_.shotsLeftOut;
    return;
  }
  shot.marker = std::move(marker_);
  marker_.clear();
  shots.push_back(std::move(shot));
}

void ShotTaker::Advance(int64_t atMs) {
  const int64_t t = Now(atMs);
  if (!pending_) return;
  if (t - lastOutputMs_ >= options_.idleMs) {
    // The screen is dated from its last output, not from the moment the silence was noticed.
    Keep(lastOutputMs_);
  } else if (t - sampledMs_ >= options_.sampleMs) {
    // Output that never stops for the idle time: a sample, and the next
    // one a sample time later.
    Keep(t);
    // Keep has cleared this. Set again, it lets the idle time still end the run; if nothing more
    // came, Keep finds the same screen and drops it.
    pending_ = true;
    sampledMs_ = t;
  }
}

int64_t ShotTaker::NextDeadline() const {
  if (!pending_) return -1;
  // Output at 0, 400 and 800 with the default times gives min(1300, 1000), so a sample is due at
  // 1000.
  return std::min(lastOutputMs_ + options_.idleMs, sampledMs_ + options_.sampleMs);
}

void ShotTaker::Key(int64_t atMs, pc::KeyStroke key) {
  const int64_t t = Now(atMs);
  Advance(t);
  if (pending_) Keep(lastOutputMs_);
  std::vector<Shot>& shots = recording_.shots;
  if (shots.empty() || shots.back().key) {
    // Nothing new shows since the last key (or nothing showed yet): the
    // same screen again, ended by this key.
    Shot shot;
    shot.atMs = t;
    if (shots.empty()) {
      emulator_.Take(options_.cropLeft, options_.cropTop, shot.cells, shot.cursor, recording_.replaced);
    } else {
      shot.cells = shots.back().cells;
      shot.cursor = shots.back().cursor;
    }
    if (shots.size() >= kMaxShots) {
      ++recording_.shotsLeftOut;
      return;
    }
    shot.marker = std::move(marker_);
    marker_.clear();
    shots.push_back(std::move(shot));
  }
  shots.back().key = key;
  shots.back().keyAtMs = t;
}

void ShotTaker::Marker(int64_t atMs, const std::string& label) {
  Advance(atMs);
  marker_ = label;
}

Recording ShotTaker::Finish(int64_t atMs) {
  const int64_t t = Now(atMs);
  if (pending_) Keep(lastOutputMs_);
  // Ensures at least one shot, which the calls of back() below rely on.
  if (recording_.shots.empty()) Keep(0);
  if (!marker_.empty() && recording_.shots.back().marker.empty()) recording_.shots.back().marker = marker_;
  recording_.endMs = std::max(t, recording_.shots.back().atMs);
  if (emulator_.leftOut > 0)
    recording_.warnings.push_back(std::to_string(emulator_.leftOut) +
                                  " control sequence(s) beyond what the terminal emulator takes (more than 16 "
                                  "parameters, a parameter of more than 5 digits, more than 64 bytes) were left out");
  return std::move(recording_);
}

}  // namespace recording
