#include "hosts/export/gif_recorder.h"

#include <gd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include "pc/screen_geometry.h"

namespace exporthost {

GifRecorder::~GifRecorder() {
  if (file_ != nullptr) Finish(writtenCs_ * 10);
}

bool GifRecorder::Open(const std::string& path, const PictureOptions& options, std::string& error) {
  if (!MakeGlyphAtlas(options, atlas_, error)) return false;
  if (!out_.Open(path, pc::OutputKind::kWhole, "the GIF recording", error)) return false;
  file_ = out_.Stdio();
  if (file_ == nullptr) {
    error = "cannot write the GIF recording " + path;
    return false;
  }
  const int width = PictureWidth(options);
  const int height = PictureHeight(options);
  for (gdImagePtr* image : {&current_, &previous_}) {
    *image = gdImageCreate(width, height);
    // Palette index = PC colour, in both pictures, so that frames compare
    // index for index (each frame has a table of its own, of the colours it
    // uses).
    for (const auto& rgb : atlas_.rgb) gdImageColorAllocate(*image, rgb[0], rgb[1], rgb[2]);
  }
  // A frame of one transparent pixel, for the time of an unchanged picture.
  tiny_ = gdImageCreate(1, 1);
  gdImageColorTransparent(tiny_, gdImageColorAllocate(tiny_, 0, 0, 0));
  // No global colour map (every frame has its own); no loop block, so the
  // playback is shown once.
  gdImageGifAnimBegin(current_, file_, 0, -1);
  return true;
}

void GifRecorder::Picture(const uint8_t* cells, int64_t atMs) {
  if (file_ == nullptr) return;
  // The host is handed the same screen before every wait: a picture that
  // did not change goes on showing.
  const auto last = pictures_.find(lastPicture_);
  if (last != pictures_.end() && std::memcmp(last->second.data(), cells, pc::kScreenBytes) == 0) return;
  ++lastPicture_;
  std::memcpy(pictures_[lastPicture_].data(), cells, pc::kScreenBytes);
  Write(timeline_.Picture(lastPicture_, atMs));
}

void GifRecorder::Write(const std::vector<GifFrame>& frames) {
  for (const GifFrame& frame : frames) WriteFrame(frame);
  for (auto it = pictures_.begin(); it != pictures_.end();)
    it = timeline_.Keeps(it->first) ? std::next(it) : pictures_.erase(it);
}

void GifRecorder::WriteFrame(const GifFrame& frame) {
  const auto picture = pictures_.find(frame.picture);
  if (picture == pictures_.end()) return;
  // Cells can differ and still look the same (a blank in another
  // foreground colour): pixels decide whether anything changed.
  RasterScreen(atlas_, picture->second.data(), pixels_);
  const int width = gdImageSX(current_);
  const int height = gdImageSY(current_);
  bool same = havePrevious_;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &pixels_[static_cast<size_t>(y) * width];
    if (same && std::memcmp(previous_->pixels[y], row, width) != 0) same = false;
    std::memcpy(current_->pixels[y], row, width);
  }
  int64_t delay = frame.delayCs;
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

namespace {

struct Rect {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; empty when right < left
};

// The rectangle of pixels that differ from the picture before.
Rect ChangedRect(const std::vector<uint8_t>& pixels, gdImagePtr before, int width, int height) {
  Rect r{width, height, -1, -1};
  for (int y = 0; y < height; ++y) {
    const uint8_t* now = &pixels[static_cast<size_t>(y) * width];
    const auto* was = reinterpret_cast<const uint8_t*>(before->pixels[y]);
    if (std::memcmp(now, was, width) == 0) continue;
    int x0 = 0;
    while (now[x0] == was[x0]) ++x0;
    int x1 = width - 1;
    while (now[x1] == was[x1]) --x1;
    r.left = std::min(r.left, x0);
    r.right = std::max(r.right, x1);
    r.top = std::min(r.top, y);
    r.bottom = y;
  }
  return r;
}

// One frame's picture: the rectangle of `pixels` with a colour table of its
// own holding only the colours it uses (so its codes take as few bits as
// they can), and with `before` given, the pixels that did not change
// transparent.
gdImagePtr FramePicture(const std::vector<uint8_t>& pixels, int width, gdImagePtr before, const Rect& r,
                        const GlyphAtlas& atlas) {
  const int w = r.right - r.left + 1;
  const int h = r.bottom - r.top + 1;
  gdImagePtr frame = gdImageCreate(w, h);
  int entry[256];
  std::fill(std::begin(entry), std::end(entry), -1);
  int transparent = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* now = &pixels[static_cast<size_t>(r.top + y) * width + r.left];
    const auto* was =
        before != nullptr ? reinterpret_cast<const uint8_t*>(before->pixels[r.top + y]) + r.left : nullptr;
    for (int x = 0; x < w; ++x) {
      int index = 0;
      if (was != nullptr && was[x] == now[x]) {
        if (transparent < 0) {
          transparent = gdImageColorAllocate(frame, 0, 0, 0);
          gdImageColorTransparent(frame, transparent);
        }
        index = transparent;
      } else {
        if (entry[now[x]] < 0) {
          const auto& rgb = atlas.rgb[now[x]];
          entry[now[x]] = gdImageColorAllocate(frame, rgb[0], rgb[1], rgb[2]);
        }
        index = entry[now[x]];
      }
      frame->pixels[y][x] = static_cast<unsigned char>(index);
    }
  }
  return frame;
}

}  // namespace

void GifRecorder::AddFrame(int64_t delayCs) {
  const int width = gdImageSX(current_);
  const int height = gdImageSY(current_);
  // Only the rectangle that changed is stored, in one of two ways: its
  // unchanged pixels transparent, or all of them as they are. Which is
  // smaller depends on the change (scattered cells or a whole new screen):
  // both are made, the smaller is kept.
  const Rect whole{0, 0, width - 1, height - 1};
  const Rect r = havePrevious_ ? ChangedRect(pixels_, previous_, width, height) : whole;
  std::pair<void*, int> best{nullptr, 0};
  for (const bool transparent : {true, false}) {
    if (transparent && !havePrevious_) continue;
    gdImagePtr frame = FramePicture(pixels_, width, transparent ? previous_ : nullptr, r, atlas_);
    int size = 0;
    void* bytes =
        gdImageGifAnimAddPtr(frame, &size, 1, r.left, r.top, static_cast<int>(delayCs), gdDisposalNone, nullptr);
    gdImageDestroy(frame);
    if (bytes == nullptr) continue;
    if (best.first == nullptr || size < best.second) {
      if (best.first != nullptr) gdFree(best.first);
      best = {bytes, size};
    } else {
      gdFree(bytes);
    }
  }
  if (best.first == nullptr ||
      std::fwrite(best.first, 1, static_cast<size_t>(best.second), file_) != static_cast<size_t>(best.second))
    failed_ = true;
  if (best.first != nullptr) gdFree(best.first);
  writtenCs_ += delayCs;
  havePrevious_ = true;
  // The previous picture must hold what was just written.
  for (int y = 0; y < height; ++y) std::memcpy(previous_->pixels[y], current_->pixels[y], width);
}

void GifRecorder::AddUnchangedFrame(int64_t delayCs) {
  // A GIF frame cannot be empty: one transparent pixel, which changes
  // nothing, carries the time instead.
  gdImageGifAnimAdd(tiny_, file_, 1, 0, 0, static_cast<int>(delayCs), gdDisposalNone, nullptr);
  writtenCs_ += delayCs;
}

bool GifRecorder::Finish(int64_t endMs) {
  if (file_ == nullptr) return !failed_;
  Write(timeline_.Finish(endMs));
  pictures_.clear();
  gdImageGifAnimEnd(file_);
  // A frame that could not be made or written leaves no file in place.
  if (failed_) {
    out_.Abandon();
    failure_ = "the GIF recording could not be written";
  } else if (!out_.Finish(failure_)) {
    failed_ = true;
  }
  file_ = nullptr;
  gdImageDestroy(current_);
  gdImageDestroy(previous_);
  gdImageDestroy(tiny_);
  current_ = previous_ = tiny_ = nullptr;
  return !failed_;
}

}  // namespace exporthost
