// A video recording of a run, as the recording host sees it: the recorder
// itself lives in the video module, so that a run without one never loads
// the video libraries.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/sound/tone_recording.h"
#include "pc/host.h"

namespace exporthost {

class VideoRecorder {
 public:
  virtual ~VideoRecorder() = default;
  // The screen (colour attributes, as the pictures take them) and the
  // cursor as they were presented at atMs; mono: a monochrome adapter's
  // cursor. Times never go back.
  virtual void Picture(const uint8_t* cells, const pc::CursorState& cursor, bool mono, int64_t atMs) = 0;
  // What the speaker did, at its time (never before the last picture's).
  virtual void Tone(const sound::ToneEvent& event) = 0;
  // The run ended at endMs: the last frames and sound are written and the
  // file takes its name. False with a message (the file is then not
  // there); errorNumber is the system's error number when the system
  // refused (a full disk), else 0.
  virtual bool Finish(int64_t endMs, std::string& error, int& errorNumber) = 0;
  // The run was interrupted: nothing is kept.
  virtual void Abandon() = 0;
};

}  // namespace exporthost
