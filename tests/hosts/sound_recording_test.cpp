// The speaker's sound as samples: notes at their pitch and for their time,
// quiet starts and stops, silence where the speaker cannot sound, and the
// recording a host writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/sound/live_speaker.h"
#include "hosts/sound/sound_host.h"
#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_recording.h"
#include "support/fake_host.h"
#include "support/pty_vterm.h"

namespace sound {
namespace {

constexpr int kRate = kSampleRateHz;
const double kAmplitude = kSpeakerLevel * 32767.0;

struct Wav {
  int rateHz = 0;
  int channels = 0;
  int bits = 0;
  std::vector<int16_t> samples;
};

uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

Wav ReadWav(const std::string& path) {
  const std::string b = ptytest::ReadFileText(path);
  Wav wav;
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0) return wav;
  EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
  EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
  wav.channels = static_cast<int>(Le(b, 22, 2));
  wav.rateHz = static_cast<int>(Le(b, 24, 4));
  wav.bits = static_cast<int>(Le(b, 34, 2));
  EXPECT_EQ(b.compare(36, 4, "data"), 0);
  const uint32_t bytes = Le(b, 40, 4);
  EXPECT_EQ(bytes + 44, b.size());
  for (size_t at = 44; at + 1 < b.size(); at += 2) wav.samples.push_back(static_cast<int16_t>(Le(b, at, 2)));
  return wav;
}

// A stretch of sound: samples [start, end), and its pitch from the rising
// zero crossings inside it.
struct Note {
  int64_t start = 0;
  int64_t end = 0;
  double freqHz = 0;
  // Where it starts and ends, and how long it lasts, in milliseconds.
  double StartMs(double rateHz) const { return static_cast<double>(start) * 1000.0 / rateHz; }
  double EndMs(double rateHz) const { return static_cast<double>(end) * 1000.0 / rateHz; }
  double LengthMs(double rateHz) const { return static_cast<double>(end - start) * 1000.0 / rateHz; }
};

std::vector<Note> FindNotes(const std::vector<int16_t>& s, int rateHz) {
  const double loud = kAmplitude * 0.5;
  const int64_t bridge = rateHz / 500;  // 2 ms: the quiet samples at edges stay inside a note
  std::vector<Note> notes;
  int64_t lastLoud = -1000000;
  for (int64_t i = 0; i < static_cast<int64_t>(s.size()); ++i) {
    if (std::abs(s[i]) < loud) continue;
    if (i - lastLoud > bridge) notes.push_back(Note{i, i + 1, 0});
    notes.back().end = i + 1;
    lastLoud = i;
  }
  for (Note& n : notes) {
    std::vector<double> rises;
    for (int64_t i = n.start + 1; i < n.end; ++i) {
      if (s[i - 1] < 0 && s[i] >= 0) rises.push_back(static_cast<double>(i - 1) + -s[i - 1] / double(s[i] - s[i - 1]));
    }
    if (rises.size() >= 2) n.freqHz = static_cast<double>(rises.size() - 1) * rateHz / (rises.back() - rises.front());
  }
  return notes;
}

struct Tone {
  int64_t startMs;
  int64_t lengthMs;
  uint32_t freqHz;
};

TEST(ToneRendering, EveryNoteAtItsPitchForItsTimeInTheRecording) {
  // A tune with rests between the notes, from low to high.
  const std::vector<Tone> tune = {{10, 250, 440},   {300, 125, 523}, {450, 125, 659}, {600, 500, 880},
                                  {1150, 40, 2000}, {1220, 300, 55}, {1550, 3, 300},  {1600, 100, 4186}};
  ToneRecording recording;
  for (const Tone& t : tune) {
    recording.ToneOn(t.startMs, t.freqHz);
    recording.ToneOff(t.startMs + t.lengthMs);
  }
  char path[] = "/tmp/ll_tune_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(WriteWav(path, RenderTones(recording.Events(), 1800, kRate), kRate));
  const Wav wav = ReadWav(path);
  unlink(path);
  EXPECT_EQ(wav.rateHz, kRate);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  const std::vector<Note> notes = FindNotes(wav.samples, wav.rateHz);
  ASSERT_EQ(notes.size(), tune.size());
  for (size_t i = 0; i < tune.size(); ++i) {
    SCOPED_TRACE(std::to_string(tune[i].freqHz) + " Hz at " + std::to_string(tune[i].startMs) + " ms");
    EXPECT_NEAR(notes[i].StartMs(wav.rateHz), static_cast<double>(tune[i].startMs), 1.0);
    EXPECT_NEAR(notes[i].LengthMs(wav.rateHz), static_cast<double>(tune[i].lengthMs), 1.0);
    if (tune[i].lengthMs >= 40) {
      EXPECT_NEAR(notes[i].freqHz, tune[i].freqHz, tune[i].freqHz * 0.01);
    }
  }
}

TEST(ToneRendering, StartsAndStopsWithoutAClick) {
  // Stops anywhere in the cycle: near an edge, and far from one (a low
  // tone, which must not wait half a cycle for it).
  for (const Tone& t : {Tone{0, 100, 440}, Tone{0, 101, 440}, Tone{0, 37, 1000}, Tone{0, 110, 20}}) {
    SCOPED_TRACE(std::to_string(t.freqHz) + " Hz for " + std::to_string(t.lengthMs) + " ms");
    const std::vector<int16_t> s = RenderTones({{5, t.freqHz, false}, {5 + t.lengthMs, 0, false}}, 200, kRate);
    const int64_t on = 5 * kRate / 1000;
    const int64_t off = (5 + t.lengthMs) * kRate / 1000;
    for (int64_t i = 0; i < on; ++i) ASSERT_EQ(s[i], 0);
    // The first samples rise gently from zero.
    for (int64_t i = on; i < on + 3; ++i) EXPECT_LT(std::abs(s[i]), kAmplitude * 0.25) << i - on;
    // After the stop: silence within a millisecond, reached gently.
    const int64_t quiet = off + kRate / 1000;
    for (int64_t i = quiet; i < static_cast<int64_t>(s.size()); ++i) ASSERT_EQ(s[i], 0) << i - off;
    // The level falls away over the last samples rather than dropping from
    // full to nothing.
    int64_t last = quiet - 1;
    while (last > off && s[last] == 0) --last;
    ASSERT_GT(last, off);
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::abs(s[last - k]), (k + 2) * kAmplitude / kRampSamples) << "sample " << k << " before silence";
  }
}

TEST(ToneRendering, PitchChangesWithoutABreak) {
  const std::vector<int16_t> s = RenderTones({{0, 440, false}, {100, 880, false}, {200, 0, false}}, 250, kRate);
  const std::vector<Note> notes = FindNotes(s, kRate);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].EndMs(kRate), 200, 1.0);
}

TEST(ToneRendering, WhatTheSpeakerCannotSoundIsSilence) {
  // 18 Hz and below: no timer divisor; at or above half the sample rate:
  // more than the samples can carry.
  for (uint32_t freqHz : {1u, 18u, 24000u, 30000u, 1193182u}) {
    const std::vector<int16_t> s = RenderTones({{0, freqHz, false}, {100, 0, false}}, 120, kRate);
    for (int16_t v : s) ASSERT_EQ(v, 0) << freqHz << " Hz";
  }
  EXPECT_TRUE(Audible(19, kRate));
  EXPECT_TRUE(Audible(23999, kRate));
  // A tone that cannot sound silences one that could.
  const std::vector<Note> notes = FindNotes(RenderTones({{0, 440, false}, {50, 10, false}}, 120, kRate), kRate);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].EndMs(kRate), 50, 1.0);
}

TEST(ToneRendering, TheBellIsOneShortBeep) {
  const std::vector<Note> notes = FindNotes(RenderTones({{20, 0, true}}, 400, kRate), kRate);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].StartMs(kRate), 20, 1.0);
  EXPECT_NEAR(notes[0].LengthMs(kRate), kBellMs, 1.0);
  EXPECT_NEAR(notes[0].freqHz, kBellFreqHz, kBellFreqHz * 0.01);
}

// A host with a clock the test moves, counting what reaches it.
class ClockHost : public testsupport::FakeHost {
 public:
  ClockHost() { keyWhenOut = pc::KeyStroke{27, 0}; }
};

TEST(SoundHost, RecordsInTheHostsOwnTimeAndPassesEverythingOn) {
  char path[] = "/tmp/ll_rec_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  auto inner = std::make_unique<ClockHost>();
  ClockHost* clock = inner.get();
  SoundOptions options;
  options.recordWavPath = path;
  std::unique_ptr<pc::Host> host = WithSound(std::move(inner), options);
  host->WaitUntil(100);
  host->ToneOn(440);
  host->WaitUntil(350);
  host->ToneOff();
  host->WaitUntil(400);
  host->Bell();
  host->WaitUntil(700);
  host->EndOfRun(0, "end");
  host->EndOfRun(0, "end");  // once only
  EXPECT_EQ(clock->ToneSwitches(), (std::vector<uint32_t>{440, 0}));
  EXPECT_EQ(clock->bells.size(), 1u);  // no audio device: the host's own bell
  EXPECT_EQ(clock->ends, 1);
  const Wav wav = ReadWav(path);
  unlink(path);
  const std::vector<Note> notes = FindNotes(wav.samples, wav.rateHz);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(notes[0].StartMs(wav.rateHz), 100, 1.0);
  EXPECT_NEAR(notes[0].EndMs(wav.rateHz), 350, 1.0);
  EXPECT_NEAR(notes[0].freqHz, 440, 4.4);
  EXPECT_NEAR(notes[1].StartMs(wav.rateHz), 400, 1.0);
  EXPECT_NEAR(notes[1].freqHz, kBellFreqHz, kBellFreqHz * 0.01);
  EXPECT_NEAR(static_cast<double>(wav.samples.size()) * 1000.0 / wav.rateHz, 700, 2.0);
}

TEST(SoundHost, WithoutAnAudioDevicePlayGoesOnSilentlyAndQuietly) {
  const char* before = getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LiveSpeaker::Open(), nullptr);
  auto inner = std::make_unique<ClockHost>();
  ClockHost* clock = inner.get();
  SoundOptions options;
  options.live = true;
  options.openLive = []() -> std::unique_ptr<LiveOutput> { return LiveSpeaker::Open(); };
  std::unique_ptr<pc::Host> host = WithSound(std::move(inner), options);
  host->ToneOn(300);
  host->ToneOff();
  host->Bell();
  host->EndOfRun(0, "end");
  const std::string complaints = testing::internal::GetCapturedStderr();
  if (before)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(complaints, "");
  EXPECT_EQ(clock->ToneSwitches(), (std::vector<uint32_t>{300, 0}));
  EXPECT_EQ(clock->bells.size(), 1u);
}

TEST(SoundHost, ATonePlayingWhileTheHostHoldsIsSilencedUntilPlayGoesOn) {
  // The live output and a host that holds when the test says so.
  struct Live : LiveOutput {
    std::vector<int>* heard;
    explicit Live(std::vector<int>* h) : heard(h) {}
    void ToneOn(uint32_t freqHz) override { heard->push_back(static_cast<int>(freqHz)); }
    void ToneOff() override { heard->push_back(0); }
    void Bell() override {}
  };
  class HoldingHost : public ClockHost {
   public:
    void WatchHold(std::function<void(bool)> l) override { listener = std::move(l); }
    std::function<void(bool)> listener;
  };
  std::vector<int> heard;
  auto inner = std::make_unique<HoldingHost>();
  HoldingHost* holding = inner.get();
  SoundOptions options;
  options.live = true;
  options.openLive = [&heard]() -> std::unique_ptr<LiveOutput> { return std::make_unique<Live>(&heard); };
  std::unique_ptr<pc::Host> host = WithSound(std::move(inner), options);
  ASSERT_TRUE(holding->listener);
  holding->listener(true);  // nothing sounds: nothing to silence
  holding->listener(false);
  EXPECT_EQ(heard, std::vector<int>{});
  host->ToneOn(440);
  holding->listener(true);
  holding->listener(false);
  host->ToneOff();
  holding->listener(true);
  holding->listener(false);
  EXPECT_EQ(heard, (std::vector<int>{440, 0, 440, 0}));
  // The presentation's own tone events reach the host inside untouched.
  EXPECT_EQ(holding->ToneSwitches(), (std::vector<uint32_t>{440, 0}));
  host->EndOfRun(0, "end");
  EXPECT_FALSE(holding->listener);  // let go at the end
}

TEST(SoundHost, TellsWhetherTheChildGetsTheTerminal) {
  // What the host inside says, whatever it is.
  class TerminalLike : public ClockHost {
   public:
    bool ChildUsesTerminal() override { return true; }
  };
  SoundOptions options;
  options.recordWavPath = "/dev/null";
  EXPECT_TRUE(WithSound(std::make_unique<TerminalLike>(), options)->ChildUsesTerminal());
  EXPECT_FALSE(WithSound(std::make_unique<ClockHost>(), options)->ChildUsesTerminal());
}

TEST(SoundHost, NothingAskedForLeavesTheHostAsItIs) {
  auto inner = std::make_unique<ClockHost>();
  pc::Host* raw = inner.get();
  EXPECT_EQ(WithSound(std::move(inner), SoundOptions{}).get(), raw);
}

// A run longer than a WAV file holds is cut where the file is full, and
// said to be: the file plays the part up to there, the error tells how much.
TEST(ToneRendering, ARunLongerThanTheFileHoldsIsCutAndSaidToBe) {
  ToneRecording recording;
  recording.ToneOn(0, 440);
  char path[] = "/tmp/ll_long_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string error;
  EXPECT_TRUE(WriteToneWav(path, recording.Events(), 1500, kRate, error, 3723000)) << error;
  EXPECT_EQ(error, "");
  EXPECT_FALSE(WriteToneWav(path, recording.Events(), 5000000, kRate, error, 3723000));
  EXPECT_EQ(error, std::string("the sound recording ") + path +
                       " holds only the first 1:02:03 of the run (a WAV file holds at most 4 GiB)");
  const Wav wav = ReadWav(path);
  unlink(path);
  EXPECT_EQ(static_cast<int64_t>(wav.samples.size()), int64_t{3723} * kRate + kTailSamples);
  // The format's own limit: some twelve hours at 48 kHz, under 4 GiB.
  EXPECT_LT((LongestWavMs(48000) * 48 + kTailSamples) * 2 + 44, int64_t{1} << 32);
  EXPECT_GT(LongestWavMs(48000), int64_t{12} * 3600 * 1000);
}
}  // namespace
}  // namespace sound
