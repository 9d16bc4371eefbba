// The run time's heap, the stack budget, the DOS block and the vectors.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/bytes.h"
#include "pc/memory.h"
#include "support/machine_fixture.h"

namespace {

// Checks the heap's arithmetic on 1,024 bytes, small enough to work out by hand. Blocks grow
// upward from kHeapOrg to HeapPtr, and the list of freed holes grows downward from heapEnd to
// FreePtr, so both draw on the same gap between them. Most heap tests take and free blocks and
// then compare these two marks with MemAvail and MaxAvail; HeapScenario does so from a table of
// scripts. The last tests cover the stack budget, the DOS memory block, bounds-checked regions and
// interrupt vectors.
class HeapTest : public MachineFixture {
 protected:
  void SetUp() override { BootMachine({.heapKb = 1}); }  // 1,024 bytes: exact numbers
};

TEST_F(HeapTest, FreshHeapIsOneGapBelowAnEmptyList) {
  EXPECT_EQ(Machine().memory.HeapPtr(), pc::kHeapOrg);
  EXPECT_EQ(Machine().memory.Layout().heapEnd, pc::kHeapOrg + 1024);
  EXPECT_EQ(Machine().memory.FreePtr(), Machine().memory.Layout().heapEnd);
  EXPECT_EQ(Machine().memory.FreeListBytes(), 0u);
  EXPECT_EQ(Machine().memory.MemAvail(), 1024u);
  EXPECT_EQ(Machine().memory.MaxAvail(), 1024u - 8);  // room kept for one list entry
}

// One byte takes 8, and 9 and 16 both take 16. The blocks lie directly against each other, with no
// header between them, so the heap cannot know a block's size and FreeMem has to be told it.
TEST_F(HeapTest, SizesRoundUpToEight) {
  const pc::Addr a = Machine().memory.GetMem(1);
  const pc::Addr b = Machine().memory.GetMem(9);
  const pc::Addr c = Machine().memory.GetMem(16);
  EXPECT_EQ(b - a, 8u);
  EXPECT_EQ(c - b, 16u);
  EXPECT_EQ(Machine().memory.HeapPtr() - c, 16u);
}

TEST_F(HeapTest, MaxAvailIsExactlyWhatCanBeTaken) {
  const pc::Addr a = Machine().memory.GetMem(100);
  ASSERT_NE(a, 0u);
  Machine().memory.GetMem(40);
  Machine().memory.FreeMem(a, 100);  // a 104-byte hole below the top
  // The blocks use 104 + 40 = 144 bytes and the hole's list entry 8. The gap is then 1024 - 144 -
  // 8 = 872, less 8 kept for one more entry: 864.
  const uint32_t max = Machine().memory.MaxAvail();
  // Asked for first because a refusal changes nothing, so the full amount can still be taken on
  // the next line.
  EXPECT_EQ(Machine().memory.GetMem(max + 1), 0u);
  EXPECT_NE(Machine().memory.GetMem(max), 0u);
  // The 104-byte hole is still free here, so the 0 comes from the size asked for and not from a
  // shortage.
  EXPECT_EQ(Machine().memory.GetMem(0), 0u);
}

TEST_F(HeapTest, ShortageGivesNoBlockAndChangesNothing) {
  const pc::Addr top = Machine().memory.HeapPtr();
  EXPECT_EQ(Machine().memory.GetMem(2000), 0u);
  // Rounding this size up to a multiple of 8 in 32 bits would wrap to 0, so it must be refused and
  // not taken for a tiny request.
  EXPECT_EQ(Machine().memory.GetMem(0xFFFFFFFFu), 0u);
  EXPECT_EQ(Machine().memory.HeapPtr(), top);
  EXPECT_EQ(Machine().memory.MemAvail(), 1024u);
}

// A scenario: blocks taken and given back by label, then the heap's state.
struct Step {
  char op;     // 'g' take, 'f' give back
  char label;  // names the block
  uint32_t size;
};
// A script and the heap it must leave. usedBytes counts holes below the top as well, because
// HeapPtr only falls when the topmost block is freed. maxAvail is the gap left after the used
// bytes, the list entries and 8 bytes of reserve, which is larger than any hole in these cases.
struct HeapCase {
  const char* name;
  std::vector<Step> steps;
  uint32_t usedBytes;                                     // HeapPtr - HeapOrg
  std::vector<std::pair<uint32_t, uint32_t>> freeBlocks;  // (offset from HeapOrg, size), any order
  uint32_t maxAvail;
};

class HeapScenario : public HeapTest, public ::testing::WithParamInterface<HeapCase> {};

TEST_P(HeapScenario, LeavesTheHeapAsExpected) {
  const HeapCase& c = GetParam();
  std::map<char, pc::Addr> blocks;
  for (const Step& s : c.steps) {
    if (s.op == 'g') {
      blocks[s.label] = Machine().memory.GetMem(s.size);
      // Stops the case at once, since address 0 would otherwise be passed to FreeMem later.
      ASSERT_NE(blocks[s.label], 0u) << "taking " << s.label;
    } else {
      // The label keeps its address after the block is freed, which lets a script give the same
      // block back twice.
      Machine().memory.FreeMem(blocks[s.label], s.size);
    }
  }
  EXPECT_EQ(Machine().memory.HeapPtr() - pc::kHeapOrg, c.usedBytes);
  std::vector<std::pair<uint32_t, uint32_t>> list;
  // Walks the raw list: each entry is 8 bytes, a little-endian start address and then the address
  // just past the hole. An empty list has FreePtr equal to heapEnd, and the loop does not run.
  for (pc::Addr e = Machine().memory.FreePtr(); e < Machine().memory.Layout().heapEnd; e += 8) {
    const uint8_t* p = Machine().memory.At(e);
    const uint32_t start = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    const uint32_t end = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
    list.emplace_back(start - pc::kHeapOrg, end - start);
  }
  // The list as the memory gives it: the same entries, lowest first.
  const std::span<const uint8_t> entries = Machine().memory.FreeList();
  // Must hold before the loop below reads entries by index.
  ASSERT_EQ(entries.size(), 8 * list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const uint32_t start = pc::GetU32(entries, static_cast<int>(8 * i));
    EXPECT_EQ(std::make_pair(start - pc::kHeapOrg, pc::GetU32(entries, static_cast<int>(8 * i + 4)) - start), list[i]);
  }
  // Sorted only now, because the comparison with FreeList above depends on memory order, while the
  // expected holes may be listed in any order.
  std::sort(list.begin(), list.end());
  auto expected = c.freeBlocks;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(list, expected);
  EXPECT_EQ(Machine().memory.FreeListBytes(), 8u * expected.size());
  EXPECT_EQ(Machine().memory.MaxAvail(), c.maxAvail);
}

// In NeighboursMergeBelowAndAbove, B and D are two separate holes until C joins them into one of
// 24 bytes at offset 8; one entry remains, so MaxAvail is 1024 - 40 - 8 - 8 = 968. In
// FreeingTheTopAbsorbsTouchingBlocks, freeing C lowers the top to 16, where it meets the hole B
// and falls on to 8, and B's entry goes. A case with an empty list subtracts only the 8 of
// reserve.
const HeapCase kHeapCases[] = {
    {"FreeingTheTopLowersHeapPtr", {{'g', 'A', 16}, {'g', 'B', 24}, {'f', 'B', 24}}, 16, {}, 1024 - 16 - 8},
    {"FreeingBelowTheTopListsTheBlock",
     {{'g', 'A', 16}, {'g', 'B', 24}, {'f', 'A', 16}},
     40,
     {{0, 16}},
     1024 - 40 - 8 - 8},
    {"NeighboursMergeBelowAndAbove",
     {{'g', 'A', 8},
      {'g', 'B', 8},
      {'g', 'C', 8},
      {'g', 'D', 8},
      {'g', 'E', 8},
      {'f', 'B', 8},
      {'f', 'D', 8},
      {'f', 'C', 8}},
     40,
     {{8, 24}},
     1024 - 40 - 8 - 8},
    {"FreeingTheTopAbsorbsTouchingBlocks",
     {{'g', 'A', 8}, {'g', 'B', 8}, {'g', 'C', 8}, {'f', 'B', 8}, {'f', 'C', 8}},
     8,
     {},
     1024 - 8 - 8},
    {"FirstFitSplitsAListedBlock",
     {{'g', 'A', 32}, {'g', 'B', 8}, {'f', 'A', 32}, {'g', 'C', 8}},
     40,
     {{8, 24}},
     1024 - 40 - 8 - 8},
    {"ExactFitTakesTheWholeEntry",
     {{'g', 'A', 32}, {'g', 'B', 8}, {'f', 'A', 32}, {'g', 'C', 32}},
     40,
     {},
     1024 - 40 - 8},
    {"BlocksTooSmallAreSkipped",
     {{'g', 'A', 8}, {'g', 'B', 8}, {'g', 'C', 8}, {'f', 'A', 8}, {'g', 'D', 16}},
     40,
     {{0, 8}},
     1024 - 40 - 8 - 8},
    {"GivingBackTwiceIsIgnored",
     {{'g', 'A', 16}, {'g', 'B', 8}, {'f', 'A', 16}, {'f', 'A', 16}},
     24,
     {{0, 16}},
     1024 - 24 - 8 - 8},
    {"GivingBackAboveTheTopIsIgnored", {{'g', 'A', 16}, {'f', 'A', 16}, {'f', 'A', 16}}, 0, {}, 1024 - 8},
};

// GoogleTest builds test names from these strings, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Heap, HeapScenario, ::testing::ValuesIn(kHeapCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(HeapTest, AFullListLosesABlockRatherThanOverwriting) {
  const pc::Addr a = Machine().memory.GetMem(8);
  const pc::Addr b = Machine().memory.GetMem(8);
  const pc::Addr c = Machine().memory.GetMem(8);
  // Three blocks use 24 bytes, so this one takes 1024 - 24 - 8 = 992 and leaves just the 8 bytes
  // in which one list entry fits.
  const pc::Addr d = Machine().memory.GetMem(Machine().memory.MaxAvail());
  ASSERT_NE(d, 0u);
  std::fill(Machine().memory.At(d), Machine().memory.At(d) + (Machine().memory.FreePtr() - 8 - d), 0xAB);
  Machine().memory.FreeMem(a, 8);  // takes the entry kept in reserve
  EXPECT_EQ(Machine().memory.FreePtr(), Machine().memory.HeapPtr());
  Machine().memory.FreeMem(c, 8);  // no room for another entry
  EXPECT_EQ(Machine().memory.FreeListBytes(), 8u);
  // The block c is lost: only a's 8 bytes can still be had.
  EXPECT_EQ(Machine().memory.MaxAvail(), 8u);
  Machine().memory.FreeMem(b, 8);  // merges with a's entry, needs no new one
  EXPECT_EQ(Machine().memory.MaxAvail(), 16u);
  EXPECT_EQ(*Machine().memory.At(d), 0xAB);  // the last block is untouched
  // The last byte of d lies right below the list and would be the first damaged by an entry too
  // many.
  EXPECT_EQ(*Machine().memory.At(Machine().memory.HeapPtr() - 1), 0xAB);
}

TEST_F(HeapTest, PointerFormsUseTheSameBlocks) {
  uint8_t* p = Machine().memory.GetMemPtr(64);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, Machine().memory.At(pc::kHeapOrg));
  Machine().memory.FreeMemPtr(p, 64);
  EXPECT_EQ(Machine().memory.HeapPtr(), pc::kHeapOrg);
  EXPECT_EQ(Machine().memory.GetMemPtr(4000), nullptr);
  int outside = 0;
  // The address of a local variable lies outside the machine's memory, so the heap must come out
  // unchanged.
  Machine().memory.FreeMemPtr(reinterpret_cast<uint8_t*>(&outside), 8);  // not from the heap: ignored
  EXPECT_EQ(Machine().memory.MemAvail(), 1024u);
}

TEST(HeapSize, HeapKbSetsTheEndAndIsCapped) {
  pc::Memory memory(480);
  EXPECT_EQ(memory.Layout().heapEnd, pc::kHeapOrg + 480u * 1024u);
  memory.InitMemory(5000);
  EXPECT_EQ(memory.Layout().heapEnd, pc::kHeapOrg + pc::kMaxHeapKb * 1024u);
  EXPECT_LE(memory.Layout().heapEnd, pc::kImageSize);
  memory.InitMemory(0);
  // With no heap, taking off the 8 bytes of reserve must stop at 0; an unsigned subtraction would
  // wrap to about four billion.
  EXPECT_EQ(memory.MaxAvail(), 0u);
  EXPECT_EQ(memory.GetMem(8), 0u);
}

TEST_F(HeapTest, StackBudgetIsChargedByNesting) {
  EXPECT_EQ(Machine().memory.StackRemaining(), pc::kStackSize);
  {
    pc::StackUse outer(Machine().memory, 3000);
    EXPECT_EQ(Machine().memory.StackRemaining(), pc::kStackSize - 3000);
    {
      // The charges now add up to 3,000 more than the stack. Only the reading stops at 0: the full
      // charge is kept, so the end of this scope gives back exactly what it took.
      pc::StackUse inner(Machine().memory, pc::kStackSize);
      EXPECT_EQ(Machine().memory.StackRemaining(), 0u);  // overcharged reads as none left
    }
    EXPECT_EQ(Machine().memory.StackRemaining(), pc::kStackSize - 3000);
  }
  EXPECT_EQ(Machine().memory.StackRemaining(), pc::kStackSize);
}

TEST_F(HeapTest, TheBlockMayShrinkAndGrowUpToTheEndOfMemory) {
  const uint16_t start = Machine().memory.BlockParagraphs();
  // DOS counts a block in paragraphs of 16 bytes, and adding 15 first rounds a partial one up.
  EXPECT_EQ(start, (Machine().memory.Layout().heapEnd - pc::kPspAddr + 15) / 16);
  // In a DOS memory control block, Z marks the last block of the chain.
  EXPECT_EQ(*Machine().memory.At(pc::kMcbAddr), 'Z');
  const uint16_t resident = (pc::kResidentEnd - pc::kPspAddr) / 16;
  EXPECT_EQ(Machine().memory.ResizeBlock(resident), 0);
  EXPECT_EQ(Machine().memory.BlockParagraphs(), resident);
  const uint16_t whole = (pc::kImageSize - pc::kPspAddr) / 16;
  // One paragraph past the end of memory is refused with 8, DOS's number for insufficient memory,
  // and the block keeps its size.
  EXPECT_EQ(Machine().memory.ResizeBlock(whole + 1), 8);
  EXPECT_EQ(Machine().memory.BlockParagraphs(), resident);
  EXPECT_EQ(Machine().memory.ResizeBlock(whole), 0);
  EXPECT_EQ(Machine().memory.ResizeBlock(start), 0);
  EXPECT_EQ(Machine().memory.BlockParagraphs(), start);
}

// A region is handed out only where it lies wholly in the image, so that a
// table read at a wrong address is refused instead of read past memory.
TEST_F(HeapTest, ARegionIsTheImageBytesAskedForOrRefused) {
  // The end may touch the image's end, so an empty region at kImageSize is allowed and one a byte
  // further is not. In the wrapping case, 16 + (UINT32_MAX - 8) comes to 7 in 32 bits, which would
  // pass a plain check of the end address.
  const struct {
    pc::Addr at;
    uint32_t size;
    bool inside;
  } cases[] = {
      {0, pc::kImageSize, true},   {pc::kPspAddr, pc::kPspSize, true}, {pc::kImageSize - 4, 4, true},
      {pc::kImageSize, 0, true},   {pc::kImageSize - 4, 5, false},     {pc::kImageSize + 1, 0, false},
      {16, UINT32_MAX - 8, false},  // the end wraps round
      {UINT32_MAX, 2, false},
  };
  for (const auto& c : cases) {
    if (c.inside) {
      const std::span<uint8_t> r = Machine().memory.Region(c.at, c.size);
      EXPECT_EQ(r.data(), Machine().memory.Image() + c.at) << c.at << "+" << c.size;
      EXPECT_EQ(r.size(), c.size) << c.at << "+" << c.size;
    } else {
      EXPECT_THROW((void)Machine().memory.Region(c.at, c.size), std::out_of_range) << c.at << "+" << c.size;
    }
  }
}

TEST_F(HeapTest, VectorsAreSegmentOffsetPairsAtTheBottomOfMemory) {
  Machine().memory.SetIntVec(0x1B, 0x1234ABCDu);
  EXPECT_EQ(Machine().memory.GetIntVec(0x1B), 0x1234ABCDu);
  // A vector takes four bytes, so number 0x1B lies at 0x6C.
  const uint8_t* v = Machine().memory.At(0x1B * 4);
  EXPECT_EQ(v[0], 0xCD);  // offset first, little-endian
  EXPECT_EQ(v[1], 0xAB);
  EXPECT_EQ(v[2], 0x34);
  EXPECT_EQ(v[3], 0x12);
  Machine().memory.SetIntVec(0xFF, 0x00010002u);
  EXPECT_EQ(Machine().memory.GetIntVec(0xFF), 0x00010002u);
}

}  // namespace
