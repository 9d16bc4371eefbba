// The machine as a whole: its parts set up in order, and the one unwinding
// path.
#include "pc/machine.h"

namespace pc {

Machine::Machine(Host& host, const MachineConfig& config)
    : host_(host),
      config_(config),
      memory(config.heapKb),
      video(memory, host, config.mono),
      speaker(host),
      timer(host, video),
      keyboard(host, video, timer),
      console(host, video, speaker, timer),
      files(config.driveC),
      system(memory, config.args, config.environment),
      drives(config.driveC),
      vectors(memory),
      ems(memory, config.emsKb),
      exec(Exec::Services{host, memory, video, files, drives, vectors, system}, config.driveC) {}

Machine::~Machine() = default;

void Halt(int exitCode, const std::string& reason, bool runExitHandlers) {
  throw RunEnded{exitCode, reason, runExitHandlers};
}

}  // namespace pc
