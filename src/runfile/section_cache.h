// The section cache: up to 40 blocks of 16,384 bytes of the section files of
// one pass, on the emulated heap, keyed by (section number, block number).
// Every byte the frame reader takes comes from here; the disk is read in
// whole blocks.
//
// The cache knows nothing of the player: the open section file, the running
// section's number and what to do when the heap has no room for a block
// are handed to each call through a CacheHost.
#pragma once
#include <cstdint>
#include <string>

#include "pc/dos_files.h"
#include "pc/memory.h"

namespace runfile {

struct CacheEntry {
  std::string sectionNumber;  // "" when cleared
  uint8_t* buffer = nullptr;  // 16,384 bytes on the heap, or none
  int16_t blockNumber = 0;
  int32_t lastUse = 0;
};

// What the cache needs from the run it serves.
class CacheHost {
 public:
  virtual ~CacheHost() = default;
  // The section file being read (open).
  virtual pc::RecordFile& File() = 0;
  // The heap the block buffers are taken from.
  virtual pc::Memory& Heap() = 0;
  // The two-character number of the section being read.
  virtual const std::string& RunningSection() = 0;
  // A read found no buffer to load a block into and the heap gave none: the
  // read goes on with zeros; the run should stop.
  virtual void ShortageOnRead() = 0;
  // A preload found the heap too short for the next block; the blocks taken
  // so far are given back after this.
  virtual void ShortageOnPreload() = 0;
};

class SectionCache {
 public:
  static constexpr int kEntries = 40;

  // The entry number 1..40 holding the block of position of the running
  // section, loading it (into the least recently used entry) when none
  // does; 0 for a position no block holds, or when no buffer could be had.
  int FindBlock(CacheHost& host, int32_t position);
  // length bytes from position on, across blocks; position moves on by
  // length. Bytes no block holds read as 0.
  void ReadAt(CacheHost& host, int32_t& position, uint8_t* destination, int16_t length);
  // ReadAt without the copy where the bytes lie in one block: a pointer into
  // the block (valid until the next read), else the bytes copied to scratch.
  // The cache sees exactly what ReadAt of the same bytes does.
  const uint8_t* ViewAt(CacheHost& host, int32_t& position, uint8_t* scratch, int16_t length);
  // Reads the running section file from its start into entries while the
  // heap keeps 50,000 bytes free; false (everything given back, the table
  // cleared) when the heap cannot give a block it should.
  bool Preload(CacheHost& host);
  // Whether a block of section sectionNumber is held.
  bool Holds(const std::string& sectionNumber) const;
  void Empty();                     // count := 0, all entries cleared (buffers forgotten)
  void GiveBack(pc::Memory& heap);  // buffers back to the heap they came from

  // Entry 1..40 as it stands, and the number of entries in use.
  const CacheEntry& Entry(int entryNumber) const { return entries_[entryNumber]; }
  int16_t Count() const { return count_; }
  // A table laid out by hand (for tests): entries 1..size as given, count
  // size, the rest as they were.
  void Lay(const CacheEntry* table, int size);

  int32_t clock = 1;  // stamps lastUse; never reset, wraps

 private:
  int EntriesInUse() const;
  void Stamp(CacheEntry& entry);
  int LeastRecentlyUsed() const;
  bool GiveEntryABuffer(CacheHost& host, int& entryNumber, bool& fresh);
  void ClearEntries();

  CacheEntry entries_[kEntries + 1];  // entries 1..40; [0] unused
  int16_t count_ = 0;                 // entries in use
  // The entry the last look found (or loaded) its block in, 0 for none: the
  // first entry that holds that block, as long as no entry has changed
  // since (every change of the table here forgets it). Most reads follow
  // the one before in the same block, and find it without a search.
  int lastFound_ = 0;
};

}  // namespace runfile
