#include "hosts/export/gif_timeline.h"

#include <algorithm>

namespace exporthost {
int64_t DelayCs(int64_t writtenCs, int64_t endMs) {
  const int64_t endCs = (std::max<int64_t>(endMs, 0) + 5) / 10;
  return std::max<int64_t>(endCs - writtenCs, 0);
}

void GifTimeline::Settle(int64_t endCs, std::vector<GifFrame>& out) {
  if (held_) out.push_back(heldFrame_);
  heldFrame_ = GifFrame{pendingPicture_, endCs - pendingStartCs_};
  held_ = true;
  pending_ = false;
  pendingStartCs_ = endCs;
}

std::vector<GifFrame> GifTimeline::Picture(int picture, int64_t atMs) {
  std::vector<GifFrame> out;
  // A picture that would show for less than the shortest delay is merged
  // into this one, which then shows from when that one began.
  if (pending_ && DelayCs(pendingStartCs_, atMs) >= kMinGifDelayCs)
    Settle(pendingStartCs_ + DelayCs(pendingStartCs_, atMs), out);
  pending_ = true;
  pendingPicture_ = picture;
  return out;
}

std::vector<GifFrame> GifTimeline::Finish(int64_t endMs) {
  std::vector<GifFrame> out;
  if (!pending_) {
    if (held_) out.push_back(heldFrame_);
    held_ = false;
    return out;
  }
  const int64_t lastCs = DelayCs(pendingStartCs_, endMs);
  const int64_t endCs = pendingStartCs_ + lastCs;
  if (lastCs < kMinGifDelayCs && held_) {
    const int64_t borrow = kMinGifDelayCs - lastCs;
    if (heldFrame_.delayCs - borrow >= kMinGifDelayCs) {
      // The last picture still shows for the shortest delay: the frame
      // before it gives up the time.
      heldFrame_.delayCs -= borrow;
      pendingStartCs_ -= borrow;
    } else {
      // Too short to give anything up: it is merged into the last picture.
      pendingStartCs_ -= heldFrame_.delayCs;
      held_ = false;
    }
  }
  Settle(endCs, out);
  out.push_back(heldFrame_);
  held_ = false;
  return out;
}

}  // namespace exporthost
