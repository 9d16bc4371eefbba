#include "hosts/export/gif_recorder.h"

#include <gd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace exporthost {

int64_t DelayCs(int64_t writtenCs, int64_t endMs) {
  const int64_t endCs = (std::max<int64_t>(endMs, 0) + 5) / 10;
  return std::max<int64_t>(endCs - writtenCs, 0);
}

GifRecorder::~GifRecorder() {
  if (file_ != nullptr) Finish(writtenCs_ * 10);
}

bool GifRecorder::Open(const std::string& path, const PictureOptions& options, std::string& error) {
  if (!MakeGlyphAtlas(options, atlas_, error)) return false;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = "cannot write the GIF recording " + path;
    return false;
  }
  const int width = PictureWidth(options);
  const int height = PictureHeight(options);
  for (gdImagePtr* image : {&current_, &previous_}) {
    *image = gdImageCreate(width, height);
    // Palette index = PC colour, in both pictures, so that frames compare
    // index for index.
    for (const auto& rgb : atlas_.rgb) gdImageColorAllocate(*image, rgb[0], rgb[1], rgb[2]);
  }
  tiny_ = gdImageCreate(1, 1);
  for (const auto& rgb : atlas_.rgb) gdImageColorAllocate(tiny_, rgb[0], rgb[1], rgb[2]);
  // Global colour map; no loop block, so the playback is shown once.
  gdImageGifAnimBegin(current_, file_, 1, -1);
  return true;
}

void GifRecorder::Picture(const uint8_t* cells, int64_t atMs) {
  if (file_ == nullptr) return;
  // The host is handed the same screen before every wait: a picture that
  // did not change goes on showing.
  if (pending_ && std::memcmp(pendingCells_, cells, sizeof pendingCells_) == 0) return;
  if (pending_) WritePending(atMs, false);
  std::memcpy(pendingCells_, cells, sizeof pendingCells_);
  pending_ = true;
}

void GifRecorder::WritePending(int64_t endMs, bool last) {
  int64_t delay = DelayCs(writtenCs_, endMs);
  // A picture replaced within the same centisecond never shows, except
  // the last, which stays.
  if (delay == 0 && !last) return;
  // Cells can differ and still look the same (a blank in another
  // foreground colour): pixels decide whether anything changed.
  RasterScreen(atlas_, pendingCells_, pixels_);
  const int width = gdImageSX(current_);
  const int height = gdImageSY(current_);
  bool same = havePrevious_;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &pixels_[static_cast<size_t>(y) * width];
    if (same && std::memcmp(previous_->pixels[y], row, width) != 0) same = false;
    std::memcpy(current_->pixels[y], row, width);
  }
  do {
    const int64_t part = std::min(delay, kMaxGifDelayCs);
    if (same)
      AddUnchangedFrame(part);
    else
      AddFrame(part);
    same = true;
    delay -= part;
  } while (delay > 0);
}

void GifRecorder::AddFrame(int64_t delayCs) {
  // Given the picture before, the library stores only the rectangle that
  // changed, with unchanged pixels left transparent where that is smaller.
  gdImageGifAnimAdd(current_, file_, 0, 0, 0, static_cast<int>(delayCs), gdDisposalNone,
                    havePrevious_ ? previous_ : nullptr);
  writtenCs_ += delayCs;
  havePrevious_ = true;
  // The previous picture must hold what was just written.
  const int height = gdImageSY(current_);
  for (int y = 0; y < height; ++y) std::memcpy(previous_->pixels[y], current_->pixels[y], gdImageSX(current_));
}

void GifRecorder::AddUnchangedFrame(int64_t delayCs) {
  // The library cannot store "nothing changed" against the picture before;
  // one pixel, drawn again as it was, carries the time instead.
  gdImageSetPixel(tiny_, 0, 0, gdImageGetPixel(previous_, 0, 0));
  gdImageGifAnimAdd(tiny_, file_, 0, 0, 0, static_cast<int>(delayCs), gdDisposalNone, nullptr);
  writtenCs_ += delayCs;
}

bool GifRecorder::Finish(int64_t endMs) {
  if (file_ == nullptr) return !failed_;
  if (pending_) WritePending(endMs, true);
  pending_ = false;
  gdImageGifAnimEnd(file_);
  if (std::ferror(file_)) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  gdImageDestroy(current_);
  gdImageDestroy(previous_);
  gdImageDestroy(tiny_);
  current_ = previous_ = tiny_ = nullptr;
  return !failed_;
}

}  // namespace exporthost
