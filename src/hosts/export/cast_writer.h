// Terminal recordings in the asciicast format, version 2: a header line
// (80 x 25, the PC's sixteen colours as the theme's palette) and one output
// event per picture, timed by the presentation's clock. Playable by
// the format's own players.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/common/ansi_screen.h"
#include "pc/output_files.h"

namespace exporthost {

// The PC's sixteen colours as "#rrggbb", in PC order (0 black, 1 blue, ...).
const char* PcColourHex(int pcColour);

// The header line (without the line end).
std::string CastHeader();
// One output event: [seconds, "o", "bytes"] with seconds to the millisecond.
std::string CastEvent(int64_t atMs, const std::string& bytes);
// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& utf8);

class CastRecorder {
 public:
  // False with a message when the file cannot be written.
  bool Open(const std::string& path, std::string& error);
  // The screen and cursor as presented at atMs; only the change is written.
  void Picture(const uint8_t* cells, const pc::CursorState& cursor, int64_t atMs);
  // Puts the rendition back at endMs and closes the file (it takes its
  // name only now, whole); false when writing failed, with `error` saying
  // why.
  bool Finish(int64_t endMs, std::string& error);

 private:
  pc::OutputFile file_;
  ansiscreen::ShownScreen shown_;
  int64_t lastMs_ = 0;
};

}  // namespace exporthost
