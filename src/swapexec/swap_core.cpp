// The swap core. Everything it keeps while the range is out lives in the
// resident part: its data area and the buffers on its private stack. (The
// caller's registers and the switch to the private stack have no meaning on
// this machine; what the core must not touch is the swapped range.)
#include "swapexec/swap_core.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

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

// The core's data area and the swapped range, each read and written within
// its own bounds.
CoreData CoreDataOf(pc::Machine& machine) { return CoreData(machine.memory.Region<kCoreDataBytes>(pc::kCoreDataAddr)); }
Addr RangeStart(pc::Machine& machine) { return machine.memory.Layout().residentEnd; }
std::span<uint8_t> SwappedRange(pc::Machine& machine, const CoreData& core) {
  return machine.memory.Region(RangeStart(machine), core.bytesToSwap());
}

// Ends the player without its exit handlers: the memory they would run in
// is not there.
[[noreturn]] void FailBack(const char* what) { pc::Halt(1, what, false); }

void PointBreakKeysAtNullHandler(pc::Machine& machine) {
  machine.memory.SetIntVec(pc::kCtrlBreakVector, NullHandlerVector());
  machine.memory.SetIntVec(pc::kCtrlCVector, NullHandlerVector());
}

bool CopyOutToEms(pc::Machine& machine, const CoreData& core) {
  const uint16_t handle = core.emsHandle();
  const std::span<uint8_t> frame = machine.ems.EmsFrameBytes(core.frameSegment());
  if (frame.empty() || machine.ems.EmsSavePageMap(handle) != 0) return false;
  const std::span<const uint8_t> range = SwappedRange(machine, core);
  uint32_t remaining = core.bytesToSwap();
  for (uint16_t page = 0; remaining > 0; ++page) {
    core.SetRemaining(remaining);
    if (machine.ems.EmsMapPage(handle, page, 0) != 0) {
      (void)machine.ems.EmsRestorePageMap(handle);
      return false;
    }
    const uint32_t chunk = std::min(kEmsChunkBytes, remaining);
    pc::CopyBytes(pc::Slice(range, size_t{kEmsChunkBytes} * page, chunk), pc::Slice(frame, 0, chunk));
    remaining -= chunk;
  }
  core.SetRemaining(0);
  (void)machine.ems.EmsRestorePageMap(handle);
  core.SetMedium(kMediumEms);
  return true;
}

bool CopyOutToFile(pc::Machine& machine, const CoreData& core) {
  const uint16_t handle = core.fileHandle();
  if (machine.files.DosSeek(handle, 0) != 0) return false;
  const std::span<const uint8_t> range = SwappedRange(machine, core);
  uint32_t remaining = core.bytesToSwap();
  for (uint32_t k = 0; remaining > 0; ++k) {
    core.SetRemaining(remaining);
    const uint32_t chunk = std::min(kFileChunkBytes, remaining);
    const std::span<const uint8_t> out = pc::Slice(range, size_t{kFileChunkBytes} * k, chunk);
    uint32_t written = 0;
    if (machine.files.DosWrite(handle, out.data(), chunk, written) != 0 || written < chunk) return false;
    remaining -= chunk;
  }
  core.SetRemaining(0);
  core.SetMedium(kMediumFile);
  return true;
}

void CopyInFromEms(pc::Machine& machine, const CoreData& core) {
  const uint16_t handle = core.emsHandle();
  const std::span<uint8_t> frame = machine.ems.EmsFrameBytes(core.frameSegment());
  if (frame.empty()) FailBack("the expanded memory page frame is gone");
  (void)machine.ems.EmsSavePageMap(handle);
  const std::span<uint8_t> range = SwappedRange(machine, core);
  uint32_t remaining = core.bytesToSwap();
  for (uint16_t page = 0; remaining > 0; ++page) {
    core.SetRemaining(remaining);
    if (machine.ems.EmsMapPage(handle, page, 0) != 0) FailBack("an expanded memory page could not be mapped back");
    const uint32_t chunk = std::min(kEmsChunkBytes, remaining);
    pc::CopyBytes(pc::Slice(frame, 0, chunk), pc::Slice(range, size_t{kEmsChunkBytes} * page, chunk));
    remaining -= chunk;
  }
  core.SetRemaining(0);
  (void)machine.ems.EmsRestorePageMap(handle);
}

void CopyInFromFile(pc::Machine& machine, const CoreData& core) {
  const uint16_t handle = core.fileHandle();
  if (machine.files.DosSeek(handle, 0) != 0) FailBack("the swap file could not be read back");
  const std::span<uint8_t> range = SwappedRange(machine, core);
  uint32_t remaining = core.bytesToSwap();
  for (uint32_t k = 0; remaining > 0; ++k) {
    core.SetRemaining(remaining);
    const uint32_t chunk = std::min(kFileChunkBytes, remaining);
    const std::span<uint8_t> in = pc::Slice(range, size_t{kFileChunkBytes} * k, chunk);
    uint32_t got = 0;
    if (machine.files.DosRead(handle, in.data(), chunk, got) != 0 || got < chunk)
      FailBack("the swap file could not be read back");
    remaining -= chunk;
  }
  core.SetRemaining(0);
}

// text, then `end`, at the start of buffer (which must hold both).
void LayText(std::span<uint8_t> buffer, std::string_view text, uint8_t end) {
  const std::span<uint8_t> laid = pc::Slice(buffer, 0, text.size() + 1);
  std::memcpy(laid.data(), text.data(), text.size());
  laid.back() = end;
}

// Builds the start request on the private stack and starts the program.
int16_t StartProgram(pc::Machine& machine, const std::string& program, const std::string& tail) {
  const std::span<uint8_t> stack = machine.memory.Region(pc::kCoreStackAddr, kCoreStackBytes);
  const Addr name = CoreStack(kStackProgramName);
  LayText(pc::Slice(stack, kStackProgramName, kStackProgramNameBytes),
          std::string_view(program).substr(0, kMaxProgramName), 0);

  const Addr tailBuf = CoreStack(kStackTail);
  const std::span<uint8_t> tailBytes = pc::Slice(stack, kStackTail, kStackTailBytes);
  const std::string_view tailText = std::string_view(tail).substr(0, kMaxTail);
  pc::Put8(tailBytes, 0, static_cast<uint8_t>(tailText.size()));
  LayText(tailBytes.subspan(1), tailText, 13);

  uint8_t parse = 0;
  const Addr afterFirst = machine.exec.DosParseFcb(tailBuf + 1, CoreStack(kStackFcb1), 0x01, parse);
  (void)machine.exec.DosParseFcb(afterFirst, CoreStack(kStackFcb2), 0x01, parse);

  const pc::ExecParamBlockEdit block(
      pc::Slice(stack, kStackParamBlock, pc::kExecBlockSize).first<pc::kExecBlockSize>());
  block.SetEnvironmentSegment(pc::GetU16(machine.memory.Psp(), pc::kPspEnvironmentSegment));
  block.SetTailPointer(pc::FarPointer(tailBuf));
  block.SetFcb1Pointer(pc::FarPointer(CoreStack(kStackFcb1)));
  block.SetFcb2Pointer(pc::FarPointer(CoreStack(kStackFcb2)));
  return static_cast<int16_t>(machine.exec.DosExec(name, CoreStack(kStackParamBlock)));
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
  const CoreData core = CoreDataOf(machine);
  core.SetBytesToSwap(static_cast<uint32_t>(std::max<int32_t>(swap.SwapSize, 0)));
  core.SetEmsHandle(swap.EmsPagesHandle);
  core.SetFrameSegment(swap.EmsFrameSegment);
  core.SetFileHandle(swap.SwapFileHandle);
  core.SetPspSegment(static_cast<uint16_t>(layout.psp >> 4));
  core.SetResult(1);
  core.SetNullHandler(kIret);

  // 2. Neither Ctrl-Break nor Ctrl-C may interrupt the copying.
  core.SetSavedBreak(machine.memory.GetIntVec(pc::kCtrlBreakVector));
  core.SetSavedCtrlC(machine.memory.GetIntVec(pc::kCtrlCVector));
  PointBreakKeysAtNullHandler(machine);

  // 3. Copy out; a failure here leaves memory as it was.
  bool copiedOut = false;
  if (swap.EmsHeld) {
    copiedOut = CopyOutToEms(machine, core);
  } else if (swap.FileHeld) {
    copiedOut = CopyOutToFile(machine, core);
  }

  if (copiedOut) {
    // 5. and 6. Record the block's size, shrink it to the resident part.
    core.SetBlockSize(machine.memory.BlockParagraphs());
    if (machine.exec.DosSetBlock(ResidentParagraphs(layout.psp, layout.residentEnd)) == 0) {
      // 7. Start the program.
      core.SetResult(static_cast<uint16_t>(StartProgram(machine, program, tail)));
      // 8. Grow back; without the memory there is nothing to return to.
      if (machine.exec.DosSetBlock(core.blockSize()) != 0) FailBack("the player's memory could not be grown back");
    }
    // 9. The started program's end may have put its own vectors back.
    PointBreakKeysAtNullHandler(machine);
    // 10. Copy in.
    if (core.medium() == kMediumEms) {
      CopyInFromEms(machine, core);
    } else {
      CopyInFromFile(machine, core);
    }
  }

  // 11. Back as the caller had it.
  machine.memory.SetIntVec(pc::kCtrlBreakVector, core.savedBreak());
  machine.memory.SetIntVec(pc::kCtrlCVector, core.savedCtrlC());
  swap.DosResult = static_cast<int16_t>(core.result());
}
