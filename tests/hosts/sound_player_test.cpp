// A tune frame played by the lessonloom program headless with
// --record-audio: the recording holds every note at its pitch, for its time,
// at the moments the trace gives, in the presentation's virtual time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

constexpr int kLoud = 4096;  // half the speaker's level

// The range is half-open, so end minus start is the length in samples. freqHz stays 0 when the
// pitch could not be measured.
struct Note {
  int64_t start = 0, end = 0;  // samples
  double freqHz = 0;
  // Where it starts and how long it lasts, in milliseconds.
  double StartMs(double rateHz) const { return static_cast<double>(start) * 1000.0 / rateHz; }
  double LengthMs(double rateHz) const { return static_cast<double>(end - start) * 1000.0 / rateHz; }
};

// Expects the samples to begin right after a 44-byte header, as 16-bit values in one channel; no
// chunk list is walked. Too short a file, or one that does not start with RIFF, gives no samples
// and a rate of 0, which the caller's check of the rate catches.
std::vector<int16_t> WavSamples(const std::string& bytes, int& rateHz) {
  std::vector<int16_t> samples;
  rateHz = 0;
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return samples;
  // Little-endian, highest byte first into v: the bytes 80 BB 00 00 (hex) give 48000. The cast to
  // uint8_t keeps a byte of 80 or more from being sign-extended over the others.
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
  };
  rateHz = static_cast<int>(le(24, 4));
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) samples.push_back(static_cast<int16_t>(le(at, 2)));
  return samples;
}

// Two passes: the first splits the samples into notes by loudness, the second measures each note's
// pitch from its rising zero crossings.
std::vector<Note> Notes(const std::vector<int16_t>& s, int rateHz) {
  std::vector<Note> notes;
  // Far enough before sample 0 that the first loud sample opens a note wherever it lies;
  // notes.back() below relies on that.
  int64_t lastLoud = -1000000;
  for (int64_t i = 0; i < static_cast<int64_t>(s.size()); ++i) {
    if (std::abs(s[i]) < kLoud) continue;
    // A quiet gap of up to 2 ms (96 samples at 48000 Hz) stays inside the note, so zero crossings
    // do not split it, while the tune's shortest rest, 20 ms, does.
    if (i - lastLoud > rateHz / 500) notes.push_back(Note{i, i + 1, 0});
    notes.back().end = i + 1;
    lastLoud = i;
  }
  for (Note& n : notes) {
    double first = -1, last = -1;
    int rises = 0;
    for (int64_t i = n.start + 1; i < n.end; ++i) {
      if (s[i - 1] < 0 && s[i] >= 0) {
        // The crossing is interpolated between the two samples: from -3000 to 1000 it lies 0.75 of
        // a sample after i - 1.
        const double at = static_cast<double>(i - 1) + -s[i - 1] / double(s[i] - s[i - 1]);
        if (first < 0) first = at;
        last = at;
        ++rises;
      }
    }
    // N rises span N - 1 periods: 80 rises over 3792 samples at 48000 Hz make 79 * 48000 / 3792 =
    // 1000 Hz.
    if (rises >= 2) n.freqHz = (rises - 1) * rateHz / (last - first);
  }
  return notes;
}

TEST(SoundRecording, TheTuneOfAPlayedPresentationIsInTheWavFile) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "TUNE"
    [[section]]
    [[section.frame]]
    type = "P"
    screen = "A tune"
    tune = [[440, 300], ["rest", 100], ["C5", 200], ["rest", 50], [1000, 80], ["rest", 20], [262, 500]]
    next = "end"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--max-time", "60000", "--record-audio", dir.File("tune.wav")};
  run.playerArgs = {"TUNE", "L"};
  const PlayerResult result = RunPlayer(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;

  int rateHz = 0;
  const std::vector<int16_t> samples = WavSamples(dir.Read("tune.wav"), rateHz);
  ASSERT_EQ(rateHz, 48000);
  const std::vector<Note> notes = Notes(samples, rateHz);
  const struct {
    double freqHz;
    int lengthMs;
  } kTune[] = {{440, 300}, {523, 200}, {1000, 80}, {262, 500}};
  ASSERT_EQ(notes.size(), 4u);
  // The notes start where the trace says the speaker was switched on.
  const std::vector<TraceEvent> on = result.Events("sound");
  // Both counts are asserted before the loop, which indexes notes and on alike.
  ASSERT_EQ(on.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("note " + std::to_string(i + 1));
    EXPECT_NEAR(notes[i].freqHz, kTune[i].freqHz, kTune[i].freqHz * 0.01);
    EXPECT_NEAR(notes[i].LengthMs(rateHz), kTune[i].lengthMs, 1.0);
    EXPECT_NEAR(notes[i].StartMs(rateHz), static_cast<double>(on[i].t), 1.0);
  }
  // The recording lasts as long as the run.
  EXPECT_GE(static_cast<double>(samples.size()) * 1000.0 / rateHz, static_cast<double>(on.back().t + 500));
}

TEST(SoundRecording, AFileThatCannotBeWrittenIsRefusedBeforeTheRun) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "BEEP"
    [[section]]
    [[section.frame]]
    type = "P"
    tune = [[440, 30]]
    next = "end"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--record-audio", dir.File("no/such/dir/beep.wav")};
  run.playerArgs = {"BEEP", "L"};
  const PlayerResult result = RunPlayer(run);
  EXPECT_EQ(result.exitCode, 64);
  EXPECT_NE(result.stderrText.find("cannot write the sound recording " + dir.File("no/such/dir/beep.wav") +
                                   ": its folder " + dir.File("no/such/dir/") + " is not there"),
            std::string::npos)
      << result.stderrText;
  EXPECT_EQ(result.Count("frame"), 0) << "the run never began";
}

}  // namespace
