// The speaker heard through SDL2's audio (the audio subsystem only): a
// small buffer so that a tone starts and stops within a few milliseconds.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "hosts/sound/live_output.h"

namespace sound {

class LiveSpeaker : public LiveOutput {
 public:
  // nullptr when no audio device can be opened (a server, CI): the caller
  // plays on silently. Nothing is printed either way.
  static std::unique_ptr<LiveSpeaker> Open(int sampleRateHz = kDefaultRateHz,
                                           int bufferSamples = kDefaultBufferSamples);
  ~LiveSpeaker() override;
  LiveSpeaker(const LiveSpeaker&) = delete;
  LiveSpeaker& operator=(const LiveSpeaker&) = delete;

  void ToneOn(uint32_t freqHz) override;
  void ToneOff() override;
  void Bell() override;

  int SampleRateHz() const { return rateHz_; }
  int BufferSamples() const { return bufferSamples_; }
  // For measurements: the monotonic time (ns) at which the device last took
  // a buffer that began sounding, and one that fell silent.
  int64_t SoundStartedNs() const { return soundStartedNs_.load(); }
  int64_t SoundEndedNs() const { return soundEndedNs_.load(); }

  static constexpr int kDefaultRateHz = 48000;
  static constexpr int kDefaultBufferSamples = 128;

  struct State;  // shared with the audio thread

 private:
  LiveSpeaker() = default;
  uint32_t device_ = 0;
  int rateHz_ = kDefaultRateHz;
  int bufferSamples_ = kDefaultBufferSamples;
  std::unique_ptr<State> state_;
  std::atomic<int64_t> soundStartedNs_{0};
  std::atomic<int64_t> soundEndedNs_{0};
  friend void FillBuffer(void* user, uint8_t* stream, int len);
};

}  // namespace sound
