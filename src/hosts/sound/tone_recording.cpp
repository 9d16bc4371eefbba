/*
 * Turns a list of timed speaker events into 16-bit mono samples and WAV files. Events pass through
 * a ToneStream, which hands blocks of samples to a sink; the sink either gathers them in memory or
 * writes them straight to the file, so a long recording need not be held whole.
 */
#include "hosts/sound/tone_recording.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_stream.h"
#include "pc/output_files.h"

namespace sound {
namespace {

// Rounds down to a whole sample, and times before the start count as 0: 1500 ms at 48000 Hz is
// sample 72000.
int64_t SampleAt(int64_t ms, int sampleRateHz) { return ms < 0 ? 0 : ms * sampleRateHz / 1000; }

// Low byte first whatever the machine's own order, as WAV requires: 0x1234 in 2 bytes becomes 34
// 12.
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
  // The size leaves out the first 8 bytes of the file: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's header make 36.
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

bool WriteBlock(pc::OutputFile& file, const int16_t* samples, size_t n) {
  std::string bytes;
  bytes.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) PutLe(bytes, static_cast<uint16_t>(samples[i]), 2);
  return file.Write(bytes);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz) {
  pc::OutputFile file;
  std::string error;
  if (!file.Open(path, pc::OutputKind::kWhole, "the sound recording", error)) return false;
  file.Write(WavHeader(static_cast<uint32_t>(samples.size() * 2), sampleRateHz));
  WriteBlock(file, samples.data(), samples.size());
  return file.Finish(error);
}

// Two bytes a sample; stopping at 0xFFFFFF00 leaves room for the 36 header bytes that are added to
// the 32-bit size.
int64_t LongestWavMs(int sampleRateHz) { return (int64_t{0xFFFFFF00} / 2 - kTailSamples) * 1000 / sampleRateHz; }

bool WriteToneWav(const std::string& path, const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz,
                  std::string& error, int64_t longestMs) {
  error.clear();
  // The file's size field is 32 bits: a recording holds some twelve hours
  // at 48 kHz, and a longer run is cut there, and said to be.
  const int64_t maxMs = longestMs >= 0 ? std::min(longestMs, LongestWavMs(sampleRateHz)) : LongestWavMs(sampleRateHz);
  const bool cut = endMs > maxMs;
  endMs = std::clamp<int64_t>(endMs, 0, maxMs);
  // The header goes out before any sample, so this total must equal what the rendering delivers,
  // tail included.
  const int64_t total = SampleAt(endMs, sampleRateHz) + kTailSamples;
  pc::OutputFile file;
  if (!file.Open(path, pc::OutputKind::kWhole, "the sound recording", error)) return false;
  file.Write(WavHeader(static_cast<uint32_t>(total * 2), sampleRateHz));
  RenderTonesTo(events, endMs, sampleRateHz, [&](const int16_t* block, size_t n) { return WriteBlock(file, block, n); });
  if (!file.Finish(error)) return false;
  // The shortened file is already finished and stays in place; false here only carries the
  // message. A limit of 3725000 ms reads 1:02:05.
  if (cut) {
    char length[32];
    std::snprintf(length, sizeof length, "%lld:%02lld:%02lld", static_cast<long long>(maxMs / 3600000),
                  static_cast<long long>(maxMs / 60000 % 60), static_cast<long long>(maxMs / 1000 % 60));
    error = "the sound recording " + path + " holds only the first " + length +
            " of the run (a WAV file holds at most 4 GiB)";
    return false;
  }
  return true;
}

}  // namespace sound
