#include "pc/stop_signals.h"

#include <signal.h>

#include <cerrno>

#include "pc/signal_actions.h"

namespace pc {

const int kStopSignals[kStopSignalCount] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

RunEnded EndForSignal(int sig) {
  switch (sig) {
    case SIGINT: return RunEnded{128 + sig, "interrupted", true};
    case SIGHUP: return RunEnded{128 + sig, "the terminal hung up", true};
    case SIGQUIT: return RunEnded{128 + sig, "quit", true};
    default: return RunEnded{128 + sig, "terminated", true};
  }
}

namespace {

volatile sig_atomic_t gFirst = 0;
volatile sig_atomic_t gCount = 0;
volatile sig_atomic_t gGroup = 0;
SignalActions gActions;

void OnStopSignal(int sig) { PassStopSignal(sig); }

// Blocks the stop signals; the mask before goes to old.
void BlockStopSignals(sigset_t& old) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kStopSignals) sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old);
}

}  // namespace

CommandWatch::CommandWatch() {
  sigset_t old;
  BlockStopSignals(old);
  gFirst = 0;
  gCount = 0;
  gGroup = 0;
  // No SA_RESTART: the wait for the command sees it.
  gActions.Install(kStopSignals, {.handler = OnStopSignal, .blockAll = true, .leaveIgnored = true});
  active_ = true;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void CommandWatch::End() {
  if (!active_) return;
  active_ = false;
  sigset_t old;
  BlockStopSignals(old);
  gGroup = 0;
  gActions.Restore();
  // Pending while blocked: the host's handler takes it the moment the
  // signals are let through again.
  if (gFirst != 0) raise(gFirst);
  gFirst = 0;
  gCount = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void PassStopSignal(int sig) {
  const int saved = errno;
  if (gFirst == 0) gFirst = sig;
  gCount = gCount + 1;
  const pid_t group = static_cast<pid_t>(gGroup);
  if (group > 0) kill(-group, gCount == 1 ? sig : SIGKILL);
  errno = saved;
}

int CommandSignal() { return gFirst; }
int CommandSignalCount() { return gCount; }
void SetCommandGroup(int pgid) { gGroup = pgid; }

}  // namespace pc
