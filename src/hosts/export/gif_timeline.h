// When each picture of a GIF recording shows, in the centiseconds GIF
// delays count. Pictures shorter than the shortest delay viewers keep
// (2/100 s; browsers stretch shorter ones to about 1/10 s) are merged with
// the pictures that follow them: the merged frame shows the last of them,
// from the moment the first began. The delays add up to the playback's time
// to the nearest centisecond. Pure, so tables of times test it.
//
//   GifTimeline t;
//   for each picture: for (const GifFrame& f : t.Picture(id, atMs)) write f;
//   at the end:       for (const GifFrame& f : t.Finish(endMs)) write f;
//   t.Keeps(id): the picture may still be written, so keep its pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace exporthost {

// GIF delays are centiseconds. The delay of a picture shown until endMs,
// when the pictures before it took writtenCs in all: the end rounded to the
// nearest centisecond less what is written, so rounding never adds up over
// a long playback. 0 means the picture is replaced before it shows.
int64_t DelayCs(int64_t writtenCs, int64_t endMs);

// The shortest delay a frame is written with (the last one aside when the
// whole recording is shorter).
constexpr int64_t kMinGifDelayCs = 2;

struct GifFrame {
  int picture = 0;  // the number the picture was given
  int64_t delayCs = 0;
  bool operator==(const GifFrame&) const = default;
};

class GifTimeline {
 public:
  // A picture (numbered by the caller, each new one a new number) shown
  // from atMs on; times never go back. The frames now settled, in order.
  std::vector<GifFrame> Picture(int picture, int64_t atMs);
  // The playback ended at endMs: the rest of the frames.
  std::vector<GifFrame> Finish(int64_t endMs);
  bool Keeps(int picture) const {
    return (pending_ && pendingPicture_ == picture) || (held_ && heldFrame_.picture == picture);
  }

 private:
  // Settles the pending picture as a frame ending at endCs; the frame before
  // it, held back in case the last frame must borrow time, comes out.
  void Settle(int64_t endCs, std::vector<GifFrame>& out);

  bool pending_ = false;
  int pendingPicture_ = 0;
  int64_t pendingStartCs_ = 0;
  bool held_ = false;
  GifFrame heldFrame_;
};

}  // namespace exporthost
