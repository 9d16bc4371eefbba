// The emulated PC as a whole: which host is attached and how the machine
// was configured. Every pc/ module reaches the host through here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "pc/host.h"

namespace pc {

struct MachineConfig {
  uint32_t heapKb = 480;          // size of the heap area
  bool mono = false;              // BIOS video mode 7 instead of 3
  uint32_t emsKb = 4096;          // expanded memory; 0 = no manager
  std::string driveC;             // root of drive C:; empty = current directory
  std::vector<std::string> args;  // command line parameters (not the program name)
  std::vector<std::pair<std::string, std::string>> environment;
};

// Builds a fresh machine (memory, video, keyboard, files, exit chain) on
// the given host. The host must outlive the machine's use.
void Boot(Host& host, const MachineConfig& config);
// Shuts down: no host attached any more.
void PowerOff();

Host& AttachedHost();
const MachineConfig& Config();

// Ends the run at once through the one unwinding path (see RunEnded).
// `runExitHandlers` false leaves directly, as a program ending through DOS
// without its run time's exit chain.
[[noreturn]] void Halt(int exitCode, const std::string& reason, bool runExitHandlers = true);

// Thrown by Halt and by hosts that must end the run (key script used up,
// time limit, signal). Caught only by the program's main.
struct RunEnded {
  int exitCode;
  std::string reason;
  bool runExitHandlers;
};

// Tells observers about an event.
void Observe(const Note& note);

}  // namespace pc
