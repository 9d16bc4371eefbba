// Running a DOS command with the player swapped out: the free-block list of
// the heap lies above the swapped range, so a copy of it rides along inside
// the range while the command runs.
#include "swapexec/run_command.h"

#include <algorithm>

#include "pc/bytes.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/stop_signals.h"
#include "pc/system.h"
#include "pc/vectors.h"
#include "swapexec/swap_core.h"
#include "swapexec/swap_space.h"

namespace {

constexpr size_t kMaxCommand = 255;
constexpr size_t kMaxSwapName = 79;
constexpr size_t kMaxProgram = 127;  // the run time's strings; the core cuts further
constexpr size_t kMaxTailString = 127;

// The command is given its tail as far as the core passes it (kMaxTail
// characters) and up to the first NUL (an argument of a process ends
// there): that is what observers are told it was given.
std::string TailReceived(const std::string& tail) {
  return tail.substr(0, std::min(tail.find('\0'), kMaxTail));
}

void TellObservers(pc::Machine& machine, const std::string& program, const std::string& tail, int16_t result) {
  pc::Note note;
  note.ev = "exec";
  note.text = {{"program", program}, {"tail", TailReceived(tail)}};
  note.numbers = {{"result", result}};
  machine.Observe(note);
}

}  // namespace

int16_t RunCommandSwapped(pc::Machine& machine, SwapStateRecord& swap, const std::string& command,
                          const std::string& swapName) {
  const std::string cmd = command.substr(0, kMaxCommand);
  const std::string name = swapName.substr(0, kMaxSwapName);
  const std::string program = machine.system.GetEnv("COMSPEC").substr(0, kMaxProgram);
  const std::string tail = ("/C " + cmd).substr(0, kMaxTailString);

  // The list runs from its lowest entry to the end of the heap area.
  const uint32_t listBytes = machine.memory.FreeListBytes();
  if (listBytes > machine.memory.MaxAvail()) {
    TellObservers(machine, program, tail, -1);
    return -1;
  }
  pc::Addr copy = 0;
  uint32_t copiedBytes = 0;
  if (listBytes > 0) {
    copy = machine.memory.GetMem(listBytes);
    // Taking the block can only shorten the list; should it ever have grown,
    // the copy would not hold it, and nothing is swapped.
    copiedBytes = machine.memory.FreeListBytes();
    if (copy == 0 || copiedBytes > listBytes) {
      if (copy != 0) machine.memory.FreeMem(copy, listBytes);
      TellObservers(machine, program, tail, -1);
      return -1;
    }
    pc::CopyBytes(machine.memory.FreeList(), machine.memory.Region(copy, copiedBytes));
  }

  int16_t result = -5;
  {
    // A signal that ends the run waits until the swap space is given back
    // (and is passed on to the command while it runs).
    pc::CommandWatch watch;
    // The top of the used heap is taken now, so the copy lies inside the range.
    if (PrepareSwap(machine, swap, machine.memory.HeapPtr(), name)) {
      machine.vectors.SwapVectors();
      SwapExec(machine, swap, program, tail);
      machine.vectors.SwapVectors();
      result = swap.DosResult;
      ReleaseSwap(machine, swap);
    }
  }

  if (listBytes > 0) {
    pc::CopyBytes(machine.memory.Region(copy, copiedBytes),
                  machine.memory.Region(machine.memory.Layout().heapEnd - copiedBytes, copiedBytes));
    machine.memory.FreeMem(copy, listBytes);
  }
  TellObservers(machine, program, tail, result);
  return result;
}
