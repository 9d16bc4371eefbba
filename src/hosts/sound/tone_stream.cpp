#include "hosts/sound/tone_stream.h"

#include <algorithm>

namespace sound {
namespace {

// A sample of -1 to 1 as a 16-bit one, rounded half away from zero as
// lround does, without the maths library (the player links none, which
// saves its loading at every start). In double, the half added is exact.
int16_t ToSample16(float level) {
  const double scaled = static_cast<double>(std::clamp(level, -1.0f, 1.0f) * 32767.0f);
  return static_cast<int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

static_assert(kTailSamples >= kEdgeWaitSamples + kRampSamples, "the tail holds a whole fall");

}  // namespace

ToneStream::ToneStream(int sampleRateHz) : rateHz_(sampleRateHz) {
  for (SquareWave& v : voices_) v.sampleRateHz = sampleRateHz;
}

void ToneStream::Schedule(const Action& action) {
  // After every action due at the same sample or before: a stable order.
  const auto at = std::upper_bound(pending_.begin(), pending_.end(), action.sample,
                                   [](int64_t sample, const Action& a) { return sample < a.sample; });
  pending_.insert(at, action);
}

void ToneStream::Add(const ToneEvent& event) {
  if (event.bell) {
    Schedule({SampleAt(event.atMs), 1, kBellFreqHz});
    Schedule({SampleAt(event.atMs + kBellMs), 1, 0});
  } else {
    Schedule({SampleAt(event.atMs), 0, event.freqHz});
  }
}

bool ToneStream::Mix(int64_t sample, const Sink& sink) {
  // A block at a time, so that an hour's run does not need an hour of
  // samples in memory.
  constexpr int kBlock = 4096;
  float mix[kBlock];
  int16_t block[kBlock];
  while (done_ < sample) {
    const int n = static_cast<int>(std::min<int64_t>(kBlock, sample - done_));
    std::fill(mix, mix + n, 0.0f);
    for (SquareWave& v : voices_) MixSquare(v, mix, n);
    for (int i = 0; i < n; ++i) block[i] = ToSample16(mix[i]);
    if (!sink(block, static_cast<size_t>(n))) return false;
    done_ += n;
  }
  return true;
}

bool ToneStream::RenderTo(int64_t sample, const Sink& sink) {
  size_t applied = 0;
  for (; applied < pending_.size() && pending_[applied].sample <= sample; ++applied) {
    const Action& a = pending_[applied];
    if (!Mix(a.sample, sink)) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
      return false;
    }
    if (a.freqHz != 0)
      SquareToneOn(voices_[a.voice], a.freqHz);
    else
      SquareToneOff(voices_[a.voice]);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(applied));
  return Mix(sample, sink);
}

bool ToneStream::Finish(int64_t endSample, const Sink& sink) {
  if (!RenderTo(endSample, sink)) return false;
  pending_.clear();
  // Let a fall that began before the end finish, so the sound ends quietly.
  for (SquareWave& v : voices_) SquareToneOff(v);
  return Mix(endSample + kTailSamples, sink);
}

}  // namespace sound
