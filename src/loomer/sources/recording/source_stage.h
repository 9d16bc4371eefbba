// A recording as a presentation's source: a frame for each screen that
// settled, labelled by its marker or shot1, shot2 ..., a comment with its
// time in the recording, the keys echoed as they were typed as the frame's
// typed text, the key that ended a screen as its wait (or a timed wait),
// and rows that every frame shares as a layer. Pure: what it writes depends
// on the recording and the options alone.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "loomer/sources/recording/recording.h"

namespace recording {

enum class WaitKind {
  kKeys,   // a frame a key ended waits for that key ('S')
  kAny,    // ... for any key ('A')
  kTimed,  // every frame waits for the time it showed ('T')
};

struct StageOptions {
  WaitKind waits = WaitKind::kKeys;
  double speed = 1.0;        // 2: twice as fast; timed waits and typing
  int64_t maxWaitMs = 5000;  // the longest timed wait, before the speed
  std::string name = "DEMO";  // the presentation's name
  std::string origin;         // what was recorded, for the first comment
};

// One frame of the source, as planned.
struct PlannedFrame {
  size_t shot = 0;      // the recording's screen it shows
  std::string label;
  std::string marker;   // the marker that falls on it, or ""
  int64_t atMs = 0;     // its time in the recording
  std::string typed;    // code page 437 characters typed onto it, or ""
  std::optional<uint8_t> typedAttr;  // their colour where it is not the screen's
  int typingSpeed = 0;  // the source's typing_speed for them
  char type = 'T';      // 'T', 'A' or 'S'
  std::optional<pc::KeyStroke> key;  // an 'S' frame's key
  int waitTenths = 0;   // a 'T' frame's wait
};

// Rows that look the same on every frame (and are not blank), as a layer.
struct SharedRows {
  int first = 0;  // rows first .. last, from 1
  int last = 0;
  std::string name;
};

// Whether `after` is `before` with ch written at its cursor and the cursor
// one cell on: the program echoed the key as it was typed.
bool IsEcho(const Shot& before, const Shot& after, uint8_t ch);
// The typing_speed whose pause after a character is nearest msPerChar.
int TypingSpeedFor(double msPerChar);
// The frames of a recording.
std::vector<PlannedFrame> PlanFrames(const Recording& rec, const StageOptions& options);
// The runs of rows shared by every frame's screen (none for fewer than two
// frames).
std::vector<SharedRows> FindSharedRows(const Recording& rec, const std::vector<PlannedFrame>& frames);
// "1:02.345" (minutes, seconds, milliseconds).
std::string TimeText(int64_t ms);

// Writes the screen keys (attr, screen, colours ...) of a whole screen.
using ScreenWriter = std::function<void(const Screen&, std::ostream&)>;

struct StageSummary {
  size_t frames = 0;
  size_t typedTexts = 0;
  size_t layers = 0;
};
StageSummary WriteRecordingSource(const Recording& rec, const StageOptions& options, const ScreenWriter& writeScreen,
                                  std::ostream& out);

// A name for the presentation's files from a file or command name: its
// letters and digits, upper-cased, at most 8 ("DEMO" when none).
std::string PresentationNameFrom(const std::string& text);

}  // namespace recording
