// Video recordings (lessonloom --record-video) read back with the same
// FFmpeg libraries and with ffprobe: the streams, a frame for every tick of
// the constant frame rate, each frame the screen on show at its moment (the
// PNG export's picture of it: equal when lossless, 40 dB and better when
// not), blinking and the cursor at the adapter's rates, the speaker's tones
// where the trace and the WAV recording have them, in step with the
// pictures; and the file appearing whole or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "export/pictures.h"
#include "hosts/common/cell_look.h"
#include "hosts/export/video_options.h"
#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"
#include "video/video_reader.h"

namespace {

using exporttest::Picture;
using exporthost::FramesBefore;
using exporthost::FramesOfRun;
using exporthost::FrameTimeMs;

constexpr int kRate = 48000;

struct Shell {
  int code = -1;
  std::string out;
};

// Runs a shell command line, its standard error with its output.
Shell RunShell(const std::string& command) {
  Shell result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The pictures `loomer export png` makes of every frame, in file order.
std::vector<Picture> ExportedPngs(const TempDir& dir, const std::string& name, int scale) {
  const Shell made = RunShell(std::string(LL_LOOMER_PATH) + " export png " + Quoted(dir.File(name)) + " -o " +
                              Quoted(dir.File("png")) + " --scale " + std::to_string(scale));
  EXPECT_EQ(made.code, 0) << made.out;
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("png"))) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<Picture> pictures;
  for (const std::string& f : files) {
    Picture p;
    std::string bytes = dir.Read(std::filesystem::relative(f, dir.Path()).string());
    EXPECT_TRUE(exporttest::DecodePng(bytes, p)) << f;
    pictures.push_back(p);
  }
  return pictures;
}

constexpr const char* kTwoScreens = R"(
[presentation]
name = "VID"

[[section]]
[[section.frame]]
type = "T"
wait = 1.1
cursor_shape = "hidden"
attr = "yellow on blue"
screen = "The first screen, in yellow on blue"

[[section.frame]]
type = "T"
wait = 1.5
cursor_shape = "hidden"
attr = "white on red"
screen = "The second screen, with a tone"
fill = [ { rect = [10, 10, 70, 14], attr = "black on cyan", char = "▒" } ]
signal = "tone"
tone = [660, 300]

[[section.frame]]
type = "T"
wait = 0.5
cursor_shape = "hidden"
attr = "light green on black"
screen = "The last screen"
next = "end"
)";

struct Recorded {
  PlayerResult result;
  videotest::VideoFile video;
  std::map<int64_t, Picture> frames;  // the decoded frames kept
  std::vector<int64_t> frameStarts;   // when each frame of the source was read (trace)
};

// Plays the presentation with a video and a WAV recording; keeps the
// decoded frames `keep` picks.
Recorded RecordAndRead(const TempDir& dir, const std::string& source, const std::string& file,
                       const std::vector<std::string>& options, const std::function<bool(int64_t)>& keep) {
  Recorded r;
  const loomer::BuildResult built = loomer::BuildToDirectory(source, dir.Path());
  EXPECT_TRUE(built.ok()) << built.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--max-time", "900000", "--record-video", dir.File(file), "--record-audio", dir.File("run.wav")};
  run.hostOptions.insert(run.hostOptions.end(), options.begin(), options.end());
  run.playerArgs = {"VID", "L"};
  r.result = RunPlayer(run);
  for (const TraceEvent& e : r.result.Events("frame")) r.frameStarts.push_back(e.t);
  std::string error;
  EXPECT_TRUE(videotest::ReadVideo(
      dir.File(file), r.video,
      [&](int64_t index, const Picture& rgb) {
        if (keep(index)) r.frames[index] = rgb;
      },
      error))
      << error;
  return r;
}

int64_t ExitTime(const PlayerResult& result) {
  const TraceEvent* exit = result.First("exit");
  return exit ? exit->t : -1;
}

struct Kind {
  const char* file;
  std::vector<std::string> options;
  const char* videoCodec;
  const char* audioCodec;
  bool lossless;
  int audioFrame;  // samples in one frame of the sound's codec
};

class VideoPlaybackTest : public ::testing::TestWithParam<Kind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, VideoPlaybackTest,
                         ::testing::Values(Kind{"run.mp4", {}, "h264", "aac", false, 1024},
                                           Kind{"run.mp4", {"--video-lossless"}, "h264", "aac", true, 1024},
                                           Kind{"run.webm", {}, "vp9", "opus", false, 960},
                                           Kind{"run.webm", {"--video-lossless", "--video-scale", "1"}, "vp9", "opus",
                                                true, 960}));

TEST_P(VideoPlaybackTest, EveryFrameIsTheScreenOnShowAtItsMomentAndTheToneIsInStep) {
  const Kind& kind = GetParam();
  TempDir dir;
  int scale = 2;
  for (size_t i = 0; i + 1 < kind.options.size(); ++i)
    if (kind.options[i] == "--video-scale") scale = std::stoi(kind.options[i + 1]);
  const Recorded r = RecordAndRead(dir, kTwoScreens, kind.file, kind.options, [](int64_t) { return true; });
  ASSERT_EQ(r.result.exitCode, 0) << r.result.stderrText;
  ASSERT_EQ(r.frameStarts.size(), 3u);
  const int64_t endMs = ExitTime(r.result);

  // The streams, the frame rate, one frame for every tick, in order.
  EXPECT_EQ(r.video.streamKinds, (std::vector<std::string>{"video", "audio"}));
  EXPECT_EQ(r.video.videoCodec, kind.videoCodec);
  EXPECT_EQ(r.video.audioCodec, kind.audioCodec);
  EXPECT_EQ(r.video.pixelFormat, kind.lossless ? "gbrp" : "yuv420p");
  EXPECT_EQ(r.video.width, 640 * scale);
  EXPECT_EQ(r.video.height, 400 * scale);
  EXPECT_EQ(r.video.fpsNum, 30);
  EXPECT_EQ(r.video.fpsDen, 1);
  ASSERT_EQ(static_cast<int64_t>(r.video.framePts.size()), FramesOfRun(endMs, 30));
  for (size_t k = 0; k < r.video.framePts.size(); ++k) ASSERT_EQ(r.video.framePts[k], static_cast<int64_t>(k));

  // Each frame shows the screen read last at or before its moment: a new
  // screen from the first tick at or after it. (The last frame shows the
  // screen as the run left it, with the cursor the end gives back.)
  const std::vector<Picture> pngs = ExportedPngs(dir, "VID", scale);
  ASSERT_EQ(pngs.size(), 3u);
  ASSERT_EQ(r.frames.size(), r.video.framePts.size());
  for (const auto& [k, picture] : r.frames) {
    if (k + 1 == static_cast<int64_t>(r.frames.size())) break;
    const int64_t t = FrameTimeMs(k, 30);
    size_t shown = 0;
    while (shown + 1 < r.frameStarts.size() && r.frameStarts[shown + 1] * 30 <= k * 1000) ++shown;
    SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(t) + " ms, screen " + std::to_string(shown));
    if (kind.lossless) {
      ASSERT_EQ(exporttest::FirstDifference(pngs[shown], picture), "");
    } else {
      ASSERT_GE(videotest::Psnr(pngs[shown], picture), 40.0);
    }
  }
  EXPECT_EQ(FramesBefore(r.frameStarts[1], 30), (r.frameStarts[1] * 30 + 999) / 1000);

  // The tone: at its pitch, from where the trace and the WAV recording have
  // it (within one frame of the sound's codec), and in step with the
  // second screen (within one video frame).
  const std::vector<TraceEvent> sounds = r.result.Events("sound");
  ASSERT_EQ(sounds.size(), 1u);
  ASSERT_EQ(r.video.sampleRate, kRate);
  const int64_t heard = videotest::FirstSoundAt(r.video.samples, 0, 0.1f);
  ASSERT_GE(heard, 0);
  const int64_t traced = sounds[0].t * kRate / 1000;
  EXPECT_LE(std::llabs(heard - traced), kind.audioFrame);
  int wavRate = 0;
  const std::string wav = dir.Read("run.wav");
  std::vector<float> wavSamples;
  for (size_t at = 44; at + 1 < wav.size(); at += 2)
    wavSamples.push_back(static_cast<float>(static_cast<int16_t>(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8)) /
                         32767.0f);
  wavRate = kRate;
  const int64_t wavHeard = videotest::FirstSoundAt(wavSamples, 0, 0.1f);
  EXPECT_LE(std::llabs(heard - wavHeard), kind.audioFrame);
  EXPECT_NEAR(videotest::FrequencyHz(r.video.samples, heard + 480, heard + 12000, kRate), 660.0, 6.6);
  EXPECT_NEAR(videotest::FrequencyHz(wavSamples, wavHeard + 480, wavHeard + 12000, wavRate), 660.0, 6.6);
  const double screenSeconds = static_cast<double>(FramesBefore(r.frameStarts[1], 30)) / 30.0;
  EXPECT_LT(std::fabs(screenSeconds - static_cast<double>(heard) / kRate), 1.0 / 30.0);
  // The tone lasts its 300 ms, and then the sound is silent to the end.
  EXPECT_LT(videotest::FirstSoundAt(r.video.samples, heard + kRate * 320 / 1000 + kind.audioFrame, 0.1f), 0);
  // Sound for the whole video.
  EXPECT_GE(static_cast<double>(r.video.samples.size()) / kRate, static_cast<double>(endMs) / 1000.0);

  // ffprobe agrees on what the file holds.
  const Shell probe = RunShell("ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames "
                               "-of csv=p=0 " + Quoted(dir.File(kind.file)));
  ASSERT_EQ(probe.code, 0) << probe.out;
  EXPECT_EQ(probe.out, "video," + std::to_string(FramesOfRun(endMs, 30)) + "\naudio," +
                           probe.out.substr(probe.out.rfind(',') + 1));
  const Shell duration =
      RunShell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + Quoted(dir.File(kind.file)));
  ASSERT_EQ(duration.code, 0) << duration.out;
  EXPECT_NEAR(std::stod(duration.out), static_cast<double>(FramesOfRun(endMs, 30)) / 30.0, 0.05);
}

// Blinking text and the cursor at the adapter's rates: 229 ms for the
// text's half period, 114 ms for the cursor's.
TEST(VideoBlinkTest, BlinkingTextAndTheCursorFollowTheAdaptersRates) {
  TempDir dir;
  const char* source = R"(
[presentation]
name = "VID"

[[section]]
[[section.frame]]
type = "T"
wait = 2
cursor_shape = "block"
attr = "white on blue"
fill = [ { rect = [1, 3, 80, 3], attr = "yellow on light red" } ]
screen = '''
Steady text

Blinking text on row three
'''
cursor = [5, 10]
next = "end"
)";
  const Recorded r = RecordAndRead(dir, source, "blink.mp4", {"--video-lossless", "--video-scale", "1"},
                                   [](int64_t k) { return k < 50; });
  ASSERT_EQ(r.result.exitCode, 0) << r.result.stderrText;
  const std::vector<Picture> pngs = ExportedPngs(dir, "VID", 1);
  ASSERT_EQ(pngs.size(), 1u);
  const Picture& still = pngs[0];
  const auto at = [](const Picture& p, int x, int y) { return p.pixels[static_cast<size_t>(y * p.width + x)]; };
  const exporttest::Rgb blue = at(still, 639, 399);
  const exporttest::Rgb red = at(still, 639, 2 * 16 + 1);  // row 3's background
  int hiddenTextFrames = 0, cursorFrames = 0;
  for (const auto& [k, frame] : r.frames) {
    if (k == 0) continue;
    const int64_t t = FrameTimeMs(k, 30);
    const hostcommon::BlinkPhase phase = hostcommon::BlinkAt(t);
    SCOPED_TRACE("frame " + std::to_string(k) + " at " + std::to_string(t) + " ms");
    // Row 3 shows its text in the visible half and only its background in
    // the other.
    bool rowInk = false;
    for (int y = 32; y < 48; ++y)
      for (int x = 0; x < 26 * 8; ++x) rowInk |= at(frame, x, y) != red;
    EXPECT_EQ(rowInk, phase.textVisible);
    hiddenTextFrames += phase.textVisible ? 0 : 1;
    // The block cursor at column 5, row 10 in white, the cell's foreground.
    const bool cursorShown = at(frame, 4 * 8 + 3, 9 * 16 + 8) == exporttest::Rgb{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(cursorShown, phase.cursorVisible);
    cursorFrames += phase.cursorVisible ? 1 : 0;
    if (phase.textVisible && !phase.cursorVisible) {
      EXPECT_EQ(exporttest::FirstDifference(still, frame), "");
    }
    EXPECT_EQ(at(frame, 639, 399), blue);
  }
  EXPECT_GT(hiddenTextFrames, 5);
  EXPECT_GT(cursorFrames, 5);
}

// Ten minutes between two tones with a new screen: the picture and the
// sound are still within one video frame of each other at the end.
TEST(VideoSyncTest, PicturesAndSoundStayInStepOverTenMinutes) {
  TempDir dir;
  const char* source = R"(
[presentation]
name = "VID"

[[section]]
[[section.frame]]
type = "T"
wait = 200
cursor_shape = "hidden"
attr = "white on blue"
screen = "Ten minutes"
signal = "tone"
tone = [440, 100]

[[section.frame]]
type = "T"
wait = 200
base = "previous"

[[section.frame]]
type = "T"
wait = 200.3
base = "previous"

[[section.frame]]
type = "T"
wait = 1
cursor_shape = "hidden"
attr = "black on light grey"
screen = "and after them"
signal = "tone"
tone = [880, 100]
next = "end"
)";
  constexpr int kFps = 10;
  std::vector<int64_t> firstOfSecond;
  const Recorded r = RecordAndRead(dir, source, "long.mp4", {"--video-fps", "10", "--video-scale", "1"},
                                   [](int64_t k) { return k > 6000; });
  ASSERT_EQ(r.result.exitCode, 0) << r.result.stderrText;
  ASSERT_EQ(r.frameStarts.size(), 4u);
  ASSERT_GT(r.frameStarts[3], 600000);
  ASSERT_EQ(static_cast<int64_t>(r.video.framePts.size()), FramesOfRun(ExitTime(r.result), kFps));
  // The first frame showing the second screen (light grey all over).
  int64_t shownAt = -1;
  for (const auto& [k, frame] : r.frames)
    if (shownAt < 0 && frame.pixels[0][0] > 0x80) shownAt = k;
  ASSERT_EQ(shownAt, FramesBefore(r.frameStarts[3], kFps));
  const std::vector<TraceEvent> sounds = r.result.Events("sound");
  ASSERT_EQ(sounds.size(), 2u);
  const int64_t heard = videotest::FirstSoundAt(r.video.samples, kRate * 600, 0.1f);
  ASSERT_GE(heard, 0);
  EXPECT_LE(std::llabs(heard - sounds[1].t * kRate / 1000), 1024);
  EXPECT_LT(std::fabs(static_cast<double>(shownAt) / kFps - static_cast<double>(heard) / kRate), 1.0 / kFps);
  EXPECT_NEAR(videotest::FrequencyHz(r.video.samples, heard + 480, heard + 4000, kRate), 880.0, 9.0);
}

constexpr const char* kEndless = R"(
[presentation]
name = "VID"

[[section]]
[[section.frame]]
label = "a"
type = "T"
wait = 0.7
screen = "round"
[[section.frame]]
type = "T"
wait = 0.7
screen = "and round"
next = "a"
)";

TEST(VideoLimits, ARunThatNeverEndsIsRecordedToTheTimeLimit) {
  TempDir dir;
  ASSERT_TRUE(loomer::BuildToDirectory(kEndless, dir.Path()).ok());
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--max-time", "3000", "--record-video", dir.File("limit.webm"), "--video-scale", "1"};
  run.playerArgs = {"VID", "L"};
  const PlayerResult result = RunPlayer(run);
  ASSERT_EQ(result.exitCode, 4) << result.stderrText;
  videotest::VideoFile video;
  std::string error;
  ASSERT_TRUE(videotest::ReadVideo(dir.File("limit.webm"), video, {}, error)) << error;
  EXPECT_EQ(static_cast<int64_t>(video.framePts.size()), FramesOfRun(3000, 30));
}

// The files in a directory, but the presentation's own.
std::vector<std::string> OutputsIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    const std::string name = e.path().filename().string();
    if (name.find(".!") == std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(VideoLimits, AFileThatCannotGrowFailsTheRunAndLeavesNothingBehind) {
  TempDir dir;
  ASSERT_TRUE(loomer::BuildToDirectory(kEndless, dir.Path()).ok());
  // The system refuses to let a file grow past 64 KiB (as a full disk
  // would refuse more); the signal that would end the program is ignored,
  // so the write fails instead.
  const Shell run = RunShell("cd " + Quoted(dir.Path()) + " && trap '' XFSZ && prlimit --fsize=65536 " +
                             LL_PLAYER_PATH + " --headless --max-time 20000 --record-video big.mp4 VID L");
  EXPECT_EQ(run.code, 74) << run.out;  // an output that could not be written whole
  EXPECT_NE(run.out.find("the video was not written: cannot write big.mp4: File too large"), std::string::npos)
      << run.out;
  EXPECT_EQ(OutputsIn(dir), std::vector<std::string>{});
}

TEST(VideoLimits, BadContainersAndOptionsAreRefusedBeforeTheRun) {
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--record-video", "run.avi"}, "cannot tell the video container of 'run.avi': the name must end in .mp4"},
      {{"--record-video", "run"}, "cannot tell the video container of 'run'"},
      {{"--record-video", "run.mp4", "--video-scale", "0"}, "the video scale must be from 1 to 8"},
      {{"--record-video", "run.mp4", "--video-fps", "0"}, "the video frame rate must be from 1 to 120"},
      {{"--record-video", "run.mp4", "--video-fps", "121"}, "option --video-fps wants a whole number from 0 to 120"},
      {{"--record-video", "no/such/dir/run.mp4"}, "cannot write no/such/dir/run.mp4: No such file or directory"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(loomer::BuildToDirectory(kEndless, dir.Path()).ok());
    PlayerRun run;
    run.workDir = dir.Path();
    run.hostOptions = c.options;
    run.playerArgs = {"VID", "L"};
    const PlayerResult result = RunPlayer(run);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_NE(result.stderrText.find(c.message), std::string::npos) << result.stderrText;
    EXPECT_EQ(OutputsIn(dir), std::vector<std::string>{});
  }
}

}  // namespace

namespace {

// loomer export video: a source built and played with the keys given for
// its walk, recorded by the player.
TEST(LoomerExportVideo, ASourcePlayedWithItsKeysIsRecorded) {
  TempDir dir;
  dir.Write("show.toml", R"(
[presentation]
name = "SHOW"

[[section]]
[[section.frame]]
type = "A"
attr = "white on blue"
screen = "Press a key"

[[section.frame]]
type = "T"
wait = 1
attr = "yellow on black"
screen = "Thank you"
next = "end"
)");
  std::filesystem::create_directories(dir.File("out"));
  const Shell made = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH +
                              " export video show.toml -o out/show.webm --keys '+2500 Enter' --scale 1 --fps 20");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("wrote out/show.webm"), std::string::npos) << made.out;
  videotest::VideoFile video;
  std::string error;
  int64_t firstYellow = -1;
  ASSERT_TRUE(videotest::ReadVideo(
      dir.File("out/show.webm"), video,
      [&](int64_t k, const Picture& p) {
        if (firstYellow < 0 && p.pixels[0][0] + p.pixels[0][1] + p.pixels[0][2] < 40) firstYellow = k;
      },
      error))
      << error;
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.fpsNum, 20);
  // The key at 2.5 s brings the second screen (black at its top left),
  // which stays for its second.
  EXPECT_EQ(firstYellow, FramesBefore(2500, 20));
  EXPECT_EQ(static_cast<int64_t>(video.framePts.size()), FramesOfRun(3500, 20));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("out"))) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"show.webm"});

  const Shell bad = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH + " export video show.toml -o show.mov");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.out.find("cannot tell the video container of 'show.mov'"), std::string::npos) << bad.out;
}

}  // namespace

namespace {

// loomer export pdf: every frame's screen as a page whose text is the
// screen's, in Unicode, and whose picture is the PNG export's.
TEST(LoomerExportPdf, EachScreenIsAPageWithItsTextAndItsPicture) {
  TempDir dir;
  dir.Write("show.toml", R"(
[presentation]
name = "SHOW"

[[section]]
[[section.frame]]
label = "welcome"
type = "T"
wait = 1
attr = "yellow on blue"
screen = '''
╔══════════╗
║ Café ½ ♥ ║
╚══════════╝
'''

[[section.frame]]
type = "T"
wait = 1
attr = "white on red"
screen = "The second screen: 80·25"
)");
  const Shell made = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH + " export pdf show.toml -o show.pdf");
  ASSERT_EQ(made.code, 0) << made.out;
  EXPECT_NE(made.out.find("wrote 2 screens to show.pdf"), std::string::npos) << made.out;
  const Shell text = RunShell("pdftotext -layout " + Quoted(dir.File("show.pdf")) + " -");
  ASSERT_EQ(text.code, 0) << text.out;
  for (const char* line : {"╔══════════╗", "║ Café ½ ♥ ║", "╚══════════╝", "The second screen: 80·25",
                           "welcome: SHOW section 0, frame at 0"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " not in:\n" << text.out;
  const Shell info = RunShell("pdfinfo " + Quoted(dir.File("show.pdf")));
  EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info.out;

  // Each page's screen at 96 dots an inch, where a PC pixel is one device
  // pixel, against the PNG export's picture of it: drawn by poppler's cairo
  // renderer without smoothing, equal pixel for pixel. Poppler's own
  // rasteriser (pdftoppm) draws the font's small glyphs a little bolder
  // than their pixels, so there the backgrounds (the first row of every
  // cell, where this font's letters have no ink) are compared.
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH + " export png show.toml -o png").code, 0);
  std::vector<std::string> pngs;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("png"))) pngs.push_back(e.path().filename().string());
  std::sort(pngs.begin(), pngs.end());
  ASSERT_EQ(pngs.size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const std::string page = std::to_string(n);
    const Shell drawn = RunShell("cd " + Quoted(dir.Path()) + " && pdftocairo -png -singlefile -antialias none -r 96 -f " +
                                 page + " -l " + page + " -x 48 -y 69 -W 640 -H 400 show.pdf cairo" + page +
                                 " && pdftoppm -png -singlefile -r 96 -f " + page + " -l " + page +
                                 " -x 48 -y 69 -W 640 -H 400 show.pdf splash" + page);
    ASSERT_EQ(drawn.code, 0) << drawn.out;
    Picture cairo, splash, png;
    ASSERT_TRUE(exporttest::DecodePng(dir.Read("cairo" + page + ".png"), cairo));
    ASSERT_TRUE(exporttest::DecodePng(dir.Read("splash" + page + ".png"), splash));
    ASSERT_TRUE(exporttest::DecodePng(dir.Read("png/" + pngs[static_cast<size_t>(n - 1)]), png));
    EXPECT_EQ(exporttest::FirstDifference(png, cairo), "");
    ASSERT_EQ(splash.width, png.width);
    ASSERT_EQ(splash.height, png.height);
    if (n == 2) {
      for (int y = 0; y < 400; y += 16)
        for (int x = 0; x < 640; ++x) {
          const size_t i = static_cast<size_t>(y * 640 + x);
          ASSERT_EQ(splash.pixels[i], png.pixels[i]) << "at " << x << "," << y;
        }
    }
  }

  const Shell letter = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH +
                                " export pdf show.toml -o four.pdf --per-page 4 --paper letter && pdfinfo four.pdf");
  EXPECT_NE(letter.out.find("Pages:           1\n"), std::string::npos) << letter.out;
  EXPECT_NE(letter.out.find("612 x 792 pts (letter)"), std::string::npos) << letter.out;
  const Shell bad = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH +
                             " export pdf show.toml -o x.pdf --per-page 3");
  EXPECT_EQ(bad.code, 2);
  EXPECT_FALSE(dir.Exists("x.pdf"));
}

}  // namespace

namespace {

// With keys, the pages are the screens a walk waits on, in its order; with
// --notes each screen has its frame's notes under it.
TEST(LoomerExportPdf, AWalksScreensInItsOrderWithTheFramesNotes) {
  TempDir dir;
  dir.Write("walk.toml", R"(
[presentation]
name = "WALK"

[[section]]
[[section.frame]]
label = "menu"
type = "K"
attr = "white on blue"
screen = "Choose A or B"
notes = "Ask the room which one they want."
[section.frame.menu]
choices = [ { key = "A", go = "first" }, { key = "B", go = "second" } ]

[[section.frame]]
label = "first"
type = "A"
screen = "You chose A"
next = "menu"

[[section.frame]]
label = "second"
type = "A"
screen = "You chose B"
notes = "The second choice."
next = "menu"
)");
  const Shell made = RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH +
                              " export pdf walk.toml -o walk.pdf --notes --keys 'B Enter A Enter' 2>&1");
  ASSERT_EQ(made.code, 0) << made.out;
  const Shell text = RunShell("pdftotext -layout " + Quoted(dir.File("walk.pdf")) + " -");
  ASSERT_EQ(text.code, 0) << text.out;
  // menu, B, menu, A, menu (the keys are used up there).
  const std::vector<std::string> inOrder = {"step 1, menu:", "Choose A or B", "Ask the room which one they want.",
                                            "step 2, second:", "You chose B", "The second choice.",
                                            "step 3, menu:", "step 4, first:", "You chose A", "step 5, menu:"};
  size_t at = 0;
  for (const std::string& piece : inOrder) {
    const size_t found = text.out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << "\"" << piece << "\" not after " << at << " in:\n" << text.out;
    at = found + piece.size();
  }
  const Shell info = RunShell("pdfinfo " + Quoted(dir.File("walk.pdf")));
  EXPECT_NE(info.out.find("Pages:           5\n"), std::string::npos) << info.out;
  // Without --notes no notes are shown.
  ASSERT_EQ(RunShell("cd " + Quoted(dir.Path()) + " && " + LL_LOOMER_PATH + " export pdf walk.toml -o plain.pdf").code,
            0);
  const Shell plain = RunShell("pdftotext " + Quoted(dir.File("plain.pdf")) + " -");
  EXPECT_EQ(plain.out.find("Ask the room"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("You chose B"), std::string::npos) << plain.out;
}

}  // namespace

namespace {

// On a terminal: the progress bar on standard error, with the time left
// (--max-time stands for the run's length); Ctrl-C ends the run and leaves
// no file, not even the temporary one.
TEST(VideoOnATerminal, TheProgressBarShowsAndCtrlCLeavesNoFile) {
  TempDir dir;
  const char* source = R"(
[presentation]
name = "VID"

[[section]]
[[section.frame]]
type = "T"
wait = 200
attr = "white on blue"
screen = "A long wait"
next = "end"
)";
  ASSERT_TRUE(loomer::BuildToDirectory(source, dir.Path()).ok());
  ptytest::PtyTerminal terminal(25, 100);
  ASSERT_TRUE(terminal.Start({LL_PLAYER_PATH, "--headless", "--record-video", "long.mp4", "--video-scale", "4",
                              "--video-fps", "120", "--max-time", "200000", "VID", "L"},
                             {}, dir.Path()));
  ASSERT_TRUE(terminal.PumpUntil(
      [&] {
        for (int row = 0; row < 25; ++row)
          if (terminal.RowText(row).find(" left") != std::string::npos) return true;
        return false;
      },
      60000));
  std::string bar;
  for (int row = 0; row < 25; ++row)
    if (terminal.RowText(row).find("video [") != std::string::npos) bar = terminal.RowText(row);
  EXPECT_NE(bar.find("/24001 frames"), std::string::npos) << bar;
  terminal.Signal(SIGINT);
  const int status = terminal.WaitExit(60000);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(OutputsIn(dir), std::vector<std::string>{});
}

}  // namespace
