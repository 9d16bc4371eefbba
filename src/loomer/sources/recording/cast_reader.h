// asciicast files (versions 1 and 2), as terminal recorders write them, read
// as a recording: the output is replayed into the emulator in the order of
// its times, input events ("i") are keys, markers ("m") label the screen
// they fall on, resizes ("r") resize the emulator. Version 2 is read line by
// line as it is replayed, so that a long recording takes no more memory
// than a short one.
#pragma once
#include <istream>
#include <string>

#include "loomer/sources/recording/recording.h"
#include "loomer/sources/recording/shot_taker.h"

namespace recording {

struct CastResult {
  bool ok = false;
  std::string error;  // "line 3: ...", when not ok: nothing is to be written
  Recording recording;
  int version = 0;
  int width = 0;  // the terminal's size in the header
  int height = 0;
  size_t events = 0;  // events taken
};

// The largest terminal a recording may have, and the longest line of a
// version 2 file (a version 1 file is one JSON text of at most kMaxCastBytes).
constexpr int kMaxCastSide = 1000;
constexpr size_t kMaxCastLine = 64u << 20;
constexpr size_t kMaxCastBytes = 256u << 20;

CastResult ReadCast(std::istream& in, const ShotOptions& options);

}  // namespace recording
