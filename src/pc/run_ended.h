// The end of a run by exception: thrown by Halt (pc/machine.h) and by the
// hosts that must end a run (the key script used up, the time limit, a
// signal, a closed window), and caught by the program's play (app/play_run),
// which runs the exit handlers and gives the run's exit code. Apart from the
// machine, so that a host throws it without the whole PC.
#pragma once
#include <string>

namespace pc {

struct RunEnded {
  int exitCode;
  std::string reason;
  bool runExitHandlers;
};

}  // namespace pc
