#include "hosts/sound/sound_host.h"

#include <cstdio>

#include "hosts/common/forwarding_host.h"
#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_recording.h"

namespace sound {
namespace {

class SoundHost : public hostcommon::ForwardingHost<> {
 public:
  SoundHost(std::unique_ptr<pc::Host> inner, const SoundOptions& options)
      : ForwardingHost(std::move(inner)), wavPath_(options.recordWavPath) {
    if (options.live && options.openLive) live_ = options.openLive();
    // A tone held with the presentation would sound on and on: it is
    // silenced while the host holds, and sounds again when play goes on.
    if (live_)
      Inner().WatchHold([this](bool held) {
        if (!live_ || toneHz_ == 0) return;
        if (held)
          live_->ToneOff();
        else
          live_->ToneOn(toneHz_);
      });
  }

  void ToneOn(uint32_t freqHz) override {
    toneHz_ = freqHz;
    if (live_) live_->ToneOn(freqHz);
    if (!wavPath_.empty()) recording_.ToneOn(Inner().NowMs(), freqHz);
    Inner().ToneOn(freqHz);
  }
  void ToneOff() override {
    toneHz_ = 0;
    if (live_) live_->ToneOff();
    if (!wavPath_.empty()) recording_.ToneOff(Inner().NowMs());
    Inner().ToneOff();
  }
  void Bell() override {
    if (!wavPath_.empty()) recording_.Bell(Inner().NowMs());
    // The audio device's beep stands in for the host's own bell.
    if (live_)
      live_->Bell();
    else
      Inner().Bell();
  }

  // StepAside and ComeBack are the inner host's alone: a tone left on goes
  // on sounding while a child program runs, as the speaker does.

  void EndOfRun(int exitCode, const std::string& reason) override {
    if (ended_) return;
    ended_ = true;
    const int64_t endMs = Inner().NowMs();
    live_.reset();
    Inner().WatchHold(nullptr);
    Inner().EndOfRun(exitCode, reason);
    std::string error;
    if (!wavPath_.empty() && !WriteToneWav(wavPath_, recording_.Events(), endMs, kSampleRateHz, error))
      failures_.push_back(error);
  }
  // Said by the program once the host has given the terminal back.
  std::vector<std::string> OutputFailures() const override {
    std::vector<std::string> all = Inner().OutputFailures();
    all.insert(all.end(), failures_.begin(), failures_.end());
    return all;
  }

 private:
  std::string wavPath_;
  std::vector<std::string> failures_;
  std::unique_ptr<LiveOutput> live_;
  ToneRecording recording_;
  bool ended_ = false;
  uint32_t toneHz_ = 0;  // the tone sounding now, 0 for none
};

}  // namespace

std::unique_ptr<pc::Host> WithSound(std::unique_ptr<pc::Host> inner, const SoundOptions& options) {
  if (!inner || (!options.live && options.recordWavPath.empty())) return inner;
  return std::make_unique<SoundHost>(std::move(inner), options);
}

}  // namespace sound
