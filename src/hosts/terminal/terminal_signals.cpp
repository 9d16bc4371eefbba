#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/signal_actions.h"
#include "pc/stop_signals.h"

namespace termhost {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kJobSignals[] = {SIGTSTP, SIGCONT};

volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gSeen = 0;
volatile sig_atomic_t gIgnoreInterrupts = 0;
volatile sig_atomic_t gStopAsked = 0;
volatile sig_atomic_t gContinued = 0;
int gWake[2] = {-1, -1};
termios gSaved;
pc::SignalActions gStopActions;
pc::SignalActions gCrashActions;
pc::SignalActions gJobActions;
bool gInstalled = false;

// With async-signal-safe calls only: the terminal's modes, colours, cursor
// and normal screen.
void RestoreTerminalNow() {
  tcsetattr(STDIN_FILENO, TCSANOW, &gSaved);
  static const char kReset[] = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
}

void OnCrash(int sig) {
  RestoreTerminalNow();
  // The handler was reset on entry (SA_RESETHAND) and the signal is not
  // held back (SA_NODEFER): this ends the player by the signal itself.
  raise(sig);
}

void Wake() {
  const int saved = errno;
  const char byte = 1;
  ssize_t ignored = write(gWake[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void OnSignal(int sig) {
  if (sig == SIGINT && gIgnoreInterrupts) return;
  if (gSeen) {
    // The run did not end after the first signal: give the terminal back
    // here and leave.
    RestoreTerminalNow();
    _exit(128 + sig);
  }
  gSeen = 1;
  gPending = sig;
  Wake();
}

void OnJobSignal(int sig) {
  if (sig == SIGTSTP)
    gStopAsked = 1;
  else
    gContinued = 1;
  Wake();
}

}  // namespace

void InstallSignalHandlers(const termios& saved) {
  gSaved = saved;
  gPending = 0;
  gSeen = 0;
  gIgnoreInterrupts = 0;
  gStopAsked = 0;
  gContinued = 0;
  if (gWake[0] < 0 && pipe(gWake) == 0) {
    for (int fd : gWake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // No SA_RESTART: a wait in progress wakes up and sees the signal.
  gStopActions.Install(pc::kStopSignals, {.handler = OnSignal});
  gCrashActions.Install(kCrashSignals, {.handler = OnCrash, .flags = static_cast<int>(SA_RESETHAND | SA_NODEFER)});
  // In place of the terminal library's own, which would draw its idea of
  // the screen (empty) on the way back. A stop ignored now stays ignored.
  gJobActions.Install(kJobSignals, {.handler = OnJobSignal, .leaveIgnored = true});
  gInstalled = true;
}

void RemoveSignalHandlers() {
  if (!gInstalled) return;
  gStopActions.Restore();
  gCrashActions.Restore();
  gJobActions.Restore();
  gInstalled = false;
  for (int& fd : gWake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int TakePendingSignal() {
  const int sig = gPending;
  gPending = 0;
  return sig;
}

bool TakeStopRequest() {
  const bool asked = gStopAsked != 0;
  gStopAsked = 0;
  return asked;
}

bool TakeContinued() {
  const bool continued = gContinued != 0;
  gContinued = 0;
  return continued;
}

void StopThisProcess() {
  // The stop itself as the shell expects it (its report says "Stopped"),
  // with nothing of this host's in between; a process no shell could bring
  // back (an orphaned group) is not stopped, by the kernel's rule.
  struct sigaction ours {};
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(SIGTSTP, &plain, &ours);
  sigset_t set;
  sigset_t old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, &old);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  gContinued = 0;  // the continue that ended this stop is taken care of here
}

void IgnoreInterrupts(bool ignore) { gIgnoreInterrupts = ignore ? 1 : 0; }

int SignalWakeFd() { return gWake[0]; }

void DrainSignalWake() {
  char buffer[64];
  if (gWake[0] < 0) return;
  while (read(gWake[0], buffer, sizeof buffer) > 0) {}
}

}  // namespace termhost
