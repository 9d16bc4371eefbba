#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/stop_signals.h"

namespace termhost {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];

volatile sig_atomic_t gPending = 0;
volatile sig_atomic_t gSeen = 0;
volatile sig_atomic_t gIgnoreInterrupts = 0;
int gWake[2] = {-1, -1};
termios gSaved;
struct sigaction gOld[pc::kStopSignalCount];
struct sigaction gOldCrash[kCrashCount];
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
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress wakes up and sees the signal.
  action.sa_flags = 0;
  for (int i = 0; i < pc::kStopSignalCount; ++i) sigaction(pc::kStopSignals[i], &action, &gOld[i]);
  struct sigaction crash {};
  crash.sa_handler = OnCrash;
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], &crash, &gOldCrash[i]);
  gInstalled = true;
}

void RemoveSignalHandlers() {
  if (!gInstalled) return;
  for (int i = 0; i < pc::kStopSignalCount; ++i) sigaction(pc::kStopSignals[i], &gOld[i], nullptr);
  for (int i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], &gOldCrash[i], nullptr);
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
