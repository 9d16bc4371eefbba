// Conventional memory: the one image, its layout, the run time's heap with
// its free-block list, the stack budget, the interrupt vectors and the
// player's DOS memory block.
#include "pc/memory.h"

#include <algorithm>
#include <cstring>

namespace pc {
namespace {

// Zero-initialised before any dynamic initialisation, so engine globals that
// live in the data area may refer to it from static constructors.
uint8_t gImage[kImageSize];

MemoryLayout gLayout{kMcbAddr,     kPspAddr, kResidentEnd, kDataStart, kDataStart + kDataAreaSize,
                     kStackBottom, kHeapOrg, kHeapOrg,     kHeapOrg};
Addr gHeapPtr = kHeapOrg;
Addr gFreePtr = kHeapOrg;
uint32_t gStackUsed = 0;

constexpr uint32_t kEntryBytes = 8;  // one free-list entry: start, end

uint32_t Get32At(Addr a) {
  const uint8_t* p = gImage + a;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put32At(Addr a, uint32_t v) {
  uint8_t* p = gImage + a;
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
uint16_t Get16At(Addr a) { return static_cast<uint16_t>(gImage[a] | (gImage[a + 1] << 8)); }
void Put16At(Addr a, uint16_t v) {
  gImage[a] = static_cast<uint8_t>(v);
  gImage[a + 1] = static_cast<uint8_t>(v >> 8);
}

uint32_t RoundUp8(uint32_t sizeBytes) { return (sizeBytes + 7u) & ~7u; }

// Free-list entries live in the image from FreePtr up to HeapEnd.
Addr EntryStart(Addr entry) { return Get32At(entry); }
Addr EntryEnd(Addr entry) { return Get32At(entry + 4); }
void SetEntry(Addr entry, Addr start, Addr end) {
  Put32At(entry, start);
  Put32At(entry + 4, end);
}

// Removes an entry by moving the lowest entry into its slot.
void RemoveEntry(Addr entry) {
  if (entry != gFreePtr) SetEntry(entry, EntryStart(gFreePtr), EntryEnd(gFreePtr));
  SetEntry(gFreePtr, 0, 0);
  gFreePtr += kEntryBytes;
}

bool RoomForEntry() { return gFreePtr >= gHeapPtr + kEntryBytes; }

void AddEntry(Addr start, Addr end) {
  gFreePtr -= kEntryBytes;
  SetEntry(gFreePtr, start, end);
}

// Lowers HeapPtr over every free block that now touches the top.
void AbsorbTopBlocks() {
  bool absorbed = true;
  while (absorbed) {
    absorbed = false;
    for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes) {
      if (EntryEnd(e) == gHeapPtr) {
        gHeapPtr = EntryStart(e);
        RemoveEntry(e);
        absorbed = true;
        break;
      }
    }
  }
}

bool OverlapsFreeBlock(Addr start, Addr end) {
  for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes)
    if (start < EntryEnd(e) && EntryStart(e) < end) return true;
  return false;
}

}  // namespace

uint8_t* Image() { return gImage; }
const MemoryLayout& Layout() { return gLayout; }

// ---- heap -----------------------------------------------------------------

Addr GetMem(uint32_t sizeBytes) {
  if (sizeBytes == 0 || sizeBytes > kImageSize) return 0;
  const uint32_t size = RoundUp8(sizeBytes);
  // First fit from the free-block list, lowest entry first.
  for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes) {
    const Addr start = EntryStart(e);
    const uint32_t blockBytes = EntryEnd(e) - start;
    if (blockBytes < size) continue;
    if (blockBytes == size)
      RemoveEntry(e);
    else
      SetEntry(e, start + size, EntryEnd(e));
    return start;
  }
  // From the top; room for one more list entry is kept so that giving a
  // block back can always be recorded.
  if (gFreePtr < gHeapPtr + kEntryBytes || gFreePtr - gHeapPtr - kEntryBytes < size) return 0;
  const Addr block = gHeapPtr;
  gHeapPtr += size;
  return block;
}

void FreeMem(Addr block, uint32_t sizeBytes) {
  if (block == 0 || sizeBytes == 0) return;
  const uint32_t size = RoundUp8(sizeBytes);
  // A block that was never handed out (outside the used heap, misaligned or
  // already free) is ignored rather than corrupting the list.
  if (block < gLayout.heapOrg || block >= gHeapPtr || size > gHeapPtr - block) return;
  if ((block - gLayout.heapOrg) % 8 != 0) return;
  Addr start = block;
  Addr end = block + size;
  if (OverlapsFreeBlock(start, end)) return;
  if (end == gHeapPtr) {
    gHeapPtr = start;
    AbsorbTopBlocks();
    return;
  }
  // Merge with neighbours below and above.
  bool merged = true;
  while (merged) {
    merged = false;
    for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes) {
      if (EntryEnd(e) == start) {
        start = EntryStart(e);
      } else if (EntryStart(e) == end) {
        end = EntryEnd(e);
      } else {
        continue;
      }
      RemoveEntry(e);
      merged = true;
      break;
    }
  }
  // With no room left for an entry the block is lost to the heap, as the
  // run time's heap does when its list is full; it never overwrites blocks.
  if (RoomForEntry()) AddEntry(start, end);
}

void FreeMemPtr(uint8_t* block, uint32_t sizeBytes) {
  if (block == nullptr || block < gImage || block >= gImage + kImageSize) return;
  FreeMem(static_cast<Addr>(block - gImage), sizeBytes);
}

uint32_t MaxAvail() {
  uint32_t best = 0;
  if (gFreePtr >= gHeapPtr + kEntryBytes) best = gFreePtr - gHeapPtr - kEntryBytes;
  for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes) best = std::max(best, EntryEnd(e) - EntryStart(e));
  return best;
}

uint32_t MemAvail() {
  uint32_t total = gFreePtr - gHeapPtr;
  for (Addr e = gFreePtr; e < gLayout.heapEnd; e += kEntryBytes) total += EntryEnd(e) - EntryStart(e);
  return total;
}

Addr HeapPtr() { return gHeapPtr; }
Addr FreePtr() { return gFreePtr; }
uint32_t FreeListBytes() { return gLayout.heapEnd - gFreePtr; }

// ---- stack budget ---------------------------------------------------------

uint32_t StackRemaining() { return gStackUsed >= kStackSize ? 0 : kStackSize - gStackUsed; }

// Charging past the stack's size is recorded (so the budget reads 0) rather
// than refused: the engine tests StackRemaining before it nests.
StackUse::StackUse(uint32_t bytes) : bytes_(bytes) { gStackUsed += bytes_; }
StackUse::~StackUse() { gStackUsed -= bytes_; }

// ---- interrupt vectors ----------------------------------------------------

uint32_t GetIntVec(uint8_t n) {
  const Addr a = static_cast<Addr>(n) * 4;
  return (static_cast<uint32_t>(Get16At(a + 2)) << 16) | Get16At(a);
}

void SetIntVec(uint8_t n, uint32_t vec) {
  const Addr a = static_cast<Addr>(n) * 4;
  Put16At(a, static_cast<uint16_t>(vec & 0xFFFF));
  Put16At(a + 2, static_cast<uint16_t>(vec >> 16));
}

// ---- DOS memory block -----------------------------------------------------

uint16_t BlockParagraphs() { return Get16At(kMcbAddr + 3); }

int ResizeBlock(uint16_t paragraphs) {
  constexpr int kNotEnoughMemory = 8;
  if (paragraphs == 0) return kNotEnoughMemory;
  if (kPspAddr + static_cast<uint32_t>(paragraphs) * 16u > kImageSize) return kNotEnoughMemory;
  Put16At(kMcbAddr + 3, paragraphs);
  return 0;
}

void InitMemory(uint32_t heapKb) {
  // The image starts as zeros when the program starts; only a machine booted
  // again in the same process (tests, benchmarks) clears what the last one
  // left. Not touching it the first time spares the 160 pages' faults.
  static bool used = false;
  if (used) std::memset(gImage, 0, sizeof gImage);
  used = true;
  heapKb = std::min(heapKb, kMaxHeapKb);
  gLayout = MemoryLayout{kMcbAddr,
                         kPspAddr,
                         kResidentEnd,
                         kDataStart,
                         kDataStart + kDataAreaSize,
                         kStackBottom,
                         kHeapOrg,
                         kHeapOrg,
                         kHeapOrg + heapKb * 1024u};
  gHeapPtr = kHeapOrg;
  gFreePtr = gLayout.heapEnd;
  gStackUsed = 0;

  // The memory control block: last in the chain, owned by the PSP, sized to
  // hold the program up to the end of its heap.
  gImage[kMcbAddr] = 'Z';
  Put16At(kMcbAddr + 1, static_cast<uint16_t>(kPspAddr >> 4));
  Put16At(kMcbAddr + 3, static_cast<uint16_t>((gLayout.heapEnd - kPspAddr + 15u) >> 4));

  // The PSP's fixed parts: the terminate instruction and the top of memory.
  gImage[kPspAddr] = 0xCD;
  gImage[kPspAddr + 1] = 0x20;
  Put16At(kPspAddr + 2, static_cast<uint16_t>(kImageSize >> 4));
}

}  // namespace pc
