// The section cache on the emulated heap and DOS files: preloads, reads
// across blocks, least-recently-used replacement, shortage of heap.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "runfile_fixture.h"

namespace rftest {
namespace {

constexpr int32_t kBlock = runfile::kBlockSize;

class SectionCacheTest : public RunfileTest {
 protected:
  // Overwrites bytes of a file on disk in place (the open st.RunFile sees the
  // change), to tell bytes served from memory from bytes read again.
  void Scribble(const std::string& dosName, int32_t position, int32_t count, uint8_t value) {
    std::fstream f(dir_ + "/" + dosName, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f.good());
    f.seekp(position);
    const fw::Bytes bytes(static_cast<size_t>(count), value);
    f.write(reinterpret_cast<const char*>(bytes.data()), count);
  }
  bool Preload() {
    bool ok = false;
    PreloadSection(cx, ok);
    return ok;
  }
  std::vector<int> Blocks() const {
    std::vector<int> out;
    for (int i = 1; i <= st.SectionCache.Count(); ++i) out.push_back(st.SectionCache.Entry(i).blockNumber);
    return out;
  }
  static fw::Bytes Slice(const fw::Bytes& bytes, int32_t at, int32_t count) {
    return fw::Bytes(bytes.begin() + at, bytes.begin() + at + count);
  }
};

// Heap sizes that leave room for exactly 1, 2 or 3 preloaded blocks under
// the 50,000-byte test (80 KB: 81,912 free, then 65,528, then 49,144).
constexpr uint32_t kHeapForOneBlockKb = 64;
constexpr uint32_t kHeapForTwoBlocksKb = 80;
constexpr uint32_t kHeapForThreeBlocksKb = 96;

TEST_F(SectionCacheTest, PreloadTakesEveryBlockOfASmallFile) {
  const fw::Bytes file = Patterned(40000);
  Open("DEMO.!00", file);
  const uint32_t freeBefore = Machine().memory.MaxAvail();
  ASSERT_TRUE(Preload());
  ASSERT_EQ(st.SectionCache.Count(), 3);
  EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 2}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(st.SectionCache.Entry(i).sectionNumber, "00");
    EXPECT_EQ(st.SectionCache.Entry(i).lastUse, 0);
    ASSERT_NE(st.SectionCache.Entry(i).buffer, nullptr);
  }
  // The last block holds the 7,232 bytes left of the file.
  EXPECT_EQ(fw::Bytes(st.SectionCache.Entry(3).buffer, st.SectionCache.Entry(3).buffer + 7232),
            Slice(file, 2 * kBlock, 7232));
  EXPECT_EQ(Machine().memory.MaxAvail(), freeBefore - 3 * kBlock);
  EXPECT_EQ(host_.boxes, "");

  // Served from memory: the disk can change under the cache.
  Scribble("DEMO.!00", 0, 40000, 0xAA);
  EXPECT_EQ(Read(16000, 1000), Slice(file, 16000, 1000));
  EXPECT_EQ(st.SectionCache.Count(), 3);
}

TEST_F(SectionCacheTest, PreloadStopsWhenTheFileEndsOnABlockEnd) {
  Open("DEMO.!00", Patterned(2 * kBlock));
  ASSERT_TRUE(Preload());
  EXPECT_EQ(Blocks(), (std::vector<int>{0, 1}));
}

// The preload's host, changing the file on disk (through the open file's
// own name, so the open file sees it) just before the read of one block:
// the preload has made its end test for that block by then.
class ReshapingHost final : public runfile::CacheHost {
 public:
  using Reshape = std::function<void()>;
  ReshapingHost(pc::RecordFile& file, pc::Memory& heap, int beforeRead, Reshape reshape)
      : file_(file), heap_(heap), beforeRead_(beforeRead), reshape_(std::move(reshape)) {}
  pc::RecordFile& File() override { return file_; }
  pc::Memory& Heap() override { return heap_; }
  // Asked once for every block, just before it is read.
  const std::string& RunningSection() override {
    if (++blocks_ == beforeRead_) reshape_();
    return section_;
  }
  void ShortageOnRead() override {}
  void ShortageOnPreload() override {}

 private:
  pc::RecordFile& file_;
  pc::Memory& heap_;
  const int beforeRead_;
  const Reshape reshape_;
  int blocks_ = 0;
  const std::string section_ = "00";
};

// Where the file ends, and where it ends after changing under the preload:
// every block up to its last byte comes in, the last one as far as it goes
// with zeros after, and nothing past it.
TEST_F(SectionCacheTest, PreloadReadsToWhereverTheFileEndsWhenItGetsThere) {
  const struct {
    const char* what;
    int32_t size;
    int beforeRead;  // the block whose read the change comes before (1 = the first); 0: none
    int32_t newSize;
  } cases[] = {
      {"one byte", 1, 0, 1},
      {"a byte short of a block", kBlock - 1, 0, kBlock - 1},
      {"one block", kBlock, 0, kBlock},
      {"a byte past a block", kBlock + 1, 0, kBlock + 1},
      {"a byte short of three blocks", 3 * kBlock - 1, 0, 3 * kBlock - 1},
      {"grown before the short last block is read", kBlock + kBlock / 2, 2, 3 * kBlock + 9},
      {"grown before the last whole block is read", 2 * kBlock, 2, 2 * kBlock + 700},
      {"grown before its first block is read", 100, 1, kBlock + 5},
      {"cut inside a block before it is read", 3 * kBlock, 2, kBlock + kBlock / 2},
      {"cut inside the first block", 2 * kBlock, 1, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Boot(480);
    Open("DEMO.!00", Patterned(c.size));
    const std::string path = dir_ + "/DEMO.!00";
    ReshapingHost host(st.RunFile, Machine().memory, c.beforeRead, [&] {
      std::filesystem::resize_file(path, static_cast<uintmax_t>(c.newSize));
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      const fw::Bytes bytes = Patterned(c.newSize);
      f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    ASSERT_TRUE(st.SectionCache.Preload(host));
    const fw::Bytes file = Patterned(c.newSize);
    const int blocks = (c.newSize + kBlock - 1) / kBlock;
    ASSERT_EQ(st.SectionCache.Count(), blocks);
    for (int b = 0; b < blocks; ++b) {
      const runfile::CacheEntry& entry = st.SectionCache.Entry(b + 1);
      EXPECT_EQ(entry.blockNumber, b);
      ASSERT_NE(entry.buffer, nullptr);
      fw::Bytes expected(static_cast<size_t>(kBlock), 0);
      const int32_t held = std::min(kBlock, c.newSize - b * kBlock);
      std::copy(file.begin() + b * kBlock, file.begin() + b * kBlock + held, expected.begin());
      EXPECT_EQ(fw::Bytes(entry.buffer, entry.buffer + kBlock), expected) << "block " << b;
    }
    GiveBackSectionCache(cx);
    EmptySectionCache(st);
  }
}

TEST_F(SectionCacheTest, EmptyFilePreloadsNothingAndAReadTakesABuffer) {
  Open("DEMO.!00", {});
  ASSERT_TRUE(Preload());
  EXPECT_EQ(st.SectionCache.Count(), 0);
  // Nothing in the table: a read takes a buffer of its own rather than
  // writing through a missing one. Nothing of the file comes.
  EXPECT_EQ(Read(0, 55), fw::Bytes(55, 0));
  EXPECT_EQ(st.SectionCache.Count(), 1);
  EXPECT_EQ(host_.boxes, "");
}

TEST_F(SectionCacheTest, PreloadLeavesTheHeapAbove33616Bytes) {
  Boot(200);  // 204,792 bytes: ten blocks until under 50,000
  const fw::Bytes file = Patterned(20 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  EXPECT_EQ(st.SectionCache.Count(), 10);
  EXPECT_GE(Machine().memory.MaxAvail(), 33616u);
  EXPECT_LT(Machine().memory.MaxAvail(), 50000u);
  // Blocks past the preload come in through FindBlock as they are read,
  // into the entries the preload made.
  EXPECT_EQ(Read(15 * kBlock + 100, 300), Slice(file, 15 * kBlock + 100, 300));
  EXPECT_EQ(st.SectionCache.Count(), 10);
  EXPECT_EQ(st.SectionCache.Entry(1).blockNumber, 15);
}

TEST_F(SectionCacheTest, PreloadFindsTooLittleHeapAndLoadsNothing) {
  Boot(40);  // 40,952 bytes free: below the preload's 50,000 from the start
  const fw::Bytes file = Patterned(3 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  EXPECT_EQ(st.SectionCache.Count(), 0);
  // A read still gets its bytes, through one buffer taken for it.
  EXPECT_EQ(Read(kBlock + 7, 70), Slice(file, kBlock + 7, 70));
  EXPECT_EQ(Read(2 * kBlock, 16), Slice(file, 2 * kBlock, 16));
  EXPECT_EQ(st.SectionCache.Count(), 1);
  EXPECT_EQ(host_.boxes, "");
}

TEST_F(SectionCacheTest, PreloadEndsAtFortyEntries) {
  // Entries 1..36 already hold blocks of another section (their buffer is
  // not on the emulated heap, so giving back leaves it alone).
  static uint8_t otherBlock[runfile::kBlockSize];
  std::vector<SectionCacheEntry> other;
  for (int i = 1; i <= 36; ++i) other.push_back(SectionCacheEntry{"07", otherBlock, static_cast<int16_t>(i), 5});
  st.SectionCache.Lay(other.data(), 36);
  Open("DEMO.!00", Patterned(10 * kBlock));
  const uint32_t freeBefore = Machine().memory.MaxAvail();
  ASSERT_TRUE(Preload());
  EXPECT_EQ(st.SectionCache.Count(), 40);
  for (int i = 37; i <= 40; ++i) {
    EXPECT_EQ(st.SectionCache.Entry(i).sectionNumber, "00");
    EXPECT_EQ(st.SectionCache.Entry(i).blockNumber, i - 37);
  }
  EXPECT_EQ(Machine().memory.MaxAvail(), freeBefore - 4 * kBlock);
}

TEST_F(SectionCacheTest, AReadThatSpansTwoBlocksTakesFromBoth) {
  const fw::Bytes file = Patterned(3 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  const int32_t clock = st.SectionCache.clock;
  int32_t pos = kBlock - 20;
  fw::Bytes record(55);
  ReadAt(cx, pos, record.data(), 55);
  EXPECT_EQ(record, Slice(file, kBlock - 20, 55));
  EXPECT_EQ(pos, kBlock + 35);
  // 20 bytes from the first block, 35 from the next: both stamped in turn.
  EXPECT_EQ(st.SectionCache.Entry(1).lastUse, clock);
  EXPECT_EQ(st.SectionCache.Entry(2).lastUse, clock + 1);
  EXPECT_EQ(st.SectionCache.Entry(3).lastUse, 0);
  EXPECT_EQ(st.SectionCache.clock, clock + 2);
}

TEST_F(SectionCacheTest, ASpanWorksWithASingleEntry) {
  Boot(kHeapForOneBlockKb);
  const fw::Bytes file = Patterned(3 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  ASSERT_EQ(st.SectionCache.Count(), 1);
  EXPECT_EQ(Read(2 * kBlock - 3, 10), Slice(file, 2 * kBlock - 3, 10));
  EXPECT_EQ(st.SectionCache.Entry(1).blockNumber, 2);
}

TEST_F(SectionCacheTest, AReadEndingAtABlockEndLoadsNothingMore) {
  Boot(kHeapForOneBlockKb);
  const fw::Bytes file = Patterned(2 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  ASSERT_EQ(Blocks(), (std::vector<int>{0}));
  const int32_t clock = st.SectionCache.clock;
  int32_t pos = kBlock - 55;
  fw::Bytes record(55);
  ReadAt(cx, pos, record.data(), 55);
  EXPECT_EQ(record, Slice(file, kBlock - 55, 55));
  EXPECT_EQ(pos, kBlock);
  EXPECT_EQ(Blocks(), (std::vector<int>{0}));  // block 1 did not replace it
  EXPECT_EQ(st.SectionCache.clock, clock + 1);
}

TEST_F(SectionCacheTest, AMissCostsTwoStampsAHitOne) {
  Boot(kHeapForOneBlockKb);
  Open("DEMO.!00", Patterned(2 * kBlock));
  ASSERT_TRUE(Preload());
  int32_t clock = st.SectionCache.clock;
  Read(10, 4);  // hit
  EXPECT_EQ(st.SectionCache.clock, clock + 1);
  EXPECT_EQ(st.SectionCache.Entry(1).lastUse, clock);
  clock = st.SectionCache.clock;
  Read(kBlock + 10, 4);  // miss: loading stamps, and so does the read
  EXPECT_EQ(st.SectionCache.clock, clock + 2);
  EXPECT_EQ(st.SectionCache.Entry(1).lastUse, clock + 1);
}

// The clock is signed 32-bit and never reset: a player left repeating a
// presentation for long enough carries it past the top, where it wraps to
// the most negative value as the machine's arithmetic does.
TEST_F(SectionCacheTest, TheClockWrapsPastItsTop) {
  Boot(kHeapForTwoBlocksKb);
  const fw::Bytes file = Patterned(3 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  st.SectionCache.clock = INT32_MAX;
  EXPECT_EQ(Read(5, 4), Slice(file, 5, 4));  // a hit: one stamp
  EXPECT_EQ(st.SectionCache.Entry(1).lastUse, INT32_MAX);
  EXPECT_EQ(st.SectionCache.clock, INT32_MIN);
  // A miss stamps twice, from the wrapped clock on; the entry whose stamp
  // is now the smallest, signed, is the one replaced.
  EXPECT_EQ(Read(2 * kBlock + 1, 4), Slice(file, 2 * kBlock + 1, 4));
  EXPECT_EQ(Blocks(), (std::vector<int>{0, 2}));
  EXPECT_EQ(st.SectionCache.Entry(2).lastUse, INT32_MIN + 1);
  EXPECT_EQ(st.SectionCache.clock, INT32_MIN + 2);
}

TEST_F(SectionCacheTest, NeverReadPreloadsGoFirstLowestNumberOnTies) {
  Boot(kHeapForThreeBlocksKb);
  const fw::Bytes file = Patterned(6 * kBlock);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  ASSERT_EQ(Blocks(), (std::vector<int>{0, 1, 2}));
  Read(kBlock + 1, 1);  // entry 2 has served a read
  struct Step {
    int32_t block;
    std::vector<int> blocksAfter;
  };
  const Step steps[] = {
      {4, {4, 1, 2}},  // entries 1 and 3 never read: the lower goes
      {5, {4, 1, 5}},  // entry 3 still never read, before entry 2
      {0, {4, 0, 5}},  // now entry 2's read is the oldest
      {4, {4, 0, 5}},  // cached: nothing replaced
      {1, {4, 0, 1}},  // entry 1 was just read: entry 3's last read is the oldest
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Read(s.block * kBlock + 9, 5), Slice(file, s.block * kBlock + 9, 5)) << "block " << s.block;
    EXPECT_EQ(Blocks(), s.blocksAfter) << "after block " << s.block;
  }
}

TEST_F(SectionCacheTest, AFullTableReplacesWhateverSectionWasLeastUsed) {
  Boot(kHeapForTwoBlocksKb);
  const fw::Bytes first = Patterned(3 * kBlock, 1);
  const fw::Bytes second = Patterned(3 * kBlock, 2);
  Write("DEMO.!01", second);
  Open("DEMO.!00", first);
  ASSERT_TRUE(Preload());
  Read(0, 1);
  Read(kBlock, 1);
  OpenExisting("DEMO.!01");
  ASSERT_TRUE(Preload());
  ASSERT_EQ(st.SectionCache.Count(), 2);  // the heap is spent: nothing more preloaded
  // Block 0 of section 01 is not block 0 of section 00.
  EXPECT_EQ(Read(100, 8), Slice(second, 100, 8));
  EXPECT_EQ(st.SectionCache.Entry(1).sectionNumber, "01");
  EXPECT_EQ(st.SectionCache.Entry(1).blockNumber, 0);
  EXPECT_EQ(st.SectionCache.Entry(2).sectionNumber, "00");
}

TEST_F(SectionCacheTest, ReturningToACachedFileFindsItsBlocks) {
  const fw::Bytes first = Patterned(2 * kBlock, 1);
  const fw::Bytes second = Patterned(kBlock + 10, 2);
  Write("DEMO.!01", second);
  Open("DEMO.!00", first);
  ASSERT_TRUE(Preload());
  OpenExisting("DEMO.!01");
  ASSERT_TRUE(Preload());
  EXPECT_EQ(Read(kBlock, 10), Slice(second, kBlock, 10));
  ASSERT_EQ(st.SectionCache.Count(), 4);
  OpenExisting("DEMO.!00");
  Scribble("DEMO.!00", 0, 2 * kBlock, 0x55);  // the disk no longer has it
  EXPECT_EQ(Read(kBlock - 5, 10), Slice(first, kBlock - 5, 10));
  EXPECT_EQ(st.SectionCache.Count(), 4);
  EXPECT_EQ(Blocks(), (std::vector<int>{0, 1, 0, 1}));
}

// The entry a look returns is the first that holds the block of the running
// section, however the table came to be: laid out by hand, with a block held
// twice, or changed by reads, preloads, emptying and a change of section
// between looks.
TEST_F(SectionCacheTest, ALookFindsTheFirstEntryHoldingTheBlock) {
  // Not on the emulated heap: giving back leaves them alone.
  static uint8_t held[3][runfile::kBlockSize];
  Open("DEMO.!00", Patterned(6 * kBlock));
  const runfile::CacheEntry once[] = {{"00", held[0], 1, 0}, {"01", held[1], 3, 0}, {"00", held[2], 3, 0}};
  st.SectionCache.Lay(once, 3);
  EXPECT_EQ(FindBlock(cx, 3 * kBlock + 5), 3);
  const runfile::CacheEntry twice[] = {{"00", held[0], 1, 0}, {"00", held[1], 3, 0}, {"00", held[2], 3, 0}};
  st.SectionCache.Lay(twice, 3);
  EXPECT_EQ(FindBlock(cx, 3 * kBlock + 5), 2);
  EmptySectionCache(st);

  Boot(kHeapForTwoBlocksKb);
  const fw::Bytes files[2] = {Patterned(5 * kBlock, 1), Patterned(3 * kBlock, 2)};
  Write("DEMO.!01", files[1]);
  Open("DEMO.!00", files[0]);
  ASSERT_TRUE(Preload());
  const auto firstHolding = [&](int32_t block) {
    for (int i = 1; i <= st.SectionCache.Count(); ++i) {
      const runfile::CacheEntry& e = st.SectionCache.Entry(i);
      if (e.sectionNumber == run_.SectionNumber && e.blockNumber == block && e.buffer != nullptr) return i;
    }
    return 0;
  };
  struct Step {
    int section;   // the section file read (opened afresh when it changes)
    bool preload;  // the section preloaded after it is opened
    int32_t position;
  };
  const Step steps[] = {
      {0, false, 10},
      {0, false, kBlock + 10},
      {0, false, 4 * kBlock + 1},
      {0, false, 4 * kBlock},
      {1, true, kBlock + 20},
      {0, false, kBlock + 30},
      {1, false, kBlock + 40},
      {1, false, 2 * kBlock + 50},
      {0, false, 2 * kBlock + 60},
      {0, false, 10},
      {1, true, 70},
      {1, false, kBlock - 4},
  };
  int open = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("section " + std::to_string(s.section) + " position " + std::to_string(s.position));
    if (s.section != open) {
      OpenExisting(s.section == 0 ? "DEMO.!00" : "DEMO.!01");
      open = s.section;
      if (s.preload) {
        ASSERT_TRUE(Preload());
      }
    }
    EXPECT_EQ(Read(s.position, 4), Slice(files[s.section], s.position, 4));
    const int entry = FindBlock(cx, s.position);
    EXPECT_EQ(entry, firstHolding(s.position / kBlock));
    ASSERT_NE(entry, 0);
    EXPECT_EQ(fw::Bytes(st.SectionCache.Entry(entry).buffer + s.position % kBlock,
                        st.SectionCache.Entry(entry).buffer + s.position % kBlock + 4),
              Slice(files[s.section], s.position, 4));
  }
  GiveBackSectionCache(cx);
  EXPECT_EQ(Read(10, 4), Slice(files[open], 10, 4));
}

TEST_F(SectionCacheTest, BytesPastTheEndAreWhatTheBufferHeld) {
  Boot(kHeapForOneBlockKb);
  const fw::Bytes file = Patterned(kBlock + 100);
  Open("DEMO.!00", file);
  ASSERT_TRUE(Preload());
  // Block 1 holds 100 bytes of the file; the rest of the buffer still has
  // block 0's bytes.
  fw::Bytes expected(file.begin() + kBlock + 90, file.end());
  expected.insert(expected.end(), file.begin() + 100, file.begin() + 110);
  EXPECT_EQ(Read(kBlock + 90, 20), expected);
}

TEST_F(SectionCacheTest, NoHeapForABufferShowsTheShortageBoxOnce) {
  Boot(16);  // 16,376 bytes: not one block
  Open("DEMO.!00", Patterned(kBlock));
  ASSERT_TRUE(Preload());
  ASSERT_EQ(st.SectionCache.Count(), 0);
  EXPECT_EQ(Read(0, 55), fw::Bytes(55, 0));
  EXPECT_EQ(host_.boxes, "H");
  EXPECT_TRUE(run_.readShortage);  // the frame's read ends the run
  EXPECT_EQ(Read(55, 100), fw::Bytes(100, 0));
  EXPECT_EQ(host_.boxes, "H");
  EXPECT_EQ(st.SectionCache.Count(), 0);
}

TEST_F(SectionCacheTest, PositionsBelowZeroReadZerosAndTouchNothing) {
  Open("DEMO.!00", Patterned(kBlock));
  ASSERT_TRUE(Preload());
  const int32_t clock = st.SectionCache.clock;
  fw::Bytes expected(10, 0);
  const fw::Bytes file = Patterned(kBlock);
  std::copy(file.begin(), file.begin() + 4, expected.begin() + 6);
  int32_t pos = -6;
  fw::Bytes out(10);
  ReadAt(cx, pos, out.data(), 10);
  EXPECT_EQ(out, expected);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(st.SectionCache.clock, clock + 1);  // only the block-0 part was served
  EXPECT_EQ(FindBlock(cx, -1), 0);
}

TEST_F(SectionCacheTest, GivingBackAndEmptying) {
  const uint32_t freeBefore = Machine().memory.MaxAvail();
  Open("DEMO.!00", Patterned(3 * kBlock));
  ASSERT_TRUE(Preload());
  GiveBackSectionCache(cx);
  EXPECT_EQ(Machine().memory.MaxAvail(), freeBefore);
  GiveBackSectionCache(cx);  // a second time frees nothing twice
  EXPECT_EQ(Machine().memory.MaxAvail(), freeBefore);
  EmptySectionCache(st);
  EXPECT_EQ(st.SectionCache.Count(), 0);
  for (int i = 1; i <= 40; ++i) {
    EXPECT_EQ(st.SectionCache.Entry(i).buffer, nullptr);
    EXPECT_EQ(st.SectionCache.Entry(i).sectionNumber, "");
    EXPECT_EQ(st.SectionCache.Entry(i).blockNumber, 0);
    EXPECT_EQ(st.SectionCache.Entry(i).lastUse, 0);
  }
  // The next pass preloads afresh.
  ASSERT_TRUE(Preload());
  EXPECT_EQ(st.SectionCache.Count(), 3);
}

}  // namespace
}  // namespace rftest
