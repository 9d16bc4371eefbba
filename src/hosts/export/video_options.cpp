// The video recording's options and pure decisions; the encoding itself is
// in the video module (video_encoder.cpp).
#include "hosts/export/video_options.h"

#include <algorithm>
#include <cstdio>

namespace exporthost {
namespace {

// Only text is folded to lower case, so end must already be given in lower case.
bool EndsWithNoCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = text[text.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

// Rounds to the nearest second and shows hours only from 3600 on: 59.6 gives 1:00, 3725 gives
// 1:02:05.
std::string Clock(double seconds) {
  const int64_t s = static_cast<int64_t>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

}  // namespace

VideoContainer VideoContainerOf(const std::string& path) {
  if (EndsWithNoCase(path, ".mp4")) return VideoContainer::kMp4;
  if (EndsWithNoCase(path, ".webm")) return VideoContainer::kWebm;
  return VideoContainer::kUnknown;
}

// The first problem found is the one returned. The lower bound on fps also keeps the frame clock's
// divisions by fps away from zero.
std::string CheckVideoOptions(const std::string& path, const VideoOptions& options) {
  if (VideoContainerOf(path) == VideoContainer::kUnknown)
    return "cannot tell the video container of '" + path + "': the name must end in .mp4 (H.264 and AAC) or .webm "
           "(VP9 and Opus)";
  if (options.scale < 1 || options.scale > kMaxVideoScale)
    return "the video scale must be from 1 to " + std::to_string(kMaxVideoScale);
  if (options.fps < 1 || options.fps > kMaxVideoFps)
    return "the video frame rate must be from 1 to " + std::to_string(kMaxVideoFps) + " frames a second";
  return "";
}

// Rounds up, so a frame exactly at atMs is not counted: at 30 fps, 100 ms gives 3999 / 1000 = 3
// (frames 0 to 2), while 101 ms gives 4.
int64_t FramesBefore(int64_t atMs, int fps) {
  if (atMs <= 0) return 0;
  // The frames k with k * 1000 < atMs * fps.
  return (atMs * fps + 999) / 1000;
}

int64_t FrameTimeMs(int64_t frame, int fps) { return frame * 1000 / fps; }

// Counted from frame 0 rather than by adding up frame lengths, so rounding never builds up when
// fps does not divide the sample rate.
int64_t FrameStartSample(int64_t frame, int fps, int sampleRateHz) { return frame * sampleRateHz / fps; }

int64_t FramesOfRun(int64_t endMs, int fps) { return FramesBefore(endMs, fps) + 1; }

void BlinkedCells(const uint8_t* cells, bool textVisible, uint8_t* out) {
  for (int i = 0; i < pc::kScreenBytes; i += pc::kCellBytes) {
    out[i] = cells[i];
    const uint8_t attr = cells[i + 1];
    // The background's three bits are copied over the foreground, so the character vanishes into
    // its own background: 0x9E becomes 0x91.
    out[i + 1] = (!textVisible && (attr & 0x80)) ? static_cast<uint8_t>((attr & 0xF0) | ((attr >> 4) & 7)) : attr;
  }
}

std::string ProgressLine(int64_t done, int64_t total, int fps, double leftSeconds, int width) {
  std::string line = "video ";
  if (total > 0) {
    // More frames than expected may be done; without this cap, bar - filled would go negative and
    // turn into a huge string length.
    const int64_t shown = std::min(done, total);
    // Leaves 50 columns for the text around the bar, within 10 to 40: a width of 80 gives a bar of
    // 30.
    const int bar = std::max(10, std::min(40, width - 50));
    const int filled = static_cast<int>(shown * bar / total);
    line += "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(bar - filled), '-') +
            "] " + std::to_string(shown) + "/" + std::to_string(total) + " frames";
  } else {
    line += std::to_string(done) + " frames";
  }
  line += " (" + Clock(static_cast<double>(done) / fps) + ")";
  if (leftSeconds >= 0) line += ", " + Clock(leftSeconds) + " left";
  return line;
}

}  // namespace exporthost
