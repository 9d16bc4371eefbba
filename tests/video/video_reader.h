// Reading back the videos the tests write, with the same FFmpeg libraries
// that wrote them: the streams, every video frame (its time stamp and its
// pixels in RGB) and the sound as samples.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/pictures.h"

namespace videotest {

struct VideoFile {
  std::vector<std::string> streamKinds;  // "video" / "audio", in order
  std::string videoCodec;
  std::string audioCodec;
  std::string pixelFormat;
  int width = 0;
  int height = 0;
  int fpsNum = 0;
  int fpsDen = 1;
  std::vector<int64_t> framePts;  // in frames (the stream's time base turned to 1/fps)
  int sampleRate = 0;
  std::vector<float> samples;  // mono, -1 .. 1, from the start of the sound
};

// Reads the whole file; onFrame (may be empty) sees every decoded frame's
// index and RGB pixels. False with a message.
bool ReadVideo(const std::string& path, VideoFile& video,
               const std::function<void(int64_t index, const exporttest::Picture& rgb)>& onFrame, std::string& error);

// Peak signal-to-noise ratio of b against a, in dB (infinity when equal).
double Psnr(const exporttest::Picture& a, const exporttest::Picture& b);

// The first sample at or after `from` whose level is above `level`; -1 when none.
int64_t FirstSoundAt(const std::vector<float>& samples, int64_t from, float level);
// The frequency of a square wave between two samples, counted from its
// rising edges.
double FrequencyHz(const std::vector<float>& samples, int64_t from, int64_t to, int sampleRate);

}  // namespace videotest
