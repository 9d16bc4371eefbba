#include "hosts/sound/tone_recording.h"

#include <algorithm>
#include <fstream>
#include <functional>

#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_stream.h"

namespace sound {
namespace {

int64_t SampleAt(int64_t ms, int sampleRateHz) { return ms < 0 ? 0 : ms * sampleRateHz / 1000; }

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

bool RenderTonesTo(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz,
                   const std::function<bool(const int16_t*, size_t)>& sink) {
  ToneStream stream(sampleRateHz);
  const int64_t endSample = SampleAt(endMs, sampleRateHz);
  // Events after the end are not heard: the recording stops there.
  for (const ToneEvent& e : events)
    if (SampleAt(e.atMs, sampleRateHz) <= endSample) stream.Add(e);
  return stream.Finish(endSample, sink);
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
