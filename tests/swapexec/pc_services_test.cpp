// The PC services the command runner stands on: the expanded memory manager,
// its device, the interrupt vector exchange and file control block parsing.
#include <gtest/gtest.h>

#include <cstring>

#include "pc/ems.h"
#include "pc/exec.h"
#include "pc/memory.h"
#include "pc/vectors.h"
#include "support/machine_fixture.h"
#include "swapexec/swap_space.h"

namespace {

// Checks the services beneath the swapping code one at a time, on a freshly booted machine or a
// bare manager. Pages of expanded memory are allocated, mapped into the frame, saved and released,
// and the status each call returns is compared with 0 or an error code. Later tests exchange the
// interrupt vectors there and back, and parse command text into a file control block in the
// machine's memory. The page tests share a pool of 160 / 16 = 10 pages, small enough to use up in
// two requests.
class EmsTest : public MachineFixture {
 protected:
  void SetUp() override {
    MachineSetup m;
    m.emsKb = 160;  // ten pages
    BootMachine(m);
  }
};

TEST_F(EmsTest, PagesAreCountedOutAndBack) {
  uint16_t freePages = 0, total = 0, a = 0, b = 0;
  ASSERT_EQ(Machine().ems.EmsGetPageCounts(freePages, total), 0);
  EXPECT_EQ(total, 10);
  ASSERT_EQ(Machine().ems.EmsAllocatePages(4, a), 0);
  ASSERT_EQ(Machine().ems.EmsAllocatePages(6, b), 0);
  EXPECT_NE(a, b);
  // The pool is empty here: 10 - 4 - 6 = 0. One more page is refused as not free at present, 11 as
  // beyond the total of 10, and zero pages with a code of its own, so a caller can tell the three
  // apart.
  uint16_t c = 0;
  EXPECT_EQ(Machine().ems.EmsAllocatePages(1, c), 0x88);   // none left
  EXPECT_EQ(Machine().ems.EmsAllocatePages(11, c), 0x87);  // more than there are
  EXPECT_EQ(Machine().ems.EmsAllocatePages(0, c), 0x89);
  EXPECT_EQ(Machine().ems.EmsReleasePages(a), 0);
  // A released handle is dead. Its second release is refused, and the 4 pages count as free once,
  // not twice.
  EXPECT_EQ(Machine().ems.EmsReleasePages(a), 0x83);
  Machine().ems.EmsGetPageCounts(freePages, total);
  EXPECT_EQ(freePages, 4);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 1);
}

TEST_F(EmsTest, WhatIsWrittenThroughTheFrameStaysWithItsPage) {
  uint16_t h = 0, seg = 0;
  ASSERT_EQ(Machine().ems.EmsAllocatePages(2, h), 0);
  ASSERT_EQ(Machine().ems.EmsGetPageFrame(seg), 0);
  uint8_t* frame = Machine().ems.EmsFrame(seg);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Machine().ems.EmsFrame(0xE000), nullptr);
  ASSERT_EQ(Machine().ems.EmsMapPage(h, 0, 0), 0);
  EXPECT_EQ(frame[100], 0xE5);  // a fresh page
  std::memset(frame, 0x11, pc::kEmsPageBytes);
  ASSERT_EQ(Machine().ems.EmsMapPage(h, 1, 0), 0);
  std::memset(frame, 0x22, pc::kEmsPageBytes);
  // Mapping page 0 in again must bring back its 0x11, although the same frame bytes held 0x22 in
  // between. The peek below reads page 1 while it is not mapped.
  ASSERT_EQ(Machine().ems.EmsMapPage(h, 0, 0), 0);
  EXPECT_EQ(frame[0], 0x11);
  EXPECT_EQ(frame[pc::kEmsPageBytes - 1], 0x11);
  EXPECT_EQ(Machine().ems.EmsPeekPage(h, 1)[5], 0x22);
  // The handle owns logical pages 0 and 1 and the frame has physical pages 0 to 3, so 2 and 4 are
  // the first numbers out of range.
  EXPECT_EQ(Machine().ems.EmsMapPage(h, 2, 0), 0x8A);
  EXPECT_EQ(Machine().ems.EmsMapPage(h, 0, 4), 0x8B);
  EXPECT_EQ(Machine().ems.EmsMapPage(99, 0, 0), 0x83);
}

TEST_F(EmsTest, ASavedMapComesBackWithItsContents) {
  uint16_t mine = 0, theirs = 0, seg = 0;
  Machine().ems.EmsAllocatePages(1, theirs);
  Machine().ems.EmsAllocatePages(1, mine);
  Machine().ems.EmsGetPageFrame(seg);
  uint8_t* frame = Machine().ems.EmsFrame(seg);
  Machine().ems.EmsMapPage(theirs, 0, 0);
  std::memset(frame, 0x33, 16);
  ASSERT_EQ(Machine().ems.EmsSavePageMap(mine), 0);
  // A handle holds one saved map at a time. The restore uses it up, which is why a second restore
  // at the end of the test fails as well.
  EXPECT_EQ(Machine().ems.EmsSavePageMap(mine), 0x8D);
  Machine().ems.EmsMapPage(mine, 0, 0);
  std::memset(frame, 0x44, 16);
  ASSERT_EQ(Machine().ems.EmsRestorePageMap(mine), 0);
  EXPECT_EQ(frame[0], 0x33);
  EXPECT_EQ(Machine().ems.EmsPeekPage(mine, 0)[0], 0x44);
  EXPECT_EQ(Machine().ems.EmsRestorePageMap(mine), 0x8E);
}

TEST_F(EmsTest, TheSwitchesBreakWhatTheySay) {
  uint16_t h = 0, seg = 0;
  Machine().ems.EmsAllocatePages(2, h);
  // The switch counts the mappings that still succeed. Page 0 maps once and is refused later, so
  // the count decides and not the page.
  Machine().ems.EmsTestSwitches().failMapAfter = 1;
  EXPECT_EQ(Machine().ems.EmsMapPage(h, 0, 0), 0);
  EXPECT_NE(Machine().ems.EmsMapPage(h, 1, 0), 0);
  EXPECT_NE(Machine().ems.EmsMapPage(h, 0, 0), 0);
  Machine().ems.EmsTestSwitches().noPageFrame = true;
  EXPECT_NE(Machine().ems.EmsGetPageFrame(seg), 0);
}

struct PresenceCase {
  const char* what;
  uint32_t emsKb;
  bool clearVector;
  bool notReady;
  bool present;
};

class EmsPresenceTest : public MachineFixture, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(EmsPresenceTest, TheVectorTheDeviceAndItsStatusDecide) {
  const PresenceCase& c = GetParam();
  MachineSetup m;
  m.emsKb = c.emsKb;
  BootMachine(m);
  // Cleared only after the boot: the manager and its device are still there, and the vector alone
  // must make the answer false.
  if (c.clearVector) Machine().memory.SetIntVec(pc::kEmsVector, 0);
  Machine().ems.EmsTestSwitches().deviceNotReady = c.notReady;
  EXPECT_EQ(EmsPresent(cx.machine), c.present) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, EmsPresenceTest,
                         ::testing::Values(PresenceCase{"a manager", 64, false, false, true},
                                           PresenceCase{"no manager", 0, false, false, false},
                                           PresenceCase{"vector 0:0", 64, true, false, false},
                                           PresenceCase{"device not ready", 64, false, true, false}));

TEST(EmsDevice, OnlyTheManagersDeviceOpens) {
  pc::Memory memory(480);
  pc::Ems ems(memory, 64);
  uint16_t h = 0, info = 0;
  // The name matches in lower case too, while a different last digit further down is not found
  // (DOS error 2).
  EXPECT_EQ(ems.DosOpenDevice("emmxxxx0", pc::OpenMode::ReadWrite, h), 0);
  EXPECT_EQ(ems.DosDeviceInfo(h, info), 0);
  // Bit 7 of the information word tells a device from a disk file, so a plain file of the same
  // name would not pass for the manager.
  EXPECT_TRUE(info & 0x80);
  EXPECT_EQ(ems.DosCloseDevice(h), 0);
  EXPECT_EQ(ems.DosDeviceInfo(h, info), 6);
  EXPECT_EQ(ems.DosOpenDevice("EMMXXXX1", pc::OpenMode::ReadWrite, h), 2);
  ems.InitEms(0);
  EXPECT_EQ(ems.DosOpenDevice("EMMXXXX0", pc::OpenMode::ReadWrite, h), 2);
}

class VectorTest : public MachineFixture {};

TEST_F(VectorTest, TheExchangeGivesTheStartUpVectorsAndBack) {
  const uint32_t runTimeBreak = Machine().memory.GetIntVec(pc::kCtrlCVector);
  // If both vectors were equal, the exchange could not be seen and the checks below would prove
  // nothing.
  ASSERT_NE(runTimeBreak, Machine().vectors.StartupVector(pc::kCtrlCVector));
  const uint32_t ems = Machine().memory.GetIntVec(pc::kEmsVector);
  Machine().vectors.SwapVectors();
  EXPECT_TRUE(Machine().vectors.StartupVectorsInForce());
  for (uint8_t n : pc::kRunTimeVectors)
    EXPECT_EQ(Machine().memory.GetIntVec(n), Machine().vectors.StartupVector(n)) << int(n);
  // The exchange covers only the run-time vectors; the expanded memory manager must stay reachable
  // while a program runs.
  EXPECT_EQ(Machine().memory.GetIntVec(pc::kEmsVector), ems);
  Machine().vectors.SwapVectors();
  EXPECT_FALSE(Machine().vectors.StartupVectorsInForce());
  EXPECT_EQ(Machine().memory.GetIntVec(pc::kCtrlCVector), runTimeBreak);
}

struct FcbCase {
  const char* text;
  uint8_t drive;
  const char* name11;  // name and extension as the FCB holds them
  int consumed;
  uint8_t result;
};

class FcbParseTest : public MachineFixture, public ::testing::WithParamInterface<FcbCase> {};

TEST_P(FcbParseTest, FillsTheBlockAndStopsAtTheTerminator) {
  const FcbCase& c = GetParam();
  const pc::Addr text = 0x0600, fcb = 0x0700;
  std::memset(Machine().memory.At(text), 0, 64);
  std::memcpy(Machine().memory.At(text), c.text, std::strlen(c.text));
  Machine().memory.At(text)[std::strlen(c.text)] = 13;
  // A value no row expects, so a parser that leaves the result unset is noticed.
  uint8_t result = 0x55;
  // Option bit 0 lets the parser skip leading separators, such as the semicolon in one of the
  // rows.
  pc::Addr end = Machine().exec.DosParseFcb(text, fcb, 0x01, result);
  EXPECT_EQ(static_cast<int>(end - text), c.consumed) << c.text;
  EXPECT_EQ(result, c.result) << c.text;
  EXPECT_EQ(Machine().memory.At(fcb)[0], c.drive) << c.text;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Machine().memory.At(fcb + 1)), 11), c.name11) << c.text;
}

// In the second row two blanks are skipped and 10 characters read, so 12 are consumed. A wildcard
// gives result 1 and fills the name with question marks. An unknown drive gives 0xFF, yet its
// number and name are still stored. The long name takes 1 + 12 + 1 + 4 = 18 characters although
// only 8 and 3 of them are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, FcbParseTest,
    ::testing::Values(FcbCase{"/C dir", 0, "           ", 0, 0}, FcbCase{"  readme.txt more", 0, "README  TXT", 12, 0},
                      FcbCase{" a:*.bat", 1, "????????BAT", 8, 1}, FcbCase{"b:x", 2, "X          ", 3, 0xFF},
                      FcbCase{";verylongname.text", 0, "VERYLONGTEX", 18, 0}, FcbCase{"c:", 3, "           ", 2, 0}));

}  // namespace
