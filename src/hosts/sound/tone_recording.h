// What the speaker played, as timed events, and its rendering to samples
// and to a WAV file. The times are the host's: virtual on the headless host,
// so that a recording's timing is exactly the presentation's.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sound {

struct ToneEvent {
  int64_t atMs = 0;
  uint32_t freqHz = 0;  // 0: the speaker falls silent
  bool bell = false;    // the console's bell (freqHz unused)
};

class ToneRecording {
 public:
  void ToneOn(int64_t atMs, uint32_t freqHz) { events_.push_back({atMs, freqHz, false}); }
  void ToneOff(int64_t atMs) { events_.push_back({atMs, 0, false}); }
  void Bell(int64_t atMs) { events_.push_back({atMs, 0, true}); }
  const std::vector<ToneEvent>& Events() const { return events_; }

 private:
  std::vector<ToneEvent> events_;
};

// Samples after the end, for a fall that began before it.
constexpr int kTailSamples = 32;

// The events as 16-bit samples from 0 ms to endMs (and kTailSamples after
// it), handed to sink a block at a time; stops when sink returns false.
// Each event takes effect at sample atMs * rate / 1000; the bell is a
// second voice, mixed in.
bool RenderTonesTo(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz,
                   const std::function<bool(const int16_t*, size_t)>& sink);
std::vector<int16_t> RenderTones(const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz);

// A mono 16-bit PCM WAV file; false when it cannot be written.
bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRateHz);
// The events rendered straight into a WAV file, without holding the whole
// recording in memory; false with `error` in words when the file could not
// be written whole, or when the run was longer than a WAV file can hold
// (LongestWavMs, or longestMs when that is shorter: the file then holds
// the part up to there).
bool WriteToneWav(const std::string& path, const std::vector<ToneEvent>& events, int64_t endMs, int sampleRateHz,
                  std::string& error, int64_t longestMs = -1);
// The longest recording a WAV file holds at this rate (its sizes are 32 bits).
int64_t LongestWavMs(int sampleRateHz);

}  // namespace sound
