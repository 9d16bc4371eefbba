// The parts of a video recording apart from a whole run: the frame clock,
// the blink's cells, the progress line, the options; the speaker's sound
// rendered as it comes against the WAV recording's rendering; and a
// recording that is interrupted or finished, in the process.
#include <gtest/gtest.h>

#include <filesystem>

#include "hosts/export/output_file.h"
#include "hosts/export/recording_host.h"
#include "hosts/export/video_encoder.h"
#include "hosts/export/video_options.h"
#include "hosts/headless/headless_host.h"
#include "hosts/sound/tone_stream.h"
#include "support/player_run.h"
#include "video/video_reader.h"

namespace {

using namespace exporthost;

TEST(VideoClock, AScreenShowsFromTheFirstTickAtOrAfterIt) {
  const struct {
    int64_t atMs;
    int fps;
    int64_t before;
  } cases[] = {{0, 30, 0}, {1, 30, 1}, {33, 30, 1}, {34, 30, 2}, {1000, 30, 30}, {1001, 30, 31},
               {100, 10, 1}, {101, 10, 2}, {-5, 30, 0}, {600000, 30, 18000}, {600001, 24, 14401}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.atMs) + " ms at " + std::to_string(c.fps));
    EXPECT_EQ(FramesBefore(c.atMs, c.fps), c.before);
    // The frame the screen first shows in stands at or after it, the one
    // before it before it.
    EXPECT_GE(c.before * 1000, c.atMs * c.fps);
    if (c.before > 0) {
      EXPECT_LT((c.before - 1) * 1000, c.atMs * c.fps);
    }
  }
  EXPECT_EQ(FramesOfRun(0, 30), 1);
  EXPECT_EQ(FramesOfRun(1000, 30), 31);  // the last screen gets its own frame
  EXPECT_EQ(FrameTimeMs(31, 30), 1033);
  EXPECT_EQ(FrameStartSample(31, 30, 48000), 49600);
  EXPECT_EQ(FrameStartSample(18000, 30, 48000), 28800000);  // ten minutes, no drift
}

TEST(VideoClock, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenHalf) {
  uint8_t cells[pc::kScreenBytes] = {};
  cells[0] = 'A', cells[1] = 0x9E;  // yellow on blue, blinking
  cells[2] = 'B', cells[3] = 0x1E;  // yellow on blue
  cells[4] = 'C', cells[5] = 0xF0;  // black on light grey, blinking
  uint8_t out[pc::kScreenBytes];
  BlinkedCells(cells, true, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(cells, cells + 6));
  BlinkedCells(cells, false, out);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{'A', 0x91, 'B', 0x1E, 'C', 0xF7}));
}

TEST(VideoOptionsCheck, TheContainerComesFromTheNamesEnding) {
  EXPECT_EQ(VideoContainerOf("a.mp4"), VideoContainer::kMp4);
  EXPECT_EQ(VideoContainerOf("dir.webm/A.MP4"), VideoContainer::kMp4);
  EXPECT_EQ(VideoContainerOf("talk.WebM"), VideoContainer::kWebm);
  EXPECT_EQ(VideoContainerOf("mp4"), VideoContainer::kUnknown);
  EXPECT_EQ(VideoContainerOf("talk.mkv"), VideoContainer::kUnknown);
  VideoOptions options;
  EXPECT_EQ(CheckVideoOptions("a.mp4", options), "");
  options.scale = 9;
  EXPECT_NE(CheckVideoOptions("a.mp4", options), "");
}

TEST(VideoProgress, TheLineCountsFramesAndTheTimeLeft) {
  EXPECT_EQ(ProgressLine(150, 300, 30, 12.4, 80), "video [###############---------------] 150/300 frames (0:05), 0:12 left");
  EXPECT_EQ(ProgressLine(45, -1, 30, -1, 80), "video 45 frames (0:02)");
  EXPECT_EQ(ProgressLine(400, 300, 30, 0, 80), "video [##############################] 300/300 frames (0:13), 0:00 left");
}

// The sound rendered piece by piece, as a video recording renders it while
// the run goes on, is the WAV recording's, sample for sample.
TEST(ToneStreamTest, RenderedAsItComesItIsTheWavRecordingsSound) {
  const std::vector<sound::ToneEvent> events = {
      {0, 440, false}, {120, 0, false}, {121, 0, true}, {250, 1000, false}, {251, 1200, false},
      {400, 0, false}, {400, 300, false}, {700, 0, false}, {900, 0, true}};
  const int64_t endMs = 1000;
  const std::vector<int16_t> whole = sound::RenderTones(events, endMs, 48000);
  sound::ToneStream stream(48000);
  std::vector<int16_t> pieces;
  auto sink = [&](const int16_t* s, size_t n) {
    pieces.insert(pieces.end(), s, s + n);
    return true;
  };
  int64_t knownMs = 0;
  for (const sound::ToneEvent& e : events) {
    // Render up to each event's moment in a few uneven steps, as frames do.
    for (int64_t t = knownMs; t < e.atMs; t += 37) stream.RenderTo(stream.SampleAt(t), sink);
    stream.RenderTo(stream.SampleAt(e.atMs), sink);
    stream.Add(e);
    knownMs = e.atMs;
  }
  stream.Finish(stream.SampleAt(endMs), sink);
  ASSERT_EQ(pieces.size(), whole.size());
  EXPECT_TRUE(pieces == whole);
  EXPECT_EQ(whole.size(), static_cast<size_t>(48000 + sound::kTailSamples));
}

// A run ended by a signal keeps no video and no temporary file; any other
// end writes the whole file under its name.
TEST(VideoInterrupted, ASignalLeavesNoFileAndAnyOtherEndLeavesTheWholeOne) {
  for (const bool interrupted : {true, false}) {
    SCOPED_TRACE(interrupted ? "interrupted" : "ended");
    TempDir dir;
    HeadlessOptions headless;
    auto inner = std::make_unique<HeadlessHost>(headless);
    HeadlessHost* clock = inner.get();
    RecordingOptions options;
    options.videoPath = dir.File("run.webm");
    options.video.scale = 1;
    options.video.threads = 1;
    options.openVideo = OpenVideoRecorder;
    std::string error;
    std::unique_ptr<pc::Host> host = WithRecordings(std::move(inner), options, error);
    ASSERT_NE(host, nullptr) << error;
    uint8_t cells[pc::kScreenBytes];
    for (int i = 0; i < pc::kScreenBytes; i += 2) cells[i] = 'x', cells[i + 1] = 0x1F;
    pc::CursorState cursor;
    host->Present(cells, cursor, 3);
    host->ToneOn(440);
    host->WaitUntil(800);
    host->ToneOff();
    cells[0] = 'y';
    host->Present(cells, cursor, 3);
    host->WaitUntil(1500);
    EXPECT_EQ(clock->NowMs(), 1500);
    // While the run goes on, only the temporary file is there.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".run.webm.", 0), 0u) << names[0];
    if (interrupted)
      host->EndOfRun(130, "signal 2");
    else
      host->EndOfRun(3, "key script used up");
    const std::vector<std::string> failures = host->OutputFailures();
    host.reset();
    names.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    EXPECT_TRUE(failures.empty()) << failures[0];
    if (interrupted) {
      EXPECT_TRUE(names.empty());
      continue;
    }
    ASSERT_EQ(names, std::vector<std::string>{"run.webm"});
    videotest::VideoFile video;
    ASSERT_TRUE(videotest::ReadVideo(dir.File("run.webm"), video, {}, error)) << error;
    EXPECT_EQ(static_cast<int64_t>(video.framePts.size()), FramesOfRun(1500, 30));
    const int64_t heard = videotest::FirstSoundAt(video.samples, 0, 0.1f);
    EXPECT_LE(heard, 960);
    EXPECT_NEAR(videotest::FrequencyHz(video.samples, 480, 30000, 48000), 440.0, 4.4);
  }
}

TEST(OutputFileTest, TheFileAppearsOnlyWhenCommittedAndNeverThroughALink) {
  TempDir dir;
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Create(dir.File("out.bin"), error)) << error;
    EXPECT_TRUE(file.WriteAll("abc", 3));
    EXPECT_FALSE(dir.Exists("out.bin"));
    EXPECT_TRUE(std::filesystem::exists(file.TemporaryPath()));
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(dir.Read("out.bin"), "abc");
  }
  {
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Create(dir.File("gone.bin"), error)) << error;
    const std::string temporary = file.TemporaryPath();
    EXPECT_TRUE(file.WriteAll("abc", 3));
  }  // never committed
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"out.bin"});
  EXPECT_EQ(TemporaryNameFor("a/b/c.mp4", "u1"), "a/b/.c.mp4.u1.part");
  EXPECT_EQ(TemporaryNameFor("c.mp4", "u1"), ".c.mp4.u1.part");
  OutputFile file;
  std::string error;
  EXPECT_FALSE(file.Create(dir.Path(), error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
