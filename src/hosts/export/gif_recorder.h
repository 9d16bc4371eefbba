// A playback as an animated GIF: every picture the host was handed, shown
// for as long as it stayed (pictures too short for a GIF merged with those
// after them, gif_timeline.h), and stored as the change from the picture
// before: the changed rectangle, with a colour table of only the colours it
// uses, and its unchanged pixels transparent where that makes it smaller.
// Played once; the last picture stays.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "hosts/export/gif_timeline.h"
#include "hosts/export/picture_recorder.h"
#include "hosts/export/screen_raster.h"
#include "pc/output_files.h"
#include "pc/screen_geometry.h"

struct gdImageStruct;  // libgd's picture

namespace exporthost {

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
  std::string Failure() const override { return failure_; }

 private:
  void Write(const std::vector<GifFrame>& frames);
  void WriteFrame(const GifFrame& frame);
  void AddFrame(int64_t delayCs);
  void AddUnchangedFrame(int64_t delayCs);

  pc::OutputFile out_;
  FILE* file_ = nullptr;  // out_'s stream
  std::string failure_;
  GlyphAtlas atlas_;
  ::gdImageStruct* current_ = nullptr;
  ::gdImageStruct* previous_ = nullptr;
  ::gdImageStruct* tiny_ = nullptr;
  bool havePrevious_ = false;
  GifTimeline timeline_;
  // The pictures the timeline may still write, by number.
  std::map<int, std::array<uint8_t, pc::kScreenBytes>> pictures_;
  int lastPicture_ = 0;
  int64_t writtenCs_ = 0;
  std::vector<uint8_t> pixels_;
  bool failed_ = false;
};

}  // namespace exporthost
