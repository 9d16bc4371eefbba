// The speaker's events rendered to samples as they come: what the WAV
// recording renders from the whole list at the end, and a video recording
// renders while the run goes on, sample for sample the same.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_recording.h"

namespace sound {

class ToneStream {
 public:
  using Sink = std::function<bool(const int16_t*, size_t)>;
  explicit ToneStream(int sampleRateHz);

  // The next event, in time order (events at the same time keep their
  // order). It takes effect at sample atMs * rate / 1000; the bell is a
  // second voice, mixed in, for kBellMs.
  void Add(const ToneEvent& event);
  // Every sample before `sample` handed to sink, a block at a time; events
  // still to be added must fall at `sample` or later. False when the sink
  // refused a block.
  bool RenderTo(int64_t sample, const Sink& sink);
  // The end at endSample: every voice falls silent there, and the fall's
  // kTailSamples are rendered after it.
  bool Finish(int64_t endSample, const Sink& sink);
  int64_t Rendered() const { return done_; }
  int SampleRateHz() const { return rateHz_; }
  int64_t SampleAt(int64_t ms) const { return ms < 0 ? 0 : ms * rateHz_ / 1000; }

 private:
  struct Action {
    int64_t sample;
    int voice;  // 0 the speaker, 1 the bell
    uint32_t freqHz;
  };
  void Schedule(const Action& action);
  bool Mix(int64_t sample, const Sink& sink);

  int rateHz_;
  SquareWave voices_[2];
  std::vector<Action> pending_;  // in the order they take effect
  int64_t done_ = 0;
};

}  // namespace sound
