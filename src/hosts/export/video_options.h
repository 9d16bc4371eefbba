// Video recordings (MP4, WebM) as the program sees them before the video
// module is loaded: the options, their checks, the container a file name
// asks for, and the pure decisions of the frame clock and the pictures.
#pragma once
#include <cstdint>
#include <string>

#include "pc/host.h"
#include "pc/screen_geometry.h"

namespace exporthost {

enum class VideoContainer { kUnknown, kMp4, kWebm };

struct VideoOptions {
  int scale = 2;          // every PC pixel as scale x scale (whole numbers keep letters sharp)
  int fps = 30;           // constant frame rate
  bool lossless = false;  // every picture stored exactly (4:4:4, no loss)
  int threads = 0;        // encoder threads; 0: as many as the encoder likes
  // The run's expected length, for the progress bar's time left; below 0
  // when not known.
  int64_t expectMs = -1;
  bool progress = false;  // the progress bar on standard error
  // Where captions and the keys pressed would be drawn over the pictures;
  // neither is drawn yet (the recorder has the place for them).
};

constexpr int kMaxVideoScale = 8;
constexpr int kMaxVideoFps = 120;
constexpr int kVideoCellWidth = 8;
constexpr int kVideoSampleRateHz = 48000;

// The container the file name's ending asks for (.mp4, .webm, in any case).
VideoContainer VideoContainerOf(const std::string& path);
// "" when the recording can be made, else what is wrong with path or options.
std::string CheckVideoOptions(const std::string& path, const VideoOptions& options);

// The frame clock: frame k stands at k / fps seconds and shows the last
// screen presented at or before that moment, so a screen presented between
// two frames shows from the next.
//   FramesBefore: how many frames stand before atMs (frames 0 .. n-1).
int64_t FramesBefore(int64_t atMs, int fps);
//   The moment of frame k, in whole milliseconds (rounded down).
int64_t FrameTimeMs(int64_t frame, int fps);
//   The audio sample at which frame k begins.
int64_t FrameStartSample(int64_t frame, int fps, int sampleRateHz);
//   The frames of a run that ended at endMs: every frame up to the first at
//   or after the end, which shows the last screen.
int64_t FramesOfRun(int64_t endMs, int fps);

// The cells as they show at a moment whose text blink is in its hidden half
// (textVisible false): every blinking cell shows only its background. The
// blink bit stays, so the picture of either phase is drawn the same way.
void BlinkedCells(const uint8_t* cells, bool textVisible, uint8_t* out);

// The progress bar's line, without the carriage return: the frames done of
// the frames expected (total below 0: not known), and the time left when
// it is known (leftSeconds below 0: not).
std::string ProgressLine(int64_t done, int64_t total, int fps, double leftSeconds, int width);

}  // namespace exporthost
