// A host that wraps another and hands every call on to it unchanged. The
// wrapper hosts (sound, recordings, the web page) derive from it and
// override only the calls they add to; whatever they leave alone reaches the
// host inside as if there were no wrapper. Wrapped is the wrapped host's type,
// for a wrapper that also uses more of it than pc::Host offers.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "pc/host.h"

namespace hostcommon {

template <class Wrapped = pc::Host>
class ForwardingHost : public pc::Host {
 public:
  explicit ForwardingHost(std::unique_ptr<Wrapped> inner) : inner_(std::move(inner)) {}

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    inner_->Present(cells, cursor, videoMode);
  }
  bool KeyReady() override { return inner_->KeyReady(); }
  pc::KeyStroke TakeKey(bool lineInput) override { return inner_->TakeKey(lineInput); }
  int64_t NowMs() override { return inner_->NowMs(); }
  void WaitUntil(int64_t deadlineMs) override { inner_->WaitUntil(deadlineMs); }
  int64_t NowUs() override { return inner_->NowUs(); }
  void WaitUntilUs(int64_t deadlineUs) override { inner_->WaitUntilUs(deadlineUs); }
  void ToneOn(uint32_t freqHz) override { inner_->ToneOn(freqHz); }
  void ToneOff() override { inner_->ToneOff(); }
  void Bell() override { inner_->Bell(); }
  void StepAside() override { inner_->StepAside(); }
  void ComeBack() override { inner_->ComeBack(); }
  bool ChildUsesTerminal() override { return inner_->ChildUsesTerminal(); }
  void WatchHold(std::function<void(bool held)> listener) override { inner_->WatchHold(std::move(listener)); }
  void Observe(const pc::Note& note) override { inner_->Observe(note); }
  void EndIfStopped() override { inner_->EndIfStopped(); }
  void EndOfRun(int exitCode, const std::string& reason) override { inner_->EndOfRun(exitCode, reason); }
  std::vector<std::string> OutputFailures() const override { return inner_->OutputFailures(); }

 protected:
  Wrapped& Inner() { return *inner_; }
  const Wrapped& Inner() const { return *inner_; }

 private:
  std::unique_ptr<Wrapped> inner_;
};

}  // namespace hostcommon
