// The swap core's data area and the start parameter block as views: each
// field in its own bytes at its place, and a swapped range that does not lie
// in memory refused before anything is copied.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "pc/bytes.h"
#include "pc/ems.h"
#include "pc/exec.h"
#include "pc/memory.h"
#include "swap_fixture.h"
#include "swapexec/swap_core.h"
#include "swapexec/swap_space.h"

namespace {

// Every field set to a value of its own, then all read back: a field read
// or written at the wrong place or in the wrong width shows as another
// field's value, and nothing lands outside the area.
TEST(CoreDataView, EveryFieldKeepsItsOwnValue) {
  std::array<uint8_t, kCoreDataBytes + 8> bytes{};
  bytes.fill(0xEE);
  const CoreData core(std::span<uint8_t, kCoreDataBytes>(bytes.data() + 4, kCoreDataBytes));
  core.SetBytesToSwap(0x81828384u);
  core.SetEmsHandle(0x9192);
  core.SetFrameSegment(0xA1A2);
  core.SetFileHandle(0xB1B2);
  core.SetPspSegment(0xC1C2);
  core.SetResult(0xD1D2);
  core.SetRemaining(0xE1E2E3E4u);
  core.SetMedium(0xF1);
  core.SetBlockSize(0x1112);
  core.SetSavedBreak(0x21222324u);
  core.SetSavedCtrlC(0x31323334u);
  core.SetNullHandler(0xCF);

  EXPECT_EQ(core.bytesToSwap(), 0x81828384u);
  EXPECT_EQ(core.emsHandle(), 0x9192);
  EXPECT_EQ(core.frameSegment(), 0xA1A2);
  EXPECT_EQ(core.fileHandle(), 0xB1B2);
  EXPECT_EQ(core.result(), 0xD1D2);
  EXPECT_EQ(core.medium(), 0xF1);
  EXPECT_EQ(core.blockSize(), 0x1112);
  EXPECT_EQ(core.savedBreak(), 0x21222324u);
  EXPECT_EQ(core.savedCtrlC(), 0x31323334u);
  // The fields without a reader, at their stored places.
  EXPECT_EQ(pc::GetU16(core.bytes(), static_cast<int>(kCorePspSegment)), 0xC1C2);
  EXPECT_EQ(pc::GetU32(core.bytes(), static_cast<int>(kCoreRemaining)), 0xE1E2E3E4u);
  EXPECT_EQ(pc::Get8(core.bytes(), static_cast<int>(kCoreNullHandler)), 0xCF);
  for (size_t i : {0u, 1u, 2u, 3u}) EXPECT_EQ(bytes[i], 0xEE) << "before the area, byte " << i;
  for (size_t i = 4 + kCoreDataBytes; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xEE) << "after the area, byte " << i;
}

// The block's layout is what a started program reads: the environment
// segment, then three far pointers, each offset before segment.
TEST(ExecParamBlockView, FieldsLieWhereAProgramLooksForThem) {
  std::array<uint8_t, pc::kExecBlockSize> bytes{};
  const pc::ExecParamBlockEdit block(bytes);
  block.SetEnvironmentSegment(0x00A0);
  block.SetTailPointer(pc::FarPointer(0x1240));
  block.SetFcb1Pointer(0x12340056u);
  block.SetFcb2Pointer(0xABCD0EF1u);
  EXPECT_EQ(bytes, (std::array<uint8_t, pc::kExecBlockSize>{0xA0, 0x00, 0x00, 0x00, 0x24, 0x01, 0x56, 0x00, 0x34, 0x12,
                                                            0xF1, 0x0E, 0xCD, 0xAB}));
  const pc::ExecParamBlockView view(bytes);
  EXPECT_EQ(view.environmentSegment(), 0x00A0);
  EXPECT_EQ(pc::LinearAddr(view.tailPointer()), 0x1240u);
  EXPECT_EQ(view.fcb1Pointer(), 0x12340056u);
  EXPECT_EQ(view.fcb2Pointer(), 0xABCD0EF1u);
}

class SwappedRangeTest : public SwapFixture {};

// A range that runs past the end of memory is a fault in the caller: it is
// refused as out of range, and the pages meant to hold it are left alone.
TEST_F(SwappedRangeTest, ARangePastTheEndOfMemoryIsRefusedBeforeAnyCopy) {
  BootSwap();
  SwapStateRecord swap;
  ASSERT_EQ(Machine().ems.EmsAllocatePages(40, swap.EmsPagesHandle), 0);
  ASSERT_EQ(Machine().ems.EmsGetPageFrame(swap.EmsFrameSegment), 0);
  swap.EmsHeld = true;
  swap.SwapSize = static_cast<int32_t>(pc::kImageSize - Machine().memory.Layout().residentEnd + 1);
  EXPECT_THROW(SwapExec(Machine(), swap, "X", ""), std::out_of_range);
  const uint8_t* page = Machine().ems.EmsPeekPage(swap.EmsPagesHandle, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page[0], 0xE5);
  EXPECT_EQ(page[pc::kEmsPageBytes - 1], 0xE5);
  EXPECT_EQ(Machine().exec.LastExec().starts, 0);
}

}  // namespace
