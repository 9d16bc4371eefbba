#include "hosts/sound/tone_recording.h"

#include <algorithm>
#include <fstream>
#include <functional>

#include "hosts/sound/square_wave.h"

namespace sound {
namespace {

// A sample of -1 to 1 as a 16-bit one, rounded half away from zero as
// lround does, without the maths library (the player links none, which
// saves its loading at every start). In double, the half added is exact.
int16_t ToSample16(float level) {
  const double scaled = static_cast<double>(std::clamp(level, -1.0f, 1.0f) * 32767.0f);
  return static_cast<int16_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

struct Action {
  int64_t sample;
  int voice;  // 0 the speaker, 1 the bell
  uint32_t freqHz;
};

static_assert(kTailSamples >= kEdgeWaitSamples + kRampSamples, "the tail holds a whole fall");

int64_t SampleAt(int64_t ms, int sampleRateHz) { return ms < 0 ? 0 : ms * sampleRateHz / 1000; }

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool RenderTonesTo(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz,
                   const std::function<bool(const int16_t*, size_t)>& sink) {
  std::vector<Action> actions;
  for (const ToneEvent& e : events) {
    if (e.bell) {
      actions.push_back({SampleAt(e.atMs, sampleRateHz), 1, kBellFreqHz});
      actions.push_back({SampleAt(e.atMs + kBellMs, sampleRateHz), 1, 0});
    } else {
      actions.push_back({SampleAt(e.atMs, sampleRateHz), 0, e.freqHz});
    }
  }
  std::stable_sort(actions.begin(), actions.end(),
                   [](const Action& a, const Action& b) { return a.sample < b.sample; });

  SquareWave voices[2];
  for (SquareWave& v : voices) v.sampleRateHz = sampleRateHz;
  const int64_t endSample = SampleAt(endMs, sampleRateHz);
  // A block at a time, so that an hour's run does not need an hour of
  // samples in memory.
  constexpr int kBlock = 4096;
  float mix[kBlock];
  int16_t block[kBlock];
  int64_t done = 0;
  auto renderTo = [&](int64_t sample) {
    while (done < sample) {
      const int n = static_cast<int>(std::min<int64_t>(kBlock, sample - done));
      std::fill(mix, mix + n, 0.0f);
      for (SquareWave& v : voices) MixSquare(v, mix, n);
      for (int i = 0; i < n; ++i) block[i] = ToSample16(mix[i]);
      if (!sink(block, static_cast<size_t>(n))) return false;
      done += n;
    }
    return true;
  };
  for (const Action& a : actions) {
    if (a.sample > endSample) break;
    if (!renderTo(a.sample)) return false;
    if (a.freqHz != 0)
      SquareToneOn(voices[a.voice], a.freqHz);
    else
      SquareToneOff(voices[a.voice]);
  }
  if (!renderTo(endSample)) return false;
  // Let a fall that began before the end finish, so the file ends quietly.
  for (SquareWave& v : voices) SquareToneOff(v);
  return renderTo(endSample + kTailSamples);
}

std::vector<int16_t> RenderTones(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz) {
  std::vector<int16_t> samples;
  RenderTonesTo(events, endMs, sampleRateHz, [&](const int16_t* block, size_t n) {
    samples.insert(samples.end(), block, block + n);
    return true;
  });
  return samples;
}

namespace {

std::string WavHeader(uint32_t dataBytes, int sampleRateHz) {
  std::string out;
  out += "RIFF";
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);  // format chunk size
  PutLe(out, 1, 2);   // PCM
  PutLe(out, 1, 2);   // mono
  PutLe(out, static_cast<uint32_t>(sampleRateHz), 4);
  PutLe(out, static_cast<uint32_t>(sampleRateHz) * 2, 4);  // bytes per second
  PutLe(out, 2, 2);                                        // bytes per frame
  PutLe(out, 16, 2);                                       // bits per sample
  out += "data";
  PutLe(out, dataBytes, 4);
  return out;
}

bool WriteBlock(std::ofstream& file, const int16_t* samples, size_t n) {
  std::string bytes;
  bytes.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) PutLe(bytes, static_cast<uint16_t>(samples[i]), 2);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string header = WavHeader(static_cast<uint32_t>(samples.size() * 2), sampleRateHz);
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  return WriteBlock(file, samples.data(), samples.size());
}

bool WriteToneWav(const std::string& path, const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz) {
  // The file's size field is 32 bits: a recording stops after some twelve
  // hours at 48 kHz.
  const int64_t maxMs = (int64_t{0xFFFFFF00} / 2 - kTailSamples) * 1000 / sampleRateHz;
  endMs = std::clamp<int64_t>(endMs, 0, maxMs);
  const int64_t total = SampleAt(endMs, sampleRateHz) + kTailSamples;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  const std::string header = WavHeader(static_cast<uint32_t>(total * 2), sampleRateHz);
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  return RenderTonesTo(events, endMs, sampleRateHz,
                       [&](const int16_t* block, size_t n) { return WriteBlock(file, block, n); });
}

}  // namespace sound
