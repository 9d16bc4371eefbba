// The emulated PC as one object: its memory, adapters, DOS services and the
// host it is attached to. Constructing a Machine boots it; destroying it
// powers it off. Machines share nothing: several may run side by side in
// one process, each on a host of its own.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/ems.h"
#include "pc/exec.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/run_ended.h"
#include "pc/speaker.h"
#include "pc/system.h"
#include "pc/timer.h"
#include "pc/vectors.h"
#include "pc/video.h"

namespace pc {

struct MachineConfig {
  uint32_t heapKb = 480;          // size of the heap area
  bool mono = false;              // BIOS video mode 7 instead of 3
  uint32_t emsKb = 4096;          // expanded memory; 0 = no manager
  std::string driveC;             // root of drive C:; empty = current directory
  std::vector<std::string> args;  // command line parameters (not the program name)
  std::vector<std::pair<std::string, std::string>> environment;
};

class Machine {
 public:
  // Boots a fresh machine (memory, video, keyboard, files, exit chain) on
  // the given host, which must outlive it.
  Machine(Host& host, const MachineConfig& config);
  // Powers off: whatever files are still open are closed.
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Host& AttachedHost() const { return host_; }
  const MachineConfig& Config() const { return config_; }
  // Tells observers about an event.
  void Observe(const Note& note) { host_.Observe(note); }

 private:
  Host& host_;
  const MachineConfig config_;

 public:
  // The parts, in the order they are set up. Each holds references to the
  // parts it uses.
  Memory memory;
  Video video;
  Speaker speaker;
  Timer timer;
  Keyboard keyboard;
  Console console;
  DosFiles files;
  System system;
  Drives drives;
  Vectors vectors;
  Ems ems;
  Exec exec;
};

// Ends the run at once through the one unwinding path (pc/run_ended.h).
// `runExitHandlers` false leaves directly, as a program ending through DOS
// without its run time's exit chain.
[[noreturn]] void Halt(int exitCode, const std::string& reason, bool runExitHandlers = true);

}  // namespace pc
