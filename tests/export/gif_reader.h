// Reads an animated GIF back, frame by frame, for the tests of the
// recorder: every frame laid over the ones before it (as a viewer shows
// them), as RGB, with its delay.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace giftest {

using Rgb = std::array<uint8_t, 3>;

struct ShownFrame {
  int delayCs = 0;
  int left = 0, top = 0, width = 0, height = 0;  // the rectangle the frame stored
  std::vector<Rgb> canvas;                       // the whole picture once it is shown (when kept)
};

struct Animation {
  int width = 0;
  int height = 0;
  bool loops = false;  // a loop block is present
  std::vector<ShownFrame> frames;
};

// Called for every frame with its start (the delays before it, in
// centiseconds) and the whole picture once it is shown.
using FrameSeen = std::function<void(size_t index, int64_t startCs, const std::vector<Rgb>& canvas)>;

// False with a message when the bytes are not a GIF this reader follows.
// The whole picture is kept in every frame unless `seen` is given (a long
// recording holds hundreds of frames); then it is handed to `seen` only.
bool ReadGif(const std::string& bytes, Animation& animation, std::string& error, const FrameSeen& seen = nullptr);

}  // namespace giftest
