// The PC speaker's square wave as samples: a voice that starts at the start
// of a cycle, stops at its next edge when that is near, and ramps its level
// over a few samples either way, so that neither end clicks. Band-limited at
// the edges (polyBLEP), silent at 18 Hz and below (the timer cannot divide
// that far) and at or above half the sample rate (it cannot be carried).
#pragma once
#include <cstdint>

namespace sound {

constexpr int kRampSamples = 16;      // the level's rise and fall (1/3 ms at 48 kHz)
constexpr int kEdgeWaitSamples = 16;  // longest wait for an edge before the fall
constexpr float kSpeakerLevel = 0.25f;
// The console's bell: one short beep.
constexpr uint32_t kBellFreqHz = 800;
constexpr int kBellMs = 200;
constexpr int kSampleRateHz = 48000;

struct SquareWave {
  int sampleRateHz = 48000;
  uint32_t freqHz = 0;  // the tone asked for; 0 = silence asked for
  double phase = 0;     // of the cycle, 0 <= phase < 1
  double step = 0;      // phase step of one sample (kept while falling)
  float gain = 0;       // 0..1
  int edgeWait = -1;    // samples to the edge the fall waits for; -1 none
};

// True when freqHz can be heard at the rate.
bool Audible(uint32_t freqHz, int sampleRateHz);

void SquareToneOn(SquareWave& wave, uint32_t freqHz);
void SquareToneOff(SquareWave& wave);
// True while anything still sounds (tone on, or its fall not over).
bool Sounding(const SquareWave& wave);

// Adds `frames` samples of the voice to out (in -1..1 units).
void MixSquare(SquareWave& wave, float* out, int frames);

}  // namespace sound
