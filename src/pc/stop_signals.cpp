#include "pc/stop_signals.h"

#include <signal.h>

#include <cerrno>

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

// What the signal handler reaches: the first signal, how many came and the
// command's process group. A handler has no object to reach, so these are
// the process's, as the signals are; they are the only state of the PC
// layer that no machine owns. Only sig_atomic_t is safe to share with it.
volatile sig_atomic_t gFirst = 0;
volatile sig_atomic_t gCount = 0;
volatile sig_atomic_t gGroup = 0;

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
  hostActions_.Install(kStopSignals, {.handler = OnStopSignal, .blockAll = true, .leaveIgnored = true});
  active_ = true;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void CommandWatch::End() {
  if (!active_) return;
  active_ = false;
  sigset_t old;
  BlockStopSignals(old);
  gGroup = 0;
  hostActions_.Restore();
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
