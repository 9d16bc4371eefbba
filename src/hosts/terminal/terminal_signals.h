// Signals on the terminal. Those that end the run (pc::kStopSignals: Ctrl-C
// from outside, SIGTERM, SIGHUP, SIGQUIT): the handler only notes the
// signal and wakes the host, which ends the run through pc::RunEnded at its
// next call; a second signal before the run has ended puts the terminal's
// modes back straight from the handler and leaves. A crash of the player
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) puts the terminal back the
// same way and then dies by the same signal, so that its core dump and the
// shell's report still come. A stop (SIGTSTP) and a continue (SIGCONT) are
// noted for the host, which gives the terminal back before it stops and
// takes it again (modes, screen) once it goes on.
#pragma once
#include <termios.h>

namespace termhost {

// `saved` are the terminal modes to put back on the emergency path.
void InstallSignalHandlers(const termios& saved);
void RemoveSignalHandlers();

// The signal that asks the run to end, or 0; taking it clears it.
int TakePendingSignal();

// Whether a stop was asked for (SIGTSTP), or the player went on after a
// stop it did not see (SIGCONT); taking one clears it.
bool TakeStopRequest();
bool TakeContinued();
// Stops the player as a stop signal's default would, and returns once it
// goes on.
void StopThisProcess();

// While a child program has the terminal its Ctrl-C is its own business.
void IgnoreInterrupts(bool ignore);

// Readable when a signal has come (for poll), and its drain.
int SignalWakeFd();
void DrainSignalWake();

}  // namespace termhost
