#include "app/play_run.h"

#include <exception>

#include "pc/machine.h"
#include "player/player.h"

namespace {

// The run's own exit handlers, each given its chance even when one of them
// ends the run again (the last such end decides the exit code).
void RunExitChain(pc::System& system, int& exitCode, std::string& reason) {
  for (;;) {
    try {
      system.RunExitHandlers();
      return;
    } catch (const pc::RunEnded& ended) {
      exitCode = ended.exitCode;
      reason = ended.reason;
    }
  }
}

}  // namespace

RunOutcome PlayBootedMachine(Player& player, const RunStart& start) {
  pc::Machine& machine = player.Machine();
  player.Reset();
  player.state.StartFramePos = start.framePos;
  player.state.StartSectionFile = start.sectionFile;
  RunOutcome outcome;
  try {
    try {
      outcome.exitCode = player.Main();
      // A signal that came after the host's last call ends the run as any
      // other does (128 + the signal), not as the player's own end.
      machine.AttachedHost().EndIfStopped();
      outcome.endedByPlayer = true;
      outcome.reason = outcome.exitCode == 0 ? "end" : player.EndLine();
      const std::string playerReason = outcome.reason;
      RunExitChain(machine.system, outcome.exitCode, outcome.reason);
      // An exit handler may end the run its own way.
      outcome.endedByPlayer = outcome.reason == playerReason;
    } catch (const pc::RunEnded& ended) {
      outcome.endedByPlayer = false;
      outcome.exitCode = ended.exitCode;
      outcome.reason = ended.reason;
      if (ended.runExitHandlers) RunExitChain(machine.system, outcome.exitCode, outcome.reason);
    }
  } catch (const std::exception& failure) {
    outcome.exitCode = kExitHostFailure;
    outcome.reason = std::string("internal failure: ") + failure.what();
  }
  return outcome;
}
