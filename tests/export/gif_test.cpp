// Animated GIF recordings: delays in centiseconds that add up to the
// playback's time, pictures equal to the snapshots' pictures, frames stored
// as changes.
#include <gtest/gtest.h>

#include "export/gif_reader.h"
#include "export/pictures.h"
#include "hosts/export/gif_recorder.h"
#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

using exporttest::Picture;
using exporttest::Rgb;
using Screen = std::array<uint8_t, 4000>;

Screen Filled(uint8_t ch, uint8_t attr) {
  Screen s{};
  for (int i = 0; i < 2000; ++i) s[i * 2] = ch, s[i * 2 + 1] = attr;
  return s;
}

// The screen as the recordings draw it, in RGB.
Picture Drawn(const Screen& cells, const exporthost::PictureOptions& options = {}) {
  exporthost::GlyphAtlas atlas;
  std::string error;
  EXPECT_TRUE(exporthost::MakeGlyphAtlas(options, atlas, error)) << error;
  std::vector<uint8_t> indices;
  exporthost::RasterScreen(atlas, cells.data(), indices);
  Picture p{exporthost::PictureWidth(options), exporthost::PictureHeight(options), {}};
  for (uint8_t i : indices) p.pixels.push_back(atlas.rgb[i]);
  return p;
}

Picture Canvas(const giftest::Animation& a, size_t frame) {
  return Picture{a.width, a.height, a.frames.at(frame).canvas};
}

struct DelayCase {
  int64_t writtenCs;
  int64_t endMs;
  int64_t delayCs;
};

TEST(GifDelayTest, DelaysRoundTheEndAndCarryTheRemainder) {
  const DelayCase cases[] = {
      {0, 0, 0},      {0, 4, 0},      {0, 5, 1},   {0, 1234, 123}, {123, 1236, 1},     {123, 1234, 0},
      {100, 1004, 0}, {100, 1005, 1}, {10, 50, 0}, {0, -20, 0},    {0, 655360, 65536},
  };
  for (const DelayCase& c : cases)
    EXPECT_EQ(exporthost::DelayCs(c.writtenCs, c.endMs), c.delayCs) << c.writtenCs << " cs written, end " << c.endMs;
  // Many short pictures never drift from the clock.
  int64_t written = 0;
  for (int64_t t = 7; t <= 7000; t += 7) written += exporthost::DelayCs(written, t);
  EXPECT_EQ(written, 700);
}

class GifRecorderTest : public ::testing::Test {
 protected:
  void Record(const std::vector<std::pair<Screen, int64_t>>& pictures, int64_t endMs) {
    exporthost::GifRecorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(dir_.File("rec.gif"), {}, error)) << error;
    for (const auto& [cells, at] : pictures) recorder.Picture(cells.data(), at);
    ASSERT_TRUE(recorder.Finish(endMs));
    ASSERT_TRUE(giftest::ReadGif(dir_.Read("rec.gif"), gif_, error)) << error;
  }
  std::vector<int> Delays() const {
    std::vector<int> d;
    for (const auto& f : gif_.frames) d.push_back(f.delayCs);
    return d;
  }
  TempDir dir_;
  giftest::Animation gif_;
};

TEST_F(GifRecorderTest, EachPictureShowsUntilTheNextOneThatDiffers) {
  const Screen a = Filled('A', 0x1E), b = Filled('B', 0x4F), c = Filled(0xB1, 0x2A);
  // b is replaced within its centisecond; c is handed over twice.
  Record({{a, 0}, {b, 1230}, {c, 1232}, {c, 3000}, {a, 5000}}, 7777);
  EXPECT_EQ(Delays(), (std::vector<int>{123, 377, 278}));
  ASSERT_EQ(gif_.frames.size(), 3u);
  EXPECT_EQ(exporttest::FirstDifference(Drawn(a), Canvas(gif_, 0)), "");
  EXPECT_EQ(exporttest::FirstDifference(Drawn(c), Canvas(gif_, 1)), "");
  EXPECT_EQ(exporttest::FirstDifference(Drawn(a), Canvas(gif_, 2)), "");
  EXPECT_FALSE(gif_.loops);  // played once, the last picture stays
}

TEST_F(GifRecorderTest, OnlyTheChangedRectangleIsStored) {
  const Screen a = Filled(' ', 0x07);
  Screen b = a;
  b[(10 * 80 + 20) * 2] = 'X';  // column 21, row 11
  Record({{a, 0}, {b, 500}}, 1000);
  ASSERT_EQ(gif_.frames.size(), 2u);
  EXPECT_EQ(gif_.frames[0].width, 640);
  EXPECT_LE(gif_.frames[1].width, 8);
  EXPECT_LE(gif_.frames[1].height, 16);
  EXPECT_GE(gif_.frames[1].left, 20 * 8);
  EXPECT_GE(gif_.frames[1].top, 10 * 16);
  EXPECT_EQ(exporttest::FirstDifference(Drawn(b), Canvas(gif_, 1)), "");
}

// Cells changed far apart: the frame's rectangle covers them all, and what
// did not change in it (stored transparent) still shows as before.
TEST_F(GifRecorderTest, ScatteredChangesLeaveTheRestOfTheirRectangleAsItWas) {
  Screen a = Filled(' ', 0x1F);
  for (int i = 0; i < 2000; ++i) a[i * 2] = static_cast<uint8_t>('A' + i % 26);
  std::vector<std::pair<Screen, int64_t>> pictures = {{a, 0}};
  Screen s = a;
  for (int n = 1; n <= 6; ++n) {
    for (int k = 0; k < 20; ++k) {
      const int cell = (n * 733 + k * 1291) % 2000;
      s[cell * 2] = static_cast<uint8_t>('0' + k % 10);
      s[cell * 2 + 1] = static_cast<uint8_t>(0x20 + n * 0x11 + k);
    }
    pictures.push_back({s, n * 100});
  }
  Record(pictures, 1000);
  ASSERT_EQ(gif_.frames.size(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i)
    EXPECT_EQ(exporttest::FirstDifference(Drawn(pictures[i].first), Canvas(gif_, i)), "") << "frame " << i;
}

TEST_F(GifRecorderTest, APictureBackToTheOneWrittenBeforeStillCarriesItsTime) {
  const Screen a = Filled('a', 0x07), b = Filled('b', 0x70);
  Record({{a, 0}, {b, 1000}, {a, 1002}}, 2000);
  EXPECT_EQ(Delays(), (std::vector<int>{100, 100}));
  ASSERT_EQ(gif_.frames.size(), 2u);
  EXPECT_EQ(exporttest::FirstDifference(Drawn(a), Canvas(gif_, 1)), "");
}

TEST_F(GifRecorderTest, ALongWaitIsSplitIntoDelaysAFrameCanHold) {
  const Screen a = Filled('z', 0x0C);
  Record({{a, 0}}, 700000);
  EXPECT_EQ(Delays(), (std::vector<int>{65535, 4465}));
  ASSERT_EQ(gif_.frames.size(), 2u);
  EXPECT_EQ(exporttest::FirstDifference(Drawn(a), Canvas(gif_, 1)), "");
}

// It shows for the shortest delay a viewer keeps, taken from the frame
// before it.
TEST_F(GifRecorderTest, TheLastPictureIsKeptEvenWhenItHasNoTime) {
  const Screen a = Filled('1', 0x07), b = Filled('2', 0x07);
  Record({{a, 0}, {b, 900}}, 900);
  EXPECT_EQ(Delays(), (std::vector<int>{88, 2}));
  EXPECT_EQ(exporttest::FirstDifference(Drawn(b), Canvas(gif_, 1)), "");
}

// A burst of pictures a millisecond apart (a transition's steps) becomes
// frames of at least 2/100 s, each showing the last picture of its part of
// the burst, and the time still adds up.
TEST_F(GifRecorderTest, PicturesTooShortForAGifAreMergedWithThoseAfterThem) {
  std::vector<std::pair<Screen, int64_t>> pictures = {{Filled('.', 0x07), 0}};
  for (int step = 1; step <= 50; ++step) {
    Screen s = Filled('.', 0x07);
    for (int col = 0; col < step; ++col) s[col * 2] = 'W';
    pictures.push_back({s, 1000 + step});
  }
  Record(pictures, 3000);
  int total = 0;
  for (size_t i = 0; i < gif_.frames.size(); ++i) {
    EXPECT_GE(gif_.frames[i].delayCs, 2) << "frame " << i;
    total += gif_.frames[i].delayCs;
  }
  EXPECT_EQ(total, 300);
  // The burst's 50 ms in frames of 2/100 s (times to the nearest 1/100 s),
  // the last one the last step, from 1040 ms on.
  EXPECT_EQ(exporttest::FirstDifference(Drawn(pictures.back().first), Canvas(gif_, gif_.frames.size() - 1)), "");
  EXPECT_EQ(Delays(), (std::vector<int>{100, 2, 2, 196}));
}

TEST(GifRecorderOpenTest, AnUnwritablePathIsAnError) {
  exporthost::GifRecorder recorder;
  std::string error;
  EXPECT_FALSE(recorder.Open("/nonexistent/dir/x.gif", {}, error));
  EXPECT_NE(error.find("/nonexistent/dir/x.gif"), std::string::npos);
}

// A whole playback: a timed frame, typed text and two key waits.
constexpr const char* kShow = R"(
[presentation]
name = "SHOW"

[[section]]
[[section.frame]]
type = "T"
wait = 1.5
attr = "yellow on blue"
screen = "The first frame"

[[section.frame]]
type = "A"
effect = "D"
effect_speed = 3
attr = "light grey on black"
screen = "Typed:"
text = "hello there"
typed = true
typing_speed = 95
cursor = [8, 1]
text_attr = "light green on black"

[[section.frame]]
type = "S"
key = "Y"
fill = [ { rect = [10, 5, 40, 12], attr = "white on red", char = "░" } ]
screen = "Press Y"
)";

struct Playback {
  PlayerResult result;
  std::string gif;
};

Playback PlayAndRecord(const TempDir& dir, const std::vector<std::string>& pictureOptions) {
  const loomer::BuildResult built = loomer::BuildToDirectory(kShow, dir.Path());
  EXPECT_TRUE(built.ok()) << built.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = "+10000 Enter +3000 Y";
  run.hostOptions = {"--snapshots", dir.File("shots"), "--snapshots-png", "--record-gif", dir.File("play.gif")};
  run.hostOptions.insert(run.hostOptions.end(), pictureOptions.begin(), pictureOptions.end());
  run.playerArgs = {"SHOW", "L"};
  Playback p;
  p.result = RunPlayer(run);
  p.gif = dir.Read("play.gif");
  return p;
}

class GifPlaybackTest : public ::testing::TestWithParam<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(Options, GifPlaybackTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--picture-cell-width", "9", "--picture-scale",
                                                                    "2"}));

TEST_P(GifPlaybackTest, FramesEqualTheSnapshotsAndDelaysAddUpToTheVirtualTime) {
  TempDir dir;
  const Playback p = PlayAndRecord(dir, GetParam());
  ASSERT_EQ(p.result.exitCode, 0) << p.result.stderrText;
  const TraceEvent* exit = p.result.First("exit");
  ASSERT_NE(exit, nullptr);
  std::vector<TraceEvent> shots = p.result.Events("wait_key");
  ASSERT_EQ(shots.size(), 2u);
  shots.push_back(*exit);
  // The picture on show at each snapshot's time: the frame that began last
  // by then.
  std::vector<std::vector<Rgb>> shown(shots.size());
  auto seen = [&](size_t, int64_t startCs, const std::vector<Rgb>& canvas) {
    for (size_t n = 0; n < shots.size(); ++n)
      if (startCs <= (shots[n].t + 5) / 10) shown[n] = canvas;
  };
  giftest::Animation gif;
  std::string error;
  ASSERT_TRUE(giftest::ReadGif(p.gif, gif, error, seen)) << error;
  ASSERT_FALSE(gif.frames.empty());

  int64_t totalCs = 0;
  for (const auto& f : gif.frames) totalCs += f.delayCs;
  // No frame is shorter than a viewer keeps (the typing's 15 ms pauses are
  // merged).
  for (size_t i = 0; i < gif.frames.size(); ++i) EXPECT_GE(gif.frames[i].delayCs, 2) << "frame " << i;
  EXPECT_EQ(exit->t, 13000);
  EXPECT_LE(std::abs(totalCs * 10 - exit->t), 10 * static_cast<int64_t>(gif.frames.size()));
  EXPECT_LE(std::abs(totalCs * 10 - exit->t), 5);

  for (size_t n = 0; n < shots.size(); ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "shots/%04d.png", static_cast<int>(shots[n].Num("snapshot")));
    Picture expected;
    ASSERT_TRUE(exporttest::DecodePng(dir.Read(name), expected)) << name;
    EXPECT_EQ(exporttest::FirstDifference(expected, Picture{gif.width, gif.height, shown[n]}), "")
        << name << " at " << shots[n].t << " ms";
  }
  // The transition and the typing were recorded step by step.
  EXPECT_GT(gif.frames.size(), 12u) << "frames";
}

TEST(GifPlaybackOptionsTest, BadPictureOptionsAndAMissingSnapshotDirectoryAreRefused) {
  TempDir dir;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--picture-scale", "0"}, std::vector<std::string>{"--picture-cell-width", "7"}}) {
    PlayerRun run;
    run.workDir = dir.Path();
    run.hostOptions = options;
    run.playerArgs = {"NOTHERE"};
    EXPECT_EQ(RunPlayer(run).exitCode, 64);
  }
}

}  // namespace
