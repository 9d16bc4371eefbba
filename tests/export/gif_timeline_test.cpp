// When the pictures of a GIF recording show: frames of at least 2/100 s,
// short pictures merged into the ones after them, the last picture kept,
// and the delays adding up to the playback's time.
#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

#include "hosts/export/gif_timeline.h"

namespace exporthost {

void PrintTo(const GifFrame& f, std::ostream* os) { *os << "{picture " << f.picture << ", " << f.delayCs << " cs}"; }

}  // namespace exporthost

namespace {

using exporthost::GifFrame;

struct TimelineCase {
  const char* label;
  std::vector<int64_t> startsMs;  // picture n (from 1) shown from startsMs[n - 1]
  int64_t endMs;
  std::vector<GifFrame> frames;
};

std::vector<GifFrame> Frames(const TimelineCase& c) {
  exporthost::GifTimeline timeline;
  std::vector<GifFrame> out;
  for (size_t i = 0; i < c.startsMs.size(); ++i) {
    const int picture = static_cast<int>(i) + 1;
    for (const GifFrame& f : timeline.Picture(picture, c.startsMs[i])) out.push_back(f);
    // What may still be written is kept; a picture merged away is not.
    EXPECT_TRUE(timeline.Keeps(picture)) << c.label;
  }
  for (const GifFrame& f : timeline.Finish(c.endMs)) out.push_back(f);
  return out;
}

TEST(GifTimeline, ShortPicturesMergeIntoTheOnesAfterThem) {
  const TimelineCase cases[] = {
      {"long pictures each their own frame", {0, 1230, 3000}, 5000, {{1, 123}, {2, 177}, {3, 200}}},
      {"exactly 2/100 s is kept", {0, 20, 40}, 100, {{1, 2}, {2, 2}, {3, 6}}},
      {"a 1/100 s picture goes into the next", {0, 10, 30}, 100, {{2, 3}, {3, 7}}},
      // Times go to the nearest 1/100 s: the picture of 15 ms starts the
      // second frame, the one of 14 ms is the last of the first.
      {"a burst of 1 ms steps: a frame per 2/100 s",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
       1000,
       {{15, 2}, {26, 98}}},
      {"the rounding carries over", {0, 14, 29, 44}, 59, {{2, 3}, {4, 3}}},
      {"the last picture without time borrows from the one before", {0, 900}, 900, {{1, 88}, {2, 2}}},
      {"the last picture 1/100 s", {0, 900}, 910, {{1, 89}, {2, 2}}},
      {"a short frame before a short last one is merged into it", {0, 500, 520}, 530, {{1, 50}, {3, 3}}},
      {"one picture only", {0}, 5, {{1, 1}}},
      {"nothing shown", {}, 1000, {}},
  };
  for (const TimelineCase& c : cases) EXPECT_EQ(Frames(c), c.frames) << c.label;
}

TEST(GifTimeline, DelaysAddUpToThePlaybackWithNoneTooShort) {
  // Pictures at irregular times, many of them far shorter than a GIF keeps.
  TimelineCase c{"irregular", {}, 0, {}};
  int64_t t = 0;
  for (int i = 0; i < 500; ++i) {
    c.startsMs.push_back(t);
    t += (i * 7919) % 37;  // 0 to 36 ms
  }
  c.endMs = t + 3;
  int64_t total = 0;
  const std::vector<GifFrame> frames = Frames(c);
  for (const GifFrame& f : frames) {
    EXPECT_GE(f.delayCs, exporthost::kMinGifDelayCs) << "picture " << f.picture;
    total += f.delayCs;
  }
  EXPECT_EQ(total, (c.endMs + 5) / 10);
  EXPECT_EQ(frames.back().picture, 500);
}

}  // namespace
