// The swap core. Everything it keeps while the range is out lives in the
// resident part: its data area and the buffers on its private stack. (The
// caller's registers and the switch to the private stack have no meaning on
// this machine; what the core must not touch is the swapped range.)
#include "swapexec/swap_core.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "pc/bytes.h"
#include "pc/dos_files.h"
#include "pc/ems.h"
#include "pc/exec.h"
#include "pc/machine.h"
#include "pc/vectors.h"
#include "swapexec/swap_space.h"

namespace {

using pc::Addr;

constexpr uint8_t kMediumFile = 0;
constexpr uint8_t kMediumEms = 1;
constexpr uint8_t kIret = 0xCF;

Addr Core(Addr field) { return pc::kCoreDataAddr + field; }
Addr CoreStack(Addr buffer) { return pc::kCoreStackAddr + buffer; }

// The core's fields in the memory image, through the one little-endian
// reader (checked against the image).
std::span<uint8_t> Image(pc::Machine& machine) { return {machine.memory.Image(), pc::kImageSize}; }
void Put16(pc::Machine& machine, Addr a, uint16_t v) { pc::Put16(Image(machine), static_cast<int>(a), v); }
void Put32(pc::Machine& machine, Addr a, uint32_t v) {
  pc::Put32(Image(machine), static_cast<int>(a), static_cast<int32_t>(v));
}
uint16_t Get16(pc::Machine& machine, Addr a) { return pc::GetU16(Image(machine), static_cast<int>(a)); }
uint32_t Get32(pc::Machine& machine, Addr a) { return pc::GetU32(Image(machine), static_cast<int>(a)); }

Addr RangeStart(pc::Machine& machine) { return machine.memory.Layout().residentEnd; }

// Ends the player without its exit handlers: the memory they would run in
// is not there.
[[noreturn]] void FailBack(const char* what) { pc::Halt(1, what, false); }

void PointBreakKeysAtNullHandler(pc::Machine& machine) {
  machine.memory.SetIntVec(pc::kCtrlBreakVector, NullHandlerVector());
  machine.memory.SetIntVec(pc::kCtrlCVector, NullHandlerVector());
}

bool CopyOutToEms(pc::Machine& machine) {
  const uint16_t handle = Get16(machine, Core(kCoreEmsHandle));
  uint8_t* frame = machine.ems.EmsFrame(Get16(machine, Core(kCoreFrameSegment)));
  if (frame == nullptr || machine.ems.EmsSavePageMap(handle) != 0) return false;
  uint32_t remaining = Get32(machine, Core(kCoreBytesToSwap));
  for (uint16_t page = 0; remaining > 0; ++page) {
    Put32(machine, Core(kCoreRemaining), remaining);
    if (machine.ems.EmsMapPage(handle, page, 0) != 0) {
      (void)machine.ems.EmsRestorePageMap(handle);
      return false;
    }
    const uint32_t chunk = std::min(kEmsChunkBytes, remaining);
    std::memcpy(frame, machine.memory.At(RangeStart(machine) + kEmsChunkBytes * page), chunk);
    remaining -= chunk;
  }
  Put32(machine, Core(kCoreRemaining), 0);
  (void)machine.ems.EmsRestorePageMap(handle);
  machine.memory.At(Core(kCoreMedium))[0] = kMediumEms;
  return true;
}

bool CopyOutToFile(pc::Machine& machine) {
  const uint16_t handle = Get16(machine, Core(kCoreFileHandle));
  if (machine.files.DosSeek(handle, 0) != 0) return false;
  uint32_t remaining = Get32(machine, Core(kCoreBytesToSwap));
  for (uint32_t k = 0; remaining > 0; ++k) {
    Put32(machine, Core(kCoreRemaining), remaining);
    const uint32_t chunk = std::min(kFileChunkBytes, remaining);
    uint32_t written = 0;
    if (machine.files.DosWrite(handle, machine.memory.At(RangeStart(machine) + kFileChunkBytes * k), chunk, written) !=
            0 ||
        written < chunk) {
      return false;
    }
    remaining -= chunk;
  }
  Put32(machine, Core(kCoreRemaining), 0);
  machine.memory.At(Core(kCoreMedium))[0] = kMediumFile;
  return true;
}

void CopyInFromEms(pc::Machine& machine) {
  const uint16_t handle = Get16(machine, Core(kCoreEmsHandle));
  uint8_t* frame = machine.ems.EmsFrame(Get16(machine, Core(kCoreFrameSegment)));
  if (frame == nullptr) FailBack("the expanded memory page frame is gone");
  (void)machine.ems.EmsSavePageMap(handle);
  uint32_t remaining = Get32(machine, Core(kCoreBytesToSwap));
  for (uint16_t page = 0; remaining > 0; ++page) {
    Put32(machine, Core(kCoreRemaining), remaining);
    if (machine.ems.EmsMapPage(handle, page, 0) != 0) FailBack("an expanded memory page could not be mapped back");
    const uint32_t chunk = std::min(kEmsChunkBytes, remaining);
    std::memcpy(machine.memory.At(RangeStart(machine) + kEmsChunkBytes * page), frame, chunk);
    remaining -= chunk;
  }
  Put32(machine, Core(kCoreRemaining), 0);
  (void)machine.ems.EmsRestorePageMap(handle);
}

void CopyInFromFile(pc::Machine& machine) {
  const uint16_t handle = Get16(machine, Core(kCoreFileHandle));
  if (machine.files.DosSeek(handle, 0) != 0) FailBack("the swap file could not be read back");
  uint32_t remaining = Get32(machine, Core(kCoreBytesToSwap));
  for (uint32_t k = 0; remaining > 0; ++k) {
    Put32(machine, Core(kCoreRemaining), remaining);
    const uint32_t chunk = std::min(kFileChunkBytes, remaining);
    uint32_t got = 0;
    if (machine.files.DosRead(handle, machine.memory.At(RangeStart(machine) + kFileChunkBytes * k), chunk, got) != 0 ||
        got < chunk) {
      FailBack("the swap file could not be read back");
    }
    remaining -= chunk;
  }
  Put32(machine, Core(kCoreRemaining), 0);
}

// Builds the start request on the private stack and starts the program.
int16_t StartProgram(pc::Machine& machine, const std::string& program, const std::string& tail) {
  const Addr name = CoreStack(kStackProgramName);
  const size_t nameLen = std::min(program.size(), kMaxProgramName);
  std::memcpy(machine.memory.At(name), program.data(), nameLen);
  machine.memory.At(name)[nameLen] = 0;

  const Addr tailBuf = CoreStack(kStackTail);
  const size_t tailLen = std::min(tail.size(), kMaxTail);
  machine.memory.At(tailBuf)[0] = static_cast<uint8_t>(tailLen);
  std::memcpy(machine.memory.At(tailBuf + 1), tail.data(), tailLen);
  machine.memory.At(tailBuf + 1)[tailLen] = 13;

  uint8_t parse = 0;
  const Addr afterFirst = machine.exec.DosParseFcb(tailBuf + 1, CoreStack(kStackFcb1), 0x01, parse);
  (void)machine.exec.DosParseFcb(afterFirst, CoreStack(kStackFcb2), 0x01, parse);

  const Addr block = CoreStack(kStackParamBlock);
  const Addr psp = machine.memory.Layout().psp;
  Put16(machine, block + pc::kExecEnvSegment, Get16(machine, psp + 0x2C));
  Put32(machine, block + pc::kExecTailPtr, pc::FarPointer(tailBuf));
  Put32(machine, block + pc::kExecFcb1Ptr, pc::FarPointer(CoreStack(kStackFcb1)));
  Put32(machine, block + pc::kExecFcb2Ptr, pc::FarPointer(CoreStack(kStackFcb2)));
  return static_cast<int16_t>(machine.exec.DosExec(name, block));
}

}  // namespace

uint32_t NullHandlerVector() { return pc::FarPointer(Core(kCoreNullHandler)); }

uint16_t ResidentParagraphs(Addr psp, Addr residentEnd) {
  const Addr boundary = (residentEnd + 15) & ~static_cast<Addr>(15);
  return static_cast<uint16_t>((boundary - psp) / 16);
}

void SwapExec(pc::Machine& machine, SwapStateRecord& swap, const std::string& program, const std::string& tail) {
  // 1. The data area.
  const pc::MemoryLayout& layout = machine.memory.Layout();
  Put32(machine, Core(kCoreBytesToSwap), static_cast<uint32_t>(std::max<int32_t>(swap.SwapSize, 0)));
  Put16(machine, Core(kCoreEmsHandle), swap.EmsPagesHandle);
  Put16(machine, Core(kCoreFrameSegment), swap.EmsFrameSegment);
  Put16(machine, Core(kCoreFileHandle), swap.SwapFileHandle);
  Put16(machine, Core(kCorePspSegment), static_cast<uint16_t>(layout.psp >> 4));
  Put16(machine, Core(kCoreResult), 1);
  machine.memory.At(Core(kCoreNullHandler))[0] = kIret;

  // 2. Neither Ctrl-Break nor Ctrl-C may interrupt the copying.
  Put32(machine, Core(kCoreSavedBreak), machine.memory.GetIntVec(pc::kCtrlBreakVector));
  Put32(machine, Core(kCoreSavedCtrlC), machine.memory.GetIntVec(pc::kCtrlCVector));
  PointBreakKeysAtNullHandler(machine);

  // 3. Copy out; a failure here leaves memory as it was.
  bool copiedOut = false;
  if (swap.EmsHeld) {
    copiedOut = CopyOutToEms(machine);
  } else if (swap.FileHeld) {
    copiedOut = CopyOutToFile(machine);
  }

  if (copiedOut) {
    // 5. and 6. Record the block's size, shrink it to the resident part.
    Put16(machine, Core(kCoreBlockSize), machine.memory.BlockParagraphs());
    if (machine.exec.DosSetBlock(ResidentParagraphs(layout.psp, layout.residentEnd)) == 0) {
      // 7. Start the program.
      Put16(machine, Core(kCoreResult), static_cast<uint16_t>(StartProgram(machine, program, tail)));
      // 8. Grow back; without the memory there is nothing to return to.
      if (machine.exec.DosSetBlock(Get16(machine, Core(kCoreBlockSize))) != 0)
        FailBack("the player's memory could not be grown back");
    }
    // 9. The started program's end may have put its own vectors back.
    PointBreakKeysAtNullHandler(machine);
    // 10. Copy in.
    if (machine.memory.At(Core(kCoreMedium))[0] == kMediumEms) {
      CopyInFromEms(machine);
    } else {
      CopyInFromFile(machine);
    }
  }

  // 11. Back as the caller had it.
  machine.memory.SetIntVec(pc::kCtrlBreakVector, Get32(machine, Core(kCoreSavedBreak)));
  machine.memory.SetIntVec(pc::kCtrlCVector, Get32(machine, Core(kCoreSavedCtrlC)));
  swap.DosResult = static_cast<int16_t>(Get16(machine, Core(kCoreResult)));
}
