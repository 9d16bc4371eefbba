// The section cache: up to 40 blocks of 16,384 bytes of the section files of
// one pass, on the heap, keyed by (section number, block number). Every byte
// the frame reader takes comes from here; the disk is read in whole blocks.
#include "runfile/section_cache.h"

#include <algorithm>
#include <cstring>

#include "pc/memory.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "state/context.h"

namespace {

constexpr int kEntries = 40;
constexpr uint32_t kPreloadHeapBytes = 50000;  // free heap a preload leaves alone
constexpr int32_t kMaxBlock = 32767;           // blockNumber is 16-bit

const std::string& RunningSectionNumber(const Context& cx) {
  static const std::string kNone;
  return cx.run != nullptr ? cx.run->SectionNumber : kNone;
}

// Section numbers are two characters: compared in place, as this runs for
// every read.
bool SameSection(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Entries in use, never more than the table holds.
int EntriesInUse(const RunState& s) { return std::clamp<int>(s.SectionCount, 0, kEntries); }

void Stamp(RunState& s, SectionCacheEntry& entry) {
  entry.lastUse = s.SectionClock;
  // The clock is never reset; past its top it wraps as 32-bit arithmetic does.
  s.SectionClock = static_cast<int32_t>(static_cast<uint32_t>(s.SectionClock) + 1u);
}

uint8_t* TakeBlockBuffer(pc::Machine& machine) { return machine.memory.GetMemPtr(runfile::kBlockSize); }

// A fresh buffer reads as zeros past what its first read brought, so that
// bytes past a file's end read the same on every run. Only that tail is
// cleared: the rest is about to be read over.
void ClearPastRead(uint8_t* buffer, uint32_t got) {
  if (got < static_cast<uint32_t>(runfile::kBlockSize)) std::memset(buffer + got, 0, runfile::kBlockSize - got);
}

void ClearEntries(RunState& s) {
  for (int i = 1; i <= kEntries; ++i) s.SectionCache[i] = SectionCacheEntry{};
  s.SectionCount = 0;
}

// Reads the block of RunFile and what comes; a short read (the end of the
// file) leaves the rest of the buffer as it was. Errors are not reported.
// One call, where a seek and a read would be two: nothing reads RunFile
// from where a block load leaves it (every sequential read seeks first).
uint32_t LoadBlock(RunState& s, SectionCacheEntry& entry, int32_t block) {
  uint32_t got = 0;
  s.RunFile.BlockReadAt(block * runfile::kBlockSize, entry.buffer, runfile::kBlockSize, got);
  return got;
}

// The entry to reuse: the smallest lastUse, the lowest number on ties. A
// preloaded block never read since has lastUse 0, so it goes first.
int LeastRecentlyUsed(const RunState& s) {
  int chosen = 1;
  for (int i = 2; i <= EntriesInUse(s); ++i)
    if (s.SectionCache[i].lastUse < s.SectionCache[chosen].lastUse) chosen = i;
  return chosen;
}

// The cache has nowhere to put a block (no entry in use, or an entry without
// a buffer). Rather than write through a missing buffer, take one; when the
// heap cannot give it, tell the viewer once and stop the presentation.
bool GiveEntryABuffer(Context& cx, int& entryNumber, bool& fresh) {
  RunState& s = cx.s;
  fresh = false;
  if (EntriesInUse(s) == 0) entryNumber = 1;
  SectionCacheEntry& entry = s.SectionCache[entryNumber];
  if (entry.buffer != nullptr) return true;
  fresh = true;
  if (cx.machine.memory.MaxAvail() >= static_cast<uint32_t>(runfile::kBlockSize))
    entry.buffer = TakeBlockBuffer(cx.machine);
  if (entry.buffer == nullptr) {
    if (!s.StopRequested) ShowShortageBox(cx, 'H');
    s.StopRequested = true;
    return false;
  }
  if (EntriesInUse(s) == 0) s.SectionCount = 1;
  return true;
}

}  // namespace

int FindBlock(Context& cx, int32_t position) {
  RunState& s = cx.s;
  // Positions below 0 or past the last block a 16-bit number can name hold
  // no block of any file.
  if (position < 0) return 0;
  const int32_t block = position / runfile::kBlockSize;
  if (block > kMaxBlock) return 0;
  const std::string& section = RunningSectionNumber(cx);
  for (int i = 1; i <= EntriesInUse(s); ++i) {
    const SectionCacheEntry& entry = s.SectionCache[i];
    if (entry.blockNumber == block && SameSection(entry.sectionNumber, section) && entry.buffer != nullptr) return i;
  }
  int chosen = EntriesInUse(s) > 0 ? LeastRecentlyUsed(s) : 0;
  bool fresh = false;
  if (!GiveEntryABuffer(cx, chosen, fresh)) return 0;
  SectionCacheEntry& entry = s.SectionCache[chosen];
  const uint32_t got = LoadBlock(s, entry, block);
  if (fresh) ClearPastRead(entry.buffer, got);
  entry.blockNumber = static_cast<int16_t>(block);
  entry.sectionNumber = section;
  Stamp(s, entry);
  return chosen;
}

void ReadAt(Context& cx, int32_t& position, uint8_t* destination, int16_t count) {
  if (count <= 0) return;
  int done = 0;
  // One block at a time: a read that crosses a block end takes the rest from
  // the next block, and a read that ends exactly at a block end loads nothing
  // more.
  while (done < count) {
    const int64_t at = static_cast<int64_t>(position) + done;
    const int32_t atPos = static_cast<int32_t>(at);
    const int offset = at >= 0 ? static_cast<int>(at % runfile::kBlockSize) : 0;
    // Below position 0 there is no block: zeros up to position 0.
    const int64_t room = at >= 0 ? runfile::kBlockSize - offset : -at;
    const int part = static_cast<int>(std::min<int64_t>(count - done, room));
    const int entryNumber = (at >= 0 && at <= INT32_MAX) ? FindBlock(cx, atPos) : 0;
    if (entryNumber == 0) {
      std::memset(destination + done, 0, static_cast<size_t>(part));
    } else {
      SectionCacheEntry& entry = cx.s.SectionCache[entryNumber];
      std::memcpy(destination + done, entry.buffer + offset, static_cast<size_t>(part));
      Stamp(cx.s, entry);
    }
    done += part;
  }
  // Positions are 32-bit; one that runs past the top wraps as the machine's would.
  position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(count));
}

const uint8_t* ViewAt(Context& cx, int32_t& position, uint8_t* scratch, int16_t count) {
  // Within one block the bytes are shown where they lie: the same block is
  // found and stamped once, as ReadAt would, only nothing is copied.
  const int offset = position >= 0 ? static_cast<int>(position % runfile::kBlockSize) : 0;
  if (count > 0 && position >= 0 && offset + count <= runfile::kBlockSize) {
    const int entryNumber = FindBlock(cx, position);
    if (entryNumber != 0) {
      SectionCacheEntry& entry = cx.s.SectionCache[entryNumber];
      Stamp(cx.s, entry);
      position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(count));
      return entry.buffer + offset;
    }
  }
  ReadAt(cx, position, scratch, count);
  return scratch;
}

void PreloadSection(Context& cx, bool& ok) {
  RunState& s = cx.s;
  ok = true;
  s.RunFile.Seek(0);
  uint32_t got = 1;
  if (s.SectionCount < 0 || s.SectionCount > kEntries) s.SectionCount = static_cast<int16_t>(EntriesInUse(s));
  while (!s.RunFile.Eof() && s.SectionCount < kEntries && cx.machine.memory.MaxAvail() >= kPreloadHeapBytes &&
         got > 0) {
    ++s.SectionCount;
    SectionCacheEntry& entry = s.SectionCache[s.SectionCount];
    entry.blockNumber = static_cast<int16_t>(std::min(s.RunFile.FilePos() / runfile::kBlockSize, kMaxBlock));
    const bool fresh = entry.buffer == nullptr;
    if (fresh) {
      if (cx.machine.memory.MaxAvail() < static_cast<uint32_t>(runfile::kBlockSize)) {
        ShowShortageBox(cx, 'H');
        for (int i = 1; i < s.SectionCount; ++i)
          cx.machine.memory.FreeMemPtr(s.SectionCache[i].buffer, runfile::kBlockSize);
        ClearEntries(s);
        ok = false;
        return;
      }
      entry.buffer = TakeBlockBuffer(cx.machine);
    }
    entry.lastUse = 0;
    entry.sectionNumber = RunningSectionNumber(cx);
    got = 0;
    if (entry.buffer != nullptr) s.RunFile.BlockRead(entry.buffer, runfile::kBlockSize, got);
    if (entry.buffer != nullptr && fresh) ClearPastRead(entry.buffer, got);
  }
}

void EmptySectionCache(RunState& s) { ClearEntries(s); }

void GiveBackSectionCache(Context& cx) {
  RunState& s = cx.s;
  for (int i = 1; i <= kEntries; ++i) {
    SectionCacheEntry& entry = s.SectionCache[i];
    if (entry.buffer == nullptr) continue;
    cx.machine.memory.FreeMemPtr(entry.buffer, runfile::kBlockSize);
    // Forgotten at once, so that a second giving back cannot free it twice.
    entry.buffer = nullptr;
  }
}
