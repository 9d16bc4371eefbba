// The screens of a session, taken as it goes: output is fed to the emulator
// the moment it comes (never queued), and a screen is kept once it has
// settled. Time is whatever the caller says it is, so the same steps serve
// a live session, a file read at once, and tests in virtual time.
#pragma once
#include <cstdint>
#include <string>

#include "loomer/sources/recording/recording.h"
#include "loomer/sources/recording/screen_emulator.h"

namespace recording {

struct ShotOptions {
  int64_t idleMs = 500;     // a screen has settled after this long without output
  int64_t sampleMs = 1000;  // output that never pauses is sampled this often
  int cropLeft = 1;         // the terminal's cell shown at the top left (from 1)
  int cropTop = 1;
};

class ShotTaker {
 public:
  ShotTaker(ScreenEmulator& emulator, const ShotOptions& options) : emulator_(emulator), options_(options) {}

  // Output of the program at atMs (times never go back: an earlier one is
  // taken as the latest time seen).
  void Output(int64_t atMs, const char* bytes, size_t n);
  // A key pressed at atMs: the screen showing is kept, ended by the key.
  void Key(int64_t atMs, pc::KeyStroke key);
  // A marker's label, for the next screen kept.
  void Marker(int64_t atMs, const std::string& label);
  // Keeps the screen if it has settled by atMs.
  void Advance(int64_t atMs);
  // When Advance next has something to do (-1: nothing, until more output).
  int64_t NextDeadline() const;
  // True when nothing has been shown since the last screen was kept.
  bool Settled() const { return !pending_; }
  // The session ended at atMs: the last screen is kept, and the recording
  // handed over.
  Recording Finish(int64_t atMs);

  // The recording so far (for tests and progress).
  const Recording& Current() const { return recording_; }

 private:
  int64_t Now(int64_t atMs);
  void Keep(int64_t atMs);

  ScreenEmulator& emulator_;
  ShotOptions options_;
  Recording recording_;
  bool pending_ = false;
  int64_t lastOutputMs_ = 0;
  int64_t sampledMs_ = 0;  // the first output since the last kept screen
  int64_t nowMs_ = 0;
  std::string marker_;
};

}  // namespace recording
