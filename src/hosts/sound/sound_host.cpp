#include "hosts/sound/sound_host.h"

#include <iostream>

#include "hosts/sound/square_wave.h"
#include "hosts/sound/tone_recording.h"

namespace sound {
namespace {

class SoundHost : public pc::Host {
 public:
  SoundHost(std::unique_ptr<pc::Host> inner, const SoundOptions& options)
      : inner_(std::move(inner)), wavPath_(options.recordWavPath) {
    if (options.live && options.openLive) live_ = options.openLive();
    // A tone held with the presentation would sound on and on: it is
    // silenced while the host holds, and sounds again when play goes on.
    if (live_)
      inner_->WatchHold([this](bool held) {
        if (!live_ || toneHz_ == 0) return;
        if (held)
          live_->ToneOff();
        else
          live_->ToneOn(toneHz_);
      });
  }

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    inner_->Present(cells, cursor, videoMode);
  }
  bool KeyReady() override { return inner_->KeyReady(); }
  pc::KeyStroke TakeKey(bool lineInput) override { return inner_->TakeKey(lineInput); }
  int64_t NowMs() override { return inner_->NowMs(); }
  void WaitUntil(int64_t deadlineMs) override { inner_->WaitUntil(deadlineMs); }
  int64_t NowUs() override { return inner_->NowUs(); }
  void WaitUntilUs(int64_t deadlineUs) override { inner_->WaitUntilUs(deadlineUs); }

  void ToneOn(uint32_t freqHz) override {
    toneHz_ = freqHz;
    if (live_) live_->ToneOn(freqHz);
    if (!wavPath_.empty()) recording_.ToneOn(inner_->NowMs(), freqHz);
    inner_->ToneOn(freqHz);
  }
  void ToneOff() override {
    toneHz_ = 0;
    if (live_) live_->ToneOff();
    if (!wavPath_.empty()) recording_.ToneOff(inner_->NowMs());
    inner_->ToneOff();
  }
  void Bell() override {
    if (!wavPath_.empty()) recording_.Bell(inner_->NowMs());
    // The audio device's beep stands in for the host's own bell.
    if (live_)
      live_->Bell();
    else
      inner_->Bell();
  }

  // A tone left on goes on sounding while a child program runs, as the
  // speaker does.
  void StepAside() override { inner_->StepAside(); }
  void ComeBack() override { inner_->ComeBack(); }
  bool ChildUsesTerminal() override { return inner_->ChildUsesTerminal(); }
  void Observe(const pc::Note& note) override { inner_->Observe(note); }
  void WatchHold(std::function<void(bool held)> listener) override { inner_->WatchHold(std::move(listener)); }
  void EndIfStopped() override { inner_->EndIfStopped(); }

  void EndOfRun(int exitCode, const std::string& reason) override {
    if (ended_) return;
    ended_ = true;
    const int64_t endMs = inner_->NowMs();
    live_.reset();
    inner_->WatchHold(nullptr);
    inner_->EndOfRun(exitCode, reason);
    // After the host has given the terminal back, so a complaint can be seen.
    if (!wavPath_.empty() && !WriteToneWav(wavPath_, recording_.Events(), endMs, kSampleRateHz))
      std::cerr << "lessonloom: cannot write the recording " << wavPath_ << "\n";
  }

 private:
  std::unique_ptr<pc::Host> inner_;
  std::string wavPath_;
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
