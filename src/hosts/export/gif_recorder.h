// A playback as an animated GIF: every picture the host was handed, shown
// for as long as it stayed, palette-indexed (the sixteen PC colours) and
// stored as the change from the picture before. Played once; the last
// picture stays.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/export/picture_recorder.h"
#include "hosts/export/screen_raster.h"

struct gdImageStruct;  // libgd's picture

namespace exporthost {

// GIF delays are centiseconds. The delay of a picture shown from startMs to
// endMs, when the pictures before it took writtenCs in all: the end rounded
// to the nearest centisecond less what is written, so rounding never adds
// up over a long playback. 0 means the picture is replaced before it shows.
int64_t DelayCs(int64_t writtenCs, int64_t endMs);

// The longest delay one GIF frame can hold; a longer one is split.
constexpr int64_t kMaxGifDelayCs = 65535;

class GifRecorder : public PictureRecorder {
 public:
  GifRecorder() = default;
  ~GifRecorder() override;
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // False with a message when the file cannot be written or the renderer
  // fails.
  bool Open(const std::string& path, const PictureOptions& options, std::string& error);
  // The screen as it was presented at atMs (times never go back).
  void Picture(const uint8_t* cells, int64_t atMs) override;
  // The playback ended at endMs: the last picture is written and the file
  // closed. False when writing failed.
  bool Finish(int64_t endMs) override;

 private:
  void WritePending(int64_t endMs, bool last);
  void AddFrame(int64_t delayCs);
  void AddUnchangedFrame(int64_t delayCs);

  FILE* file_ = nullptr;
  GlyphAtlas atlas_;
  ::gdImageStruct* current_ = nullptr;
  ::gdImageStruct* previous_ = nullptr;
  ::gdImageStruct* tiny_ = nullptr;
  bool havePrevious_ = false;
  bool pending_ = false;
  uint8_t pendingCells_[4000] = {};
  int64_t writtenCs_ = 0;
  std::vector<uint8_t> pixels_;
  bool failed_ = false;
};

}  // namespace exporthost
