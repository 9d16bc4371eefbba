// The resident core: copies the swapped range out to the reserved space,
// shrinks the player's block to the resident part, starts a program, grows
// the block back and copies the range in again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/bytes.h"
#include "pc/memory.h"
#include "swapexec/swap_space.h"

namespace pc {
class Machine;
}

// The core's data area, in the resident part (offsets from kCoreDataAddr).
constexpr pc::Addr kCoreBytesToSwap = 0x00;   // 32-bit
constexpr pc::Addr kCoreEmsHandle = 0x04;     // 16-bit
constexpr pc::Addr kCoreFrameSegment = 0x06;  // 16-bit
constexpr pc::Addr kCoreFileHandle = 0x08;    // 16-bit
constexpr pc::Addr kCorePspSegment = 0x0A;    // 16-bit
constexpr pc::Addr kCoreResult = 0x0C;        // 16-bit
constexpr pc::Addr kCoreRemaining = 0x0E;     // 32-bit
constexpr pc::Addr kCoreMedium = 0x12;        // 0 swap file, 1 expanded memory
constexpr pc::Addr kCoreBlockSize = 0x14;     // 16-bit, paragraphs before the run
constexpr pc::Addr kCoreSavedBreak = 0x16;    // 32-bit vector 1Bh found at entry
constexpr pc::Addr kCoreSavedCtrlC = 0x1A;    // 32-bit vector 23h found at entry
constexpr pc::Addr kCoreNullHandler = 0x1E;   // one IRET
constexpr pc::Addr kCoreDataBytes = 0x20;

// The core's data area where it lies in memory, a field per stored value.
class CoreData : public pc::FieldBytes<uint8_t, kCoreDataBytes> {
 public:
  using FieldBytes::FieldBytes;
  uint32_t bytesToSwap() const { return U32(kCoreBytesToSwap); }
  uint16_t emsHandle() const { return U16(kCoreEmsHandle); }
  uint16_t frameSegment() const { return U16(kCoreFrameSegment); }
  uint16_t fileHandle() const { return U16(kCoreFileHandle); }
  uint16_t result() const { return U16(kCoreResult); }
  uint8_t medium() const { return U8(kCoreMedium); }
  uint16_t blockSize() const { return U16(kCoreBlockSize); }
  uint32_t savedBreak() const { return U32(kCoreSavedBreak); }
  uint32_t savedCtrlC() const { return U32(kCoreSavedCtrlC); }
  void SetBytesToSwap(uint32_t v) const { SetU32(kCoreBytesToSwap, v); }
  void SetEmsHandle(uint16_t v) const { Set16(kCoreEmsHandle, v); }
  void SetFrameSegment(uint16_t v) const { Set16(kCoreFrameSegment, v); }
  void SetFileHandle(uint16_t v) const { Set16(kCoreFileHandle, v); }
  void SetPspSegment(uint16_t v) const { Set16(kCorePspSegment, v); }
  void SetResult(uint16_t v) const { Set16(kCoreResult, v); }
  void SetRemaining(uint32_t v) const { SetU32(kCoreRemaining, v); }
  void SetMedium(uint8_t v) const { Set8(kCoreMedium, v); }
  void SetBlockSize(uint16_t v) const { Set16(kCoreBlockSize, v); }
  void SetSavedBreak(uint32_t v) const { SetU32(kCoreSavedBreak, v); }
  void SetSavedCtrlC(uint32_t v) const { SetU32(kCoreSavedCtrlC, v); }
  void SetNullHandler(uint8_t instruction) const { Set8(kCoreNullHandler, instruction); }
};

// Buffers on the core's private stack while the program is started, each
// with its size.
constexpr pc::Addr kCoreStackBytes = pc::kResidentEnd - pc::kCoreStackAddr;  // 512
constexpr pc::Addr kStackProgramName = 0x000;
constexpr size_t kStackProgramNameBytes = 64;
constexpr pc::Addr kStackTail = 0x040;
constexpr size_t kStackTailBytes = 128;
constexpr pc::Addr kStackFcb1 = 0x0C0;
constexpr pc::Addr kStackFcb2 = 0x0D0;        // each pc::kFcbSize
constexpr pc::Addr kStackParamBlock = 0x0E0;  // pc::kExecBlockSize

constexpr uint32_t kEmsChunkBytes = 16384;
constexpr uint32_t kFileChunkBytes = 32768;
constexpr size_t kMaxProgramName = 63;
constexpr size_t kMaxTail = 126;

// Where the do-nothing handler is, as a vector.
uint32_t NullHandlerVector();

// The paragraphs the player's block keeps during a run: from the PSP up to
// the first paragraph boundary at or after the resident end.
uint16_t ResidentParagraphs(pc::Addr psp, pc::Addr residentEnd);

// Runs program with tail, the range swapped out; leaves its result in
// swap.DosResult: 0 started, 1 could not swap out or shrink, else DOS's error
// code. A failure to get the memory back ends the player with exit code 1.
// Requires PrepareSwap to have succeeded.
void SwapExec(pc::Machine& machine, SwapStateRecord& swap, const std::string& program, const std::string& tail);
