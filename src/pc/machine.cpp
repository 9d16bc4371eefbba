// The machine as a whole: the attached host, the configuration, the one
// unwinding path and the observers.
#include "pc/machine.h"

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/exec.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/system.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace pc {
namespace {

// Stands in while no machine is booted, so that a stray call cannot crash:
// time stands still, no key ever comes (a key wait ends the run).
class NoHost : public Host {
 public:
  void Present(const uint8_t*, const CursorState&, uint8_t) override {}
  bool KeyReady() override { return false; }
  KeyStroke TakeKey(bool) override { throw RunEnded{3, "no keyboard attached", true}; }
  int64_t NowMs() override { return nowMs_; }
  void WaitUntil(int64_t deadlineMs) override {
    if (deadlineMs > nowMs_) nowMs_ = deadlineMs;
  }
  void ToneOn(uint32_t) override {}
  void ToneOff() override {}
  void Bell() override {}
  void StepAside() override {}
  void ComeBack() override {}
  void EndOfRun(int, const std::string&) override {}

 private:
  int64_t nowMs_ = 0;
};

NoHost gNoHost;
Host* gHost = nullptr;
MachineConfig gConfig;

}  // namespace

void Boot(Host& host, const MachineConfig& config) {
  gHost = &host;
  gConfig = config;
  InitMemory(config.heapKb);
  InitVideo(config.mono);
  InitConsole();
  InitKeyboard();
  InitTimer();
  InitFiles();
  InitSystem();
  InitProgramServices(config);  // drives, expanded memory, vectors, program start
}

void PowerOff() {
  InitFiles();  // closes whatever is still open
  gHost = nullptr;
}

Host& AttachedHost() { return gHost ? *gHost : gNoHost; }
const MachineConfig& Config() { return gConfig; }

void Halt(int exitCode, const std::string& reason, bool runExitHandlers) {
  throw RunEnded{exitCode, reason, runExitHandlers};
}

void Observe(const Note& note) { AttachedHost().Observe(note); }

}  // namespace pc
