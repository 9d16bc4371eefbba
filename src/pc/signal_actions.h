// Catching signals and giving their handling back: the one helper for every
// place that sets handlers (the hosts, the player program, loomer's play and
// watch, the watch over a command).
#pragma once
#include <signal.h>

#include <span>

namespace pc {

// How the signals are to be handled.
struct SignalHandling {
  void (*handler)(int) = SIG_DFL;  // a function, SIG_IGN or SIG_DFL
  // sa_flags. 0 leaves out SA_RESTART: a wait in progress wakes up and sees
  // the signal.
  int flags = 0;
  bool blockAll = false;      // every signal held back while the handler runs
  bool leaveIgnored = false;  // a signal ignored now (started under nohup, say) stays ignored
};

// Sets the handling of some signals, keeping what it replaced for Restore.
class SignalActions {
 public:
  static constexpr int kMaxSignals = 8;

  // Forgets what an earlier Install kept.
  void Install(std::span<const int> signals, const SignalHandling& handling);
  // Gives every signal Install took its handling before back, in the order
  // they were taken; then nothing is kept.
  void Restore();

 private:
  int signals_[kMaxSignals] = {};
  struct sigaction old_[kMaxSignals] = {};
  int count_ = 0;
};

// Sets the handling of some signals for the rest of the process.
void CatchSignals(std::span<const int> signals, const SignalHandling& handling);

}  // namespace pc
