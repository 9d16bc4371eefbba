// Conventional memory as one image, laid out as the player's DOS process:
//
//   0x00000  interrupt vector table (256 vectors of segment:offset)
//   0x00400  BIOS data area (video mode byte at 0x449)
//   ...      DOS
//   MCB      memory control block of the player's block (size at byte 3)
//   PSP      program segment prefix (256 bytes)
//   resident the swap core's data area and its private 512-byte stack
//   data     the engine's global data (FrameScreen and friends)
//   stack    the program stack (budgeted, see StackUse)
//   heap     from HeapOrg up; the used heap ends at HeapPtr; the free-block
//            list grows down from HeapEnd (FreePtr is its lowest entry)
//
// Addresses are byte offsets into the image (linear addresses).
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

using Addr = uint32_t;  // linear address in the image; 0 = none

constexpr Addr kImageSize = 640u * 1024u;
constexpr Addr kBiosVideoModeAddr = 0x449;
constexpr uint32_t kMaxHeapKb = 560;

// The whole image. Valid for the life of the program.
uint8_t* Image();
inline uint8_t* At(Addr a) { return Image() + a; }

// Layout of the running machine, fixed at Boot.
struct MemoryLayout {
  Addr mcb;          // memory control block (paragraph before the PSP)
  Addr psp;          // program segment prefix
  Addr residentEnd;  // first byte after the swap core (its stack included)
  Addr dataStart;    // engine globals
  Addr dataEnd;
  Addr stackBottom;  // lowest stack address
  Addr stackTop;     // initial stack pointer
  Addr heapOrg;      // first heap byte
  Addr heapEnd;      // one past the heap area
};
const MemoryLayout& Layout();

// The fixed part of the layout; only the heap's end depends on its size.
constexpr Addr kMcbAddr = 0x0FF0;        // paragraph before the PSP
constexpr Addr kPspAddr = 0x1000;        // segment 0100h
constexpr Addr kCoreDataAddr = 0x1100;   // the swap core's data area
constexpr Addr kCoreStackAddr = 0x1200;  // its private 512-byte stack
constexpr Addr kResidentEnd = 0x1400;
constexpr Addr kDataStart = 0x1400;  // engine globals
constexpr uint32_t kDataAreaSize = 16384;
constexpr Addr kStackBottom = kDataStart + kDataAreaSize;
constexpr uint32_t kStackSize = 16384;
constexpr Addr kHeapOrg = kStackBottom + kStackSize;

// kDataAreaSize bytes of engine globals. Valid from static initialisation on.
inline uint8_t* DataArea() { return Image() + kDataStart; }

// ---- heap -----------------------------------------------------------------
// Blocks are taken and given back by size, as the run time's heap does.
// Sizes are rounded up to 8 bytes internally. Returns 0 when the heap cannot
// supply the block; callers test MaxAvail first as the player does.
Addr GetMem(uint32_t sizeBytes);
void FreeMem(Addr block, uint32_t sizeBytes);
inline uint8_t* GetMemPtr(uint32_t sizeBytes) {
  Addr a = GetMem(sizeBytes);
  return a ? At(a) : nullptr;
}
void FreeMemPtr(uint8_t* block, uint32_t sizeBytes);

uint32_t MaxAvail();       // largest free block
uint32_t MemAvail();       // all free bytes
Addr HeapPtr();            // top of the used heap
Addr FreePtr();            // lowest entry of the free-block list (== HeapEnd when empty)
uint32_t FreeListBytes();  // HeapEnd - FreePtr

// ---- stack budget ---------------------------------------------------------
// The engine's nesting (frame loops, choices, subprograms) is charged against
// an emulated stack so that "how much stack is left" is exact and the same on
// every host and build. Each nesting routine holds a StackUse for its frame.
uint32_t StackRemaining();
class StackUse {
 public:
  explicit StackUse(uint32_t bytes);
  ~StackUse();
  StackUse(const StackUse&) = delete;
  StackUse& operator=(const StackUse&) = delete;

 private:
  uint32_t bytes_;
};

// ---- interrupt vectors -----------------------------------------------------
uint32_t GetIntVec(uint8_t n);  // segment << 16 | offset
void SetIntVec(uint8_t n, uint32_t vec);

// ---- DOS memory block -------------------------------------------------------
uint16_t BlockParagraphs();  // size field of the player's MCB
// Resizes the player's block (function 4Ah). Returns 0 or a DOS error code
// (8: not enough memory). Growing beyond what was free is refused.
int ResizeBlock(uint16_t paragraphs);

// Fresh image for Boot: clears memory, lays out PSP/MCB/data/stack/heap.
void InitMemory(uint32_t heapKb);

}  // namespace pc
