#include "hosts/sound/square_wave.h"

#include <algorithm>
#include <cmath>

namespace sound {
namespace {

// The polyBLEP residual that rounds off a step at phase 0 (t in cycles,
// dt the phase step of one sample).
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Samples from phase to the next edge of the wave (at 0.5 and at 1).
int SamplesToEdge(double phase, double step) {
  const double edge = phase < 0.5 ? 0.5 : 1.0;
  return static_cast<int>(std::ceil((edge - phase) / step));
}

}  // namespace

bool Audible(uint32_t freqHz, int sampleRateHz) {
  return freqHz > 18 && static_cast<uint64_t>(freqHz) * 2 < static_cast<uint64_t>(sampleRateHz);
}

void SquareToneOn(SquareWave& wave, uint32_t freqHz) {
  if (!Audible(freqHz, wave.sampleRateHz)) {
    SquareToneOff(wave);
    return;
  }
  // A silent voice starts at the beginning of a cycle; a sounding one
  // changes pitch without a break, as the speaker's timer does.
  if (!Sounding(wave)) wave.phase = 0;
  wave.freqHz = freqHz;
  wave.step = static_cast<double>(freqHz) / wave.sampleRateHz;
  wave.edgeWait = -1;
}

void SquareToneOff(SquareWave& wave) {
  if (wave.freqHz == 0) return;
  const int toEdge = SamplesToEdge(wave.phase, wave.step);
  // Fall at the next edge when it is near; else at once, so that silence
  // comes within a fraction of a millisecond even for the lowest tones.
  wave.edgeWait = toEdge <= kEdgeWaitSamples ? toEdge : 0;
  wave.freqHz = 0;
  if (wave.gain == 0) wave.edgeWait = -1;
}

bool Sounding(const SquareWave& wave) { return wave.freqHz != 0 || wave.gain > 0; }

void MixSquare(SquareWave& wave, float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (!Sounding(wave)) {
      wave.phase = 0;
      return;
    }
    const double step = wave.step;
    if (wave.freqHz != 0) {
      wave.gain = std::min(1.0f, wave.gain + 1.0f / kRampSamples);
    } else {
      if (wave.edgeWait > 0) {
        --wave.edgeWait;
      } else {
        wave.gain = std::max(0.0f, wave.gain - 1.0f / kRampSamples);
      }
    }
    double value = wave.phase < 0.5 ? 1.0 : -1.0;
    value += PolyBlep(wave.phase, step);
    double half = wave.phase + 0.5;
    if (half >= 1.0) half -= 1.0;
    value -= PolyBlep(half, step);
    out[i] += static_cast<float>(value * wave.gain * kSpeakerLevel);
    wave.phase += step;
    if (wave.phase >= 1.0) wave.phase -= 1.0;
  }
}

}  // namespace sound
