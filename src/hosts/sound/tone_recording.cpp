#include "hosts/sound/tone_recording.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "hosts/sound/square_wave.h"

namespace sound {
namespace {

struct Action {
  int64_t sample;
  int voice;  // 0 the speaker, 1 the bell
  uint32_t freqHz;
};

int64_t SampleAt(int64_t ms, int sampleRateHz) { return ms < 0 ? 0 : ms * sampleRateHz / 1000; }

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::vector<int16_t> RenderTones(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz) {
  std::vector<Action> actions;
  for (const ToneEvent& e : events) {
    if (e.bell) {
      actions.push_back({SampleAt(e.atMs, sampleRateHz), 1, kBellFreqHz});
      actions.push_back({SampleAt(e.atMs + kBellMs, sampleRateHz), 1, 0});
    } else {
      actions.push_back({SampleAt(e.atMs, sampleRateHz), 0, e.freqHz});
    }
  }
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.sample < b.sample; });

  SquareWave voices[2];
  for (SquareWave& v : voices) v.sampleRateHz = sampleRateHz;
  const int64_t endSample = SampleAt(endMs, sampleRateHz);
  std::vector<float> mix;
  auto renderTo = [&](int64_t sample) {
    const int64_t from = static_cast<int64_t>(mix.size());
    if (sample <= from) return;
    mix.resize(static_cast<size_t>(sample), 0.0f);
    for (SquareWave& v : voices) MixSquare(v, mix.data() + from, static_cast<int>(sample - from));
  };
  for (const Action& a : actions) {
    if (a.sample > endSample) break;
    renderTo(a.sample);
    if (a.freqHz != 0)
      SquareToneOn(voices[a.voice], a.freqHz);
    else
      SquareToneOff(voices[a.voice]);
  }
  renderTo(endSample);
  // Let a fall that began before the end finish, so the file ends quietly.
  for (SquareWave& v : voices) SquareToneOff(v);
  renderTo(endSample + kEdgeWaitSamples + kRampSamples);

  std::vector<int16_t> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f));
  return samples;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);                                      // format chunk size
  PutLe(out, 1, 2);                                       // PCM
  PutLe(out, 1, 2);                                       // mono
  PutLe(out, static_cast<uint32_t>(sampleRateHz), 4);
  PutLe(out, static_cast<uint32_t>(sampleRateHz) * 2, 4); // bytes per second
  PutLe(out, 2, 2);                                       // bytes per frame
  PutLe(out, 16, 2);                                      // bits per sample
  out += "data";
  PutLe(out, dataBytes, 4);
  for (int16_t s : samples) PutLe(out, static_cast<uint16_t>(s), 2);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

}  // namespace sound
