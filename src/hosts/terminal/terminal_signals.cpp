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

volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gSeen = 0;
volatile sig_atomic_t gIgnoreInterrupts = 0;
int gWake[2] = {-1, -1};
termios gSaved;
pc::SignalActions gStopActions;
pc::SignalActions gCrashActions;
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
  const int saved = errno;
  const char byte = 1;
  ssize_t ignored = write(gWake[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

}  // namespace

void InstallSignalHandlers(const termios& saved) {
  gSaved = saved;
  gPending = 0;
  gSeen = 0;
  gIgnoreInterrupts = 0;
  if (gWake[0] < 0 && pipe(gWake) == 0) {
    for (int fd : gWake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // No SA_RESTART: a wait in progress wakes up and sees the signal.
  gStopActions.Install(pc::kStopSignals, {.handler = OnSignal});
  gCrashActions.Install(kCrashSignals, {.handler = OnCrash, .flags = static_cast<int>(SA_RESETHAND | SA_NODEFER)});
  gInstalled = true;
}

void RemoveSignalHandlers() {
  if (!gInstalled) return;
  gStopActions.Restore();
  gCrashActions.Restore();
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

void IgnoreInterrupts(bool ignore) { gIgnoreInterrupts = ignore ? 1 : 0; }

int SignalWakeFd() { return gWake[0]; }

void DrainSignalWake() {
  char buffer[64];
  if (gWake[0] < 0) return;
  while (read(gWake[0], buffer, sizeof buffer) > 0) {}
}

}  // namespace termhost
