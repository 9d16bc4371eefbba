// Signals that end the run (Ctrl-C from outside, SIGTERM, SIGHUP). The
// handler only notes the signal and wakes the host, which ends the run
// through pc::RunEnded at its next call; a second signal before the run has
// ended puts the terminal's modes back straight from the handler and leaves.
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
