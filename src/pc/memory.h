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
#include <memory>
#include <span>

namespace pc {

using Addr = uint32_t;  // linear address in the image; 0 = none

constexpr Addr kImageSize = 640u * 1024u;
constexpr Addr kBiosVideoModeAddr = 0x449;
constexpr uint32_t kMaxHeapKb = 560;

// Layout of the running machine, fixed when it is laid out.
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

// The tables DOS keeps at fixed places, as the offsets of their fields.
constexpr uint32_t kVectorTableSize = 256 * 4;  // at 0: offset word, segment word
constexpr uint32_t kMcbSize = 16;               // the memory control block
constexpr int kMcbKind = 0x00;                  // 'Z': the last block of the chain
constexpr int kMcbOwner = 0x01;                 // word: the owner's PSP segment
constexpr int kMcbParagraphs = 0x03;            // word: the block's size
constexpr uint32_t kPspSize = 256;              // the program segment prefix
constexpr int kPspTopSegment = 0x02;            // word: the first segment after memory
constexpr int kPspEnvironmentSegment = 0x2C;    // word
constexpr int kPspCommandTail = 0x80;           // length byte, characters, 13
constexpr uint32_t kPspCommandTailSize = kPspSize - kPspCommandTail;

// The machine's conventional memory: the image, its layout, the heap with
// its free-block list, the stack budget, the interrupt vectors and the
// player's DOS memory block. Each machine has an image of its own.
class Memory {
 public:
  // A fresh image laid out with a heap area of heapKb (see InitMemory).
  explicit Memory(uint32_t heapKb);
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // The whole image, valid for the life of the machine.
  uint8_t* Image() { return image_.get(); }
  const uint8_t* Image() const { return image_.get(); }
  uint8_t* At(Addr a) { return image_.get() + a; }
  // kDataAreaSize bytes of engine globals.
  uint8_t* DataArea() { return image_.get() + kDataStart; }
  const MemoryLayout& Layout() const { return layout_; }

  // `size` bytes of the image from a, checked to lie wholly inside it
  // (std::out_of_range otherwise): a table or buffer kept in memory, read
  // and written through pc/bytes.h against its own bounds.
  std::span<uint8_t> Region(Addr a, uint32_t size);
  std::span<const uint8_t> Region(Addr a, uint32_t size) const;
  template <size_t N>
  std::span<uint8_t, N> Region(Addr a) {
    return Region(a, N).template first<N>();
  }
  std::span<uint8_t, kPspSize> Psp() { return Region<kPspSize>(kPspAddr); }

  // ---- heap ---------------------------------------------------------------
  // Blocks are taken and given back by size, as the run time's heap does.
  // Sizes are rounded up to 8 bytes internally. Returns 0 when the heap
  // cannot supply the block; callers test MaxAvail first as the player does.
  Addr GetMem(uint32_t sizeBytes);
  void FreeMem(Addr block, uint32_t sizeBytes);
  uint8_t* GetMemPtr(uint32_t sizeBytes) {
    const Addr a = GetMem(sizeBytes);
    return a ? At(a) : nullptr;
  }
  void FreeMemPtr(uint8_t* block, uint32_t sizeBytes);

  uint32_t MaxAvail() const;                 // largest free block
  uint32_t MemAvail() const;                 // all free bytes
  Addr HeapPtr() const { return heapPtr_; }  // top of the used heap
  // Lowest entry of the free-block list (== HeapEnd when empty).
  Addr FreePtr() const { return freePtr_; }
  uint32_t FreeListBytes() const { return layout_.heapEnd - freePtr_; }
  // The free-block list itself: an entry of two 32-bit words (start, end)
  // per free block, from FreePtr (the lowest entry) up to HeapEnd.
  std::span<const uint8_t> FreeList() const { return Region(freePtr_, FreeListBytes()); }

  // ---- stack budget -------------------------------------------------------
  // The engine's nesting (frame loops, choices, subprograms) is charged
  // against an emulated stack so that "how much stack is left" is exact and
  // the same on every host and build. Each nesting routine holds a StackUse
  // for its frame.
  uint32_t StackRemaining() const { return stackUsed_ >= kStackSize ? 0 : kStackSize - stackUsed_; }

  // ---- interrupt vectors ----------------------------------------------------
  uint32_t GetIntVec(uint8_t n) const;  // segment << 16 | offset
  void SetIntVec(uint8_t n, uint32_t vec);

  // ---- DOS memory block -----------------------------------------------------
  uint16_t BlockParagraphs() const;  // size field of the player's MCB
  // Resizes the player's block (function 4Ah). Returns 0 or a DOS error
  // code (8: not enough memory). Growing beyond what was free is refused.
  int ResizeBlock(uint16_t paragraphs);

  // Lays the image out afresh: clears memory, lays out PSP/MCB/data/stack/
  // heap (the heap area at most kMaxHeapKb).
  void InitMemory(uint32_t heapKb);

 private:
  friend class StackUse;
  struct FreeImage {
    void operator()(uint8_t* image) const;
  };

  std::span<uint8_t, kMcbSize> Mcb() { return Region<kMcbSize>(kMcbAddr); }
  std::span<const uint8_t> Mcb() const { return Region(kMcbAddr, kMcbSize); }
  std::span<const uint8_t> VectorTable() const { return Region(0, kVectorTableSize); }
  Addr EntryStart(Addr entry) const;
  Addr EntryEnd(Addr entry) const;
  void SetEntry(Addr entry, Addr start, Addr end);
  void RemoveEntry(Addr entry);
  bool RoomForEntry() const;
  void AddEntry(Addr start, Addr end);
  void AbsorbTopBlocks();
  bool OverlapsFreeBlock(Addr start, Addr end) const;

  std::unique_ptr<uint8_t[], FreeImage> image_;
  bool fresh_ = true;  // the image is still all zeros
  MemoryLayout layout_{};
  Addr heapPtr_ = kHeapOrg;
  Addr freePtr_ = kHeapOrg;
  uint32_t stackUsed_ = 0;
};

// Charges a nesting routine's frame against the machine's stack budget for
// its lifetime. Charging past the stack's size is recorded (so the budget
// reads 0) rather than refused: the engine tests StackRemaining before it
// nests.
class StackUse {
 public:
  StackUse(Memory& memory, uint32_t bytes) : memory_(memory), bytes_(bytes) { memory_.stackUsed_ += bytes_; }
  ~StackUse() { memory_.stackUsed_ -= bytes_; }
  StackUse(const StackUse&) = delete;
  StackUse& operator=(const StackUse&) = delete;

 private:
  Memory& memory_;
  uint32_t bytes_;
};

}  // namespace pc
