// The section cache: blocks of the section files on the heap, read in whole
// blocks, replaced least recently used first.
#include "runfile/section_cache.h"

#include <algorithm>
#include <cstring>

#include "pc/memory.h"
#include "runfile/format.h"

namespace runfile {
namespace {

constexpr uint32_t kPreloadHeapBytes = 50000;  // free heap a preload leaves alone
constexpr int32_t kMaxBlock = 32767;           // blockNumber is 16-bit

// Section numbers are two characters: compared in place, as this runs for
// every read.
bool SameSection(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool HoldsBlock(const CacheEntry& entry, const std::string& section, int32_t block) {
  return entry.blockNumber == block && SameSection(entry.sectionNumber, section) && entry.buffer != nullptr;
}

uint8_t* TakeBlockBuffer(pc::Memory& heap) { return heap.GetMemPtr(kBlockSize); }

// A fresh buffer reads as zeros past what its first read brought, so that
// bytes past a file's end read the same on every run. Only that tail is
// cleared: the rest is about to be read over.
void ClearPastRead(uint8_t* buffer, uint32_t got) {
  if (got < static_cast<uint32_t>(kBlockSize)) std::memset(buffer + got, 0, kBlockSize - got);
}

// Reads the block of the file and what comes; a short read (the end of the
// file) leaves the rest of the buffer as it was. Errors are not reported.
// One call, where a seek and a read would be two: nothing reads the file
// from where a block load leaves it (every sequential read seeks first).
uint32_t LoadBlock(pc::RecordFile& file, CacheEntry& entry, int32_t block) {
  uint32_t got = 0;
  file.BlockReadAt(block * kBlockSize, entry.buffer, kBlockSize, got);
  return got;
}

// The preload's end test: the position has reached the file's size. The
// size is asked of the file only where it may have moved since it was last
// asked: at the first test, after a read that brought less than a whole
// block (the file ended there, or was cut), and where the size known says
// the end is reached (the file may have grown since). After a whole block,
// with the size known still ahead, the file was that long a moment ago.
class PreloadEnd {
 public:
  bool Reached(pc::RecordFile& file, uint32_t lastGot) {
    if (!file.open) return true;
    const int32_t at = file.FilePos();
    if (!known_ || lastGot < static_cast<uint32_t>(kBlockSize) || at >= size_) {
      known_ = file.FileSize(size_) == 0;
      if (!known_) return true;
    }
    return at >= size_;
  }

 private:
  bool known_ = false;
  int32_t size_ = 0;
};

}  // namespace

// Entries in use, never more than the table holds.
int SectionCache::EntriesInUse() const { return std::clamp<int>(count_, 0, kEntries); }

void SectionCache::Stamp(CacheEntry& entry) {
  entry.lastUse = clock;
  // The clock is never reset; past its top it wraps as 32-bit arithmetic does.
  clock = static_cast<int32_t>(static_cast<uint32_t>(clock) + 1u);
}

void SectionCache::ClearEntries() {
  for (int i = 1; i <= kEntries; ++i) entries_[i] = CacheEntry{};
  count_ = 0;
  lastFound_ = 0;
}

void SectionCache::Lay(const CacheEntry* table, int size) {
  size = std::clamp(size, 0, static_cast<int>(kEntries));
  for (int i = 1; i <= size; ++i) entries_[i] = table[i - 1];
  count_ = static_cast<int16_t>(size);
  lastFound_ = 0;
}

// The entry to reuse: the smallest lastUse, the lowest number on ties. A
// preloaded block never read since has lastUse 0, so it goes first.
int SectionCache::LeastRecentlyUsed() const {
  int chosen = 1;
  for (int i = 2; i <= EntriesInUse(); ++i)
    if (entries_[i].lastUse < entries_[chosen].lastUse) chosen = i;
  return chosen;
}

// The cache has nowhere to put a block (no entry in use, or an entry without
// a buffer). Rather than write through a missing buffer, take one; when the
// heap cannot give it, the host hears of it.
bool SectionCache::GiveEntryABuffer(CacheHost& host, int& entryNumber, bool& fresh) {
  fresh = false;
  if (EntriesInUse() == 0) entryNumber = 1;
  CacheEntry& entry = entries_[entryNumber];
  if (entry.buffer != nullptr) return true;
  fresh = true;
  if (host.Heap().MaxAvail() >= static_cast<uint32_t>(kBlockSize)) entry.buffer = TakeBlockBuffer(host.Heap());
  if (entry.buffer == nullptr) {
    host.ShortageOnRead();
    return false;
  }
  if (EntriesInUse() == 0) count_ = 1;
  return true;
}

int SectionCache::FindBlock(CacheHost& host, int32_t position) {
  // Positions below 0 or past the last block a 16-bit number can name hold
  // no block of any file.
  if (position < 0) return 0;
  const int32_t block = position / kBlockSize;
  if (block > kMaxBlock) return 0;
  const std::string& section = host.RunningSection();
  // The entry found last still holds what it held then, and no entry before
  // it held that: if it holds this block, it is the first that does.
  if (lastFound_ != 0 && HoldsBlock(entries_[lastFound_], section, block)) return lastFound_;
  for (int i = 1; i <= EntriesInUse(); ++i) {
    if (HoldsBlock(entries_[i], section, block)) {
      lastFound_ = i;
      return i;
    }
  }
  int chosen = EntriesInUse() > 0 ? LeastRecentlyUsed() : 0;
  bool fresh = false;
  if (!GiveEntryABuffer(host, chosen, fresh)) return 0;
  CacheEntry& entry = entries_[chosen];
  const uint32_t got = LoadBlock(host.File(), entry, block);
  if (fresh) ClearPastRead(entry.buffer, got);
  entry.blockNumber = static_cast<int16_t>(block);
  entry.sectionNumber = section;
  Stamp(entry);
  // No entry held the block, and this one alone has changed: it is the
  // first that holds it now.
  lastFound_ = chosen;
  return chosen;
}

void SectionCache::ReadAt(CacheHost& host, int32_t& position, uint8_t* destination, int16_t length) {
  if (length <= 0) return;
  int done = 0;
  // One block at a time: a read that crosses a block end takes the rest from
  // the next block, and a read that ends exactly at a block end loads nothing
  // more.
  while (done < length) {
    const int64_t at = static_cast<int64_t>(position) + done;
    const int32_t atPos = static_cast<int32_t>(at);
    const int offset = at >= 0 ? static_cast<int>(at % kBlockSize) : 0;
    // Below position 0 there is no block: zeros up to position 0.
    const int64_t room = at >= 0 ? kBlockSize - offset : -at;
    const int part = static_cast<int>(std::min<int64_t>(length - done, room));
    const int entryNumber = (at >= 0 && at <= INT32_MAX) ? FindBlock(host, atPos) : 0;
    if (entryNumber == 0) {
      std::memset(destination + done, 0, static_cast<size_t>(part));
    } else {
      CacheEntry& entry = entries_[entryNumber];
      std::memcpy(destination + done, entry.buffer + offset, static_cast<size_t>(part));
      Stamp(entry);
    }
    done += part;
  }
  // Positions are 32-bit; one that runs past the top wraps as the machine's would.
  position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(length));
}

const uint8_t* SectionCache::ViewAt(CacheHost& host, int32_t& position, uint8_t* scratch, int16_t length) {
  // Within one block the bytes are shown where they lie: the same block is
  // found and stamped once, as ReadAt would, only nothing is copied.
  const int offset = position >= 0 ? static_cast<int>(position % kBlockSize) : 0;
  if (length > 0 && position >= 0 && offset + length <= kBlockSize) {
    const int entryNumber = FindBlock(host, position);
    if (entryNumber != 0) {
      CacheEntry& entry = entries_[entryNumber];
      Stamp(entry);
      position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(length));
      return entry.buffer + offset;
    }
  }
  ReadAt(host, position, scratch, length);
  return scratch;
}

bool SectionCache::Preload(CacheHost& host) {
  lastFound_ = 0;  // the entries it lays out are new
  pc::RecordFile& file = host.File();
  file.Seek(0);
  uint32_t got = 1;
  PreloadEnd end;
  if (count_ < 0 || count_ > kEntries) count_ = static_cast<int16_t>(EntriesInUse());
  while (!end.Reached(file, got) && count_ < kEntries && host.Heap().MaxAvail() >= kPreloadHeapBytes && got > 0) {
    ++count_;
    CacheEntry& entry = entries_[count_];
    entry.blockNumber = static_cast<int16_t>(std::min(file.FilePos() / kBlockSize, kMaxBlock));
    const bool fresh = entry.buffer == nullptr;
    if (fresh) {
      if (host.Heap().MaxAvail() < static_cast<uint32_t>(kBlockSize)) {
        host.ShortageOnPreload();
        for (int i = 1; i < count_; ++i) host.Heap().FreeMemPtr(entries_[i].buffer, kBlockSize);
        ClearEntries();
        return false;
      }
      entry.buffer = TakeBlockBuffer(host.Heap());
    }
    entry.lastUse = 0;
    entry.sectionNumber = host.RunningSection();
    got = 0;
    if (entry.buffer != nullptr) file.BlockRead(entry.buffer, kBlockSize, got);
    if (entry.buffer != nullptr && fresh) ClearPastRead(entry.buffer, got);
  }
  return true;
}

bool SectionCache::Holds(const std::string& sectionNumber) const {
  for (int i = 1; i <= EntriesInUse(); ++i)
    if (entries_[i].sectionNumber == sectionNumber && entries_[i].buffer != nullptr) return true;
  return false;
}

void SectionCache::Empty() { ClearEntries(); }

void SectionCache::GiveBack(pc::Memory& heap) {
  for (int i = 1; i <= kEntries; ++i) {
    CacheEntry& entry = entries_[i];
    if (entry.buffer == nullptr) continue;
    heap.FreeMemPtr(entry.buffer, kBlockSize);
    // Forgotten at once, so that a second giving back cannot free it twice.
    entry.buffer = nullptr;
  }
  lastFound_ = 0;
}

}  // namespace runfile
