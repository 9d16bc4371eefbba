/*
 * Plays two square-wave voices, the speaker and the bell, through an SDL audio device. Open
 * prepares both voices and then starts the device; from there SDL's audio thread calls FillBuffer
 * for each buffer it needs. ToneOn, ToneOff and Bell only change the shared State, under the
 * device lock that keeps the callback out meanwhile. The times at which sound began and ended come
 * back through atomics, without that lock.
 */
#include "hosts/sound/live_speaker.h"

#include <SDL.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "hosts/sound/square_wave.h"

namespace sound {

struct LiveSpeaker::State {
  SquareWave speaker;
  SquareWave bell;
  int64_t bellSamplesLeft = 0;
  bool wasSounding = false;
  LiveSpeaker* owner = nullptr;
};

namespace {

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Audio libraries may complain on standard error while they look for a
// device; on a terminal that would land in the middle of the picture.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when the old descriptor could be saved, since otherwise the destructor could
    // not put it back.
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

}  // namespace

void FillBuffer(void* user, uint8_t* stream, int len) {
  auto* state = static_cast<LiveSpeaker::State*>(user);
  float* out = reinterpret_cast<float*>(stream);
  const int frames = len / static_cast<int>(sizeof(float));
  // MixSquare adds to what is there and stops early once a voice is silent, so the buffer must
  // start as zeros.
  std::memset(stream, 0, static_cast<size_t>(len));
  const bool soundingBefore = Sounding(state->speaker) || Sounding(state->bell);
  MixSquare(state->speaker, out, frames);
  if (state->bellSamplesLeft > 0) {
    // The count falls by whole buffers before the bell is mixed: 9600 samples in buffers of 128
    // reach 0 at the 75th, which then holds only the fall.
    state->bellSamplesLeft -= frames;
    if (state->bellSamplesLeft <= 0) SquareToneOff(state->bell);
  }
  MixSquare(state->bell, out, frames);
  const bool soundingAfter = Sounding(state->speaker) || Sounding(state->bell);
  // Times of the buffers in which sound began and in which it died away.
  if (soundingBefore && !state->wasSounding) state->owner->soundStartedNs_.store(MonotonicNs());
  if ((state->wasSounding || soundingBefore) && !soundingAfter) state->owner->soundEndedNs_.store(MonotonicNs());
  state->wasSounding = soundingAfter;
}

namespace {
void FillBufferThunk(void* user, Uint8* stream, int len) { FillBuffer(user, stream, len); }
}  // namespace

std::unique_ptr<LiveSpeaker> LiveSpeaker::Open(int sampleRateHz, int bufferSamples) {
  QuietStderr quiet;
  // The host has its own handlers for Ctrl-C and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  std::unique_ptr<LiveSpeaker> speaker(new LiveSpeaker());
  speaker->state_ = std::make_unique<State>();
  speaker->state_->owner = speaker.get();
  SDL_AudioSpec want{};
  want.freq = sampleRateHz;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(bufferSamples);
  want.callback = FillBufferThunk;
  want.userdata = speaker->state_.get();
  SDL_AudioSpec have{};
  // Only the rate may differ from the request; FillBuffer relies on the format staying mono float.
  speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (speaker->device_ == 0) {
    // Balances the init above; with device_ still 0 the destructor will not do it again.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  speaker->rateHz_ = have.freq;
  speaker->bufferSamples_ = have.samples;
  speaker->state_->speaker.sampleRateHz = have.freq;
  speaker->state_->bell.sampleRateHz = have.freq;
  // The device opens paused, so the voices get their real rate before the first callback.
  SDL_PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

LiveSpeaker::~LiveSpeaker() {
  if (device_ != 0) {
    // Closing ends the callbacks before state_, which they use, is destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void LiveSpeaker::ToneOn(uint32_t freqHz) {
  SDL_LockAudioDevice(device_);
  SquareToneOn(state_->speaker, freqHz);
  SDL_UnlockAudioDevice(device_);
}

void LiveSpeaker::ToneOff() {
  SDL_LockAudioDevice(device_);
  SquareToneOff(state_->speaker);
  SDL_UnlockAudioDevice(device_);
}

void LiveSpeaker::Bell() {
  SDL_LockAudioDevice(device_);
  SquareToneOn(state_->bell, kBellFreqHz);
  // A bell during a bell starts the count again; at 44100 Hz it is 8820 samples.
  state_->bellSamplesLeft = static_cast<int64_t>(rateHz_) * kBellMs / 1000;
  SDL_UnlockAudioDevice(device_);
}

}  // namespace sound
