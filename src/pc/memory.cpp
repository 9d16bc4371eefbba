// Conventional memory: the one image, its layout, the run time's heap with
// its free-block list, the stack budget, the interrupt vectors and the
// player's DOS memory block.
#include "pc/memory.h"
#include "pc/bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace pc {
namespace {

constexpr uint32_t kEntryBytes = 8;  // one free-list entry: start, end

uint32_t RoundUp8(uint32_t sizeBytes) { return (sizeBytes + 7u) & ~7u; }

// A zeroed image. calloc takes fresh pages of that size straight from the
// system, which are zeros already: the pages a run never touches cost
// nothing.
uint8_t* NewImage() {
  void* image = std::calloc(kImageSize, 1);
  if (image == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(image);
}

void CheckRegion(Addr a, uint32_t size) {
  if (a > kImageSize || size > kImageSize - a) throw std::out_of_range("memory region outside the image");
}

}  // namespace

void Memory::FreeImage::operator()(uint8_t* image) const { std::free(image); }

Memory::Memory(uint32_t heapKb) : image_(NewImage()) { InitMemory(heapKb); }

std::span<uint8_t> Memory::Region(Addr a, uint32_t size) {
  CheckRegion(a, size);
  return {image_.get() + a, size};
}
std::span<const uint8_t> Memory::Region(Addr a, uint32_t size) const {
  CheckRegion(a, size);
  return {image_.get() + a, size};
}

// Free-list entries live in the image from FreePtr up to HeapEnd; an entry
// is read and written within the list (one outside it is out of range).
Addr Memory::EntryStart(Addr entry) const { return GetU32(FreeList(), static_cast<int>(entry - freePtr_)); }
Addr Memory::EntryEnd(Addr entry) const { return GetU32(FreeList(), static_cast<int>(entry - freePtr_ + 4)); }
void Memory::SetEntry(Addr entry, Addr start, Addr end) {
  const std::span<uint8_t> list = Region(freePtr_, FreeListBytes());
  Put32(list, static_cast<int>(entry - freePtr_), static_cast<int32_t>(start));
  Put32(list, static_cast<int>(entry - freePtr_ + 4), static_cast<int32_t>(end));
}

// Removes an entry by moving the lowest entry into its slot.
void Memory::RemoveEntry(Addr entry) {
  if (entry != freePtr_) SetEntry(entry, EntryStart(freePtr_), EntryEnd(freePtr_));
  SetEntry(freePtr_, 0, 0);
  freePtr_ += kEntryBytes;
}

bool Memory::RoomForEntry() const { return freePtr_ >= heapPtr_ + kEntryBytes; }

void Memory::AddEntry(Addr start, Addr end) {
  freePtr_ -= kEntryBytes;
  SetEntry(freePtr_, start, end);
}

// Lowers HeapPtr over every free block that now touches the top.
void Memory::AbsorbTopBlocks() {
  bool absorbed = true;
  while (absorbed) {
    absorbed = false;
    for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes) {
      if (EntryEnd(e) == heapPtr_) {
        heapPtr_ = EntryStart(e);
        RemoveEntry(e);
        absorbed = true;
        break;
      }
    }
  }
}

bool Memory::OverlapsFreeBlock(Addr start, Addr end) const {
  for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes)
    if (start < EntryEnd(e) && EntryStart(e) < end) return true;
  return false;
}

// ---- heap -----------------------------------------------------------------

Addr Memory::GetMem(uint32_t sizeBytes) {
  if (sizeBytes == 0 || sizeBytes > kImageSize) return 0;
  const uint32_t size = RoundUp8(sizeBytes);
  // First fit from the free-block list, lowest entry first.
  for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes) {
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
  if (freePtr_ < heapPtr_ + kEntryBytes || freePtr_ - heapPtr_ - kEntryBytes < size) return 0;
  const Addr block = heapPtr_;
  heapPtr_ += size;
  return block;
}

void Memory::FreeMem(Addr block, uint32_t sizeBytes) {
  if (block == 0 || sizeBytes == 0) return;
  const uint32_t size = RoundUp8(sizeBytes);
  // A block that was never handed out (outside the used heap, misaligned or
  // already free) is ignored rather than corrupting the list.
  if (block < layout_.heapOrg || block >= heapPtr_ || size > heapPtr_ - block) return;
  if ((block - layout_.heapOrg) % 8 != 0) return;
  Addr start = block;
  Addr end = block + size;
  if (OverlapsFreeBlock(start, end)) return;
  if (end == heapPtr_) {
    heapPtr_ = start;
    AbsorbTopBlocks();
    return;
  }
  // Merge with neighbours below and above.
  bool merged = true;
  while (merged) {
    merged = false;
    for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes) {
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

void Memory::FreeMemPtr(uint8_t* block, uint32_t sizeBytes) {
  uint8_t* const image = image_.get();
  if (block == nullptr || block < image || block >= image + kImageSize) return;
  FreeMem(static_cast<Addr>(block - image), sizeBytes);
}

uint32_t Memory::MaxAvail() const {
  uint32_t best = 0;
  if (freePtr_ >= heapPtr_ + kEntryBytes) best = freePtr_ - heapPtr_ - kEntryBytes;
  for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes) best = std::max(best, EntryEnd(e) - EntryStart(e));
  return best;
}

uint32_t Memory::MemAvail() const {
  uint32_t total = freePtr_ - heapPtr_;
  for (Addr e = freePtr_; e < layout_.heapEnd; e += kEntryBytes) total += EntryEnd(e) - EntryStart(e);
  return total;
}

// ---- interrupt vectors ----------------------------------------------------

// A vector is its offset word then its segment word: one little-endian
// 32-bit value of segment << 16 | offset.
uint32_t Memory::GetIntVec(uint8_t n) const { return GetU32(VectorTable(), n * 4); }

void Memory::SetIntVec(uint8_t n, uint32_t vec) {
  Put32(Region<kVectorTableSize>(0), n * 4, static_cast<int32_t>(vec));
}

// ---- DOS memory block -----------------------------------------------------

uint16_t Memory::BlockParagraphs() const { return GetU16(Mcb(), kMcbParagraphs); }

int Memory::ResizeBlock(uint16_t paragraphs) {
  constexpr int kNotEnoughMemory = 8;
  if (paragraphs == 0) return kNotEnoughMemory;
  if (kPspAddr + static_cast<uint32_t>(paragraphs) * 16u > kImageSize) return kNotEnoughMemory;
  Put16(Mcb(), kMcbParagraphs, paragraphs);
  return 0;
}

void Memory::InitMemory(uint32_t heapKb) {
  // A new image is zeros already; only one laid out again (tests) is
  // cleared of what it held.
  if (!fresh_) std::memset(image_.get(), 0, kImageSize);
  fresh_ = false;
  heapKb = std::min(heapKb, kMaxHeapKb);
  layout_ = MemoryLayout{kMcbAddr,
                         kPspAddr,
                         kResidentEnd,
                         kDataStart,
                         kDataStart + kDataAreaSize,
                         kStackBottom,
                         kHeapOrg,
                         kHeapOrg,
                         kHeapOrg + heapKb * 1024u};
  heapPtr_ = kHeapOrg;
  freePtr_ = layout_.heapEnd;
  stackUsed_ = 0;

  // The memory control block: last in the chain, owned by the PSP, sized to
  // hold the program up to the end of its heap.
  const std::span<uint8_t, kMcbSize> mcb = Mcb();
  Put8(mcb, kMcbKind, 'Z');
  Put16(mcb, kMcbOwner, static_cast<uint16_t>(kPspAddr >> 4));
  Put16(mcb, kMcbParagraphs, static_cast<uint16_t>((layout_.heapEnd - kPspAddr + 15u) >> 4));

  // The PSP's fixed parts: the terminate instruction and the top of memory.
  const std::span<uint8_t, kPspSize> psp = Psp();
  Put8(psp, 0, 0xCD);
  Put8(psp, 1, 0x20);
  Put16(psp, kPspTopSegment, static_cast<uint16_t>(kImageSize >> 4));
}

}  // namespace pc
