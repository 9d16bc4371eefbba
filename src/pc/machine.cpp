// The machine as a whole: its parts set up in order, the one unwinding path
// and, for the transition, the active machine.
#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// The machine the forwarding free functions reach (transition only: it goes
// once the engine is given its machine).
Machine* gActive = nullptr;

}  // namespace

Machine::Machine(Host& host, const MachineConfig& config)
    : host_(host),
      config_(config),
      previous_(gActive),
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
      exec(Exec::Services{host, memory, video, files, drives, vectors, system}, config.driveC) {
  gActive = this;
}

Machine::~Machine() {
  // Machines may end in any order: this one leaves the chain of active ones.
  if (gActive == this) {
    gActive = previous_;
    return;
  }
  for (Machine* m = gActive; m != nullptr; m = m->previous_) {
    if (m->previous_ == this) {
      m->previous_ = previous_;
      break;
    }
  }
}

Machine& ActiveMachine() {
  if (gActive == nullptr) {
    std::fputs("lessonloom: the PC was used with no machine running\n", stderr);
    std::abort();
  }
  return *gActive;
}

Memory& ActiveMemory() { return ActiveMachine().memory; }
Video& ActiveVideo() { return ActiveMachine().video; }
Speaker& ActiveSpeaker() { return ActiveMachine().speaker; }
Timer& ActiveTimer() { return ActiveMachine().timer; }
Keyboard& ActiveKeyboard() { return ActiveMachine().keyboard; }
Console& ActiveConsole() { return ActiveMachine().console; }
DosFiles& ActiveFiles() { return ActiveMachine().files; }
System& ActiveSystem() { return ActiveMachine().system; }
Drives& ActiveDrives() { return ActiveMachine().drives; }
Vectors& ActiveVectors() { return ActiveMachine().vectors; }
Ems& ActiveEms() { return ActiveMachine().ems; }
Exec& ActiveExec() { return ActiveMachine().exec; }

void Halt(int exitCode, const std::string& reason, bool runExitHandlers) {
  throw RunEnded{exitCode, reason, runExitHandlers};
}

}  // namespace pc
