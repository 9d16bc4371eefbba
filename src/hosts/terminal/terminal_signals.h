// Signals on the terminal. Those that end the run (pc::kStopSignals: Ctrl-C
// from outside, SIGTERM, SIGHUP, SIGQUIT): the handler only notes the
// signal and wakes the host, which ends the run through pc::RunEnded at its
// next call; a second signal before the run has ended puts the terminal's
// modes back straight from the handler and leaves. A crash of the player
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) puts the terminal back the
// same way and then dies by the same signal, so that its core dump and the
// shell's report still come.
#pragma once
#include <termios.h>

namespace termhost {

// `saved` are the terminal modes to put back on the emergency path.
void InstallSignalHandlers(const termios& saved);
void RemoveSignalHandlers();

// The signal that asks the run to end, or 0; taking it clears it.
int TakePendingSignal();

// While a child program has the terminal its Ctrl-C is its own business.
void IgnoreInterrupts(bool ignore);

// Readable when a signal has come (for poll), and its drain.
int SignalWakeFd();
void DrainSignalWake();

}  // namespace termhost
