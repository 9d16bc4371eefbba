// The signals that end a run: SIGINT, SIGTERM, SIGHUP and SIGQUIT. A host
// ends the run in order (pc::RunEnded) at its next call when one comes,
// with the exit code 128 + the signal.
//
// While a command runs the player makes no such call: while
// a command runs the player makes no such call, so from before the
// command's swap space is taken until after it is given back they are
// caught here instead:
//   - the first is passed on to the command's process group, and the run
//     ends in order as soon as the command has ended;
//   - a second, or kCommandGraceMs without the command ending, kills the
//     group (SIGKILL) and the player waits for it;
//   - when the watch ends, the first signal is raised again, so that the
//     host's own handler takes it and ends the run (swap space is given
//     back by then).
// A signal the player ignores (started under nohup, say) stays ignored.
#pragma once
#include <cstdint>

#include "pc/run_ended.h"
#include "pc/signal_actions.h"

namespace pc {

constexpr int64_t kCommandGraceMs = 5000;

// One watch over one command, for its whole length.
class CommandWatch {
 public:
  CommandWatch();
  ~CommandWatch() { End(); }
  CommandWatch(const CommandWatch&) = delete;
  CommandWatch& operator=(const CommandWatch&) = delete;
  // Hands the host its handlers back and the first signal with them.
  void End();

 private:
  SignalActions hostActions_;  // the host's handlers, given back at the end
  bool active_ = false;
};

// The first signal a watch caught, or 0 (also when no watch is on).
int CommandSignal();
// Signals caught by the watch so far.
int CommandSignalCount();

// The process group of the command that runs now (0: none); signals are
// passed on to it.
void SetCommandGroup(int pgid);
// What the watch does with a stop signal: notes it, and passes it on to the
// command's group (a second one as SIGKILL). Async-signal-safe; the wait for
// the command calls it for the signals it takes itself.
void PassStopSignal(int sig);

// The signals that end a run, for hosts that install their handlers.
constexpr int kStopSignalCount = 4;
extern const int kStopSignals[kStopSignalCount];

// How a host ends the run for one of them: 128 + sig, and a reason that
// names it (SIGINT is an interruption, as Ctrl-C is).
RunEnded EndForSignal(int sig);

}  // namespace pc
