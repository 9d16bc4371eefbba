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
  ASSERT_EQ(pc::EmsGetPageCounts(freePages, total), 0);
  EXPECT_EQ(total, 10);
  ASSERT_EQ(pc::EmsAllocatePages(4, a), 0);
  ASSERT_EQ(pc::EmsAllocatePages(6, b), 0);
  EXPECT_NE(a, b);
  uint16_t c = 0;
  EXPECT_EQ(pc::EmsAllocatePages(1, c), 0x88);   // none left
  EXPECT_EQ(pc::EmsAllocatePages(11, c), 0x87);  // more than there are
  EXPECT_EQ(pc::EmsAllocatePages(0, c), 0x89);
  EXPECT_EQ(pc::EmsReleasePages(a), 0);
  EXPECT_EQ(pc::EmsReleasePages(a), 0x83);
  pc::EmsGetPageCounts(freePages, total);
  EXPECT_EQ(freePages, 4);
  EXPECT_EQ(pc::EmsOpenHandles(), 1);
}

TEST_F(EmsTest, WhatIsWrittenThroughTheFrameStaysWithItsPage) {
  uint16_t h = 0, seg = 0;
  ASSERT_EQ(pc::EmsAllocatePages(2, h), 0);
  ASSERT_EQ(pc::EmsGetPageFrame(seg), 0);
  uint8_t* frame = pc::EmsFrame(seg);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(pc::EmsFrame(0xE000), nullptr);
  ASSERT_EQ(pc::EmsMapPage(h, 0, 0), 0);
  EXPECT_EQ(frame[100], 0xE5);  // a fresh page
  std::memset(frame, 0x11, pc::kEmsPageBytes);
  ASSERT_EQ(pc::EmsMapPage(h, 1, 0), 0);
  std::memset(frame, 0x22, pc::kEmsPageBytes);
  ASSERT_EQ(pc::EmsMapPage(h, 0, 0), 0);
  EXPECT_EQ(frame[0], 0x11);
  EXPECT_EQ(frame[pc::kEmsPageBytes - 1], 0x11);
  EXPECT_EQ(pc::EmsPeekPage(h, 1)[5], 0x22);
  EXPECT_EQ(pc::EmsMapPage(h, 2, 0), 0x8A);
  EXPECT_EQ(pc::EmsMapPage(h, 0, 4), 0x8B);
  EXPECT_EQ(pc::EmsMapPage(99, 0, 0), 0x83);
}

TEST_F(EmsTest, ASavedMapComesBackWithItsContents) {
  uint16_t mine = 0, theirs = 0, seg = 0;
  pc::EmsAllocatePages(1, theirs);
  pc::EmsAllocatePages(1, mine);
  pc::EmsGetPageFrame(seg);
  uint8_t* frame = pc::EmsFrame(seg);
  pc::EmsMapPage(theirs, 0, 0);
  std::memset(frame, 0x33, 16);
  ASSERT_EQ(pc::EmsSavePageMap(mine), 0);
  EXPECT_EQ(pc::EmsSavePageMap(mine), 0x8D);
  pc::EmsMapPage(mine, 0, 0);
  std::memset(frame, 0x44, 16);
  ASSERT_EQ(pc::EmsRestorePageMap(mine), 0);
  EXPECT_EQ(frame[0], 0x33);
  EXPECT_EQ(pc::EmsPeekPage(mine, 0)[0], 0x44);
  EXPECT_EQ(pc::EmsRestorePageMap(mine), 0x8E);
}

TEST_F(EmsTest, TheSwitchesBreakWhatTheySay) {
  uint16_t h = 0, seg = 0;
  pc::EmsAllocatePages(2, h);
  pc::EmsTestSwitches().failMapAfter = 1;
  EXPECT_EQ(pc::EmsMapPage(h, 0, 0), 0);
  EXPECT_NE(pc::EmsMapPage(h, 1, 0), 0);
  EXPECT_NE(pc::EmsMapPage(h, 0, 0), 0);
  pc::EmsTestSwitches().noPageFrame = true;
  EXPECT_NE(pc::EmsGetPageFrame(seg), 0);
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
  if (c.clearVector) pc::SetIntVec(pc::kEmsVector, 0);
  pc::EmsTestSwitches().deviceNotReady = c.notReady;
  EXPECT_EQ(EmsPresent(), c.present) << c.what;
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
  EXPECT_EQ(ems.DosOpenDevice("emmxxxx0", pc::OpenMode::ReadWrite, h), 0);
  EXPECT_EQ(ems.DosDeviceInfo(h, info), 0);
  EXPECT_TRUE(info & 0x80);
  EXPECT_EQ(ems.DosCloseDevice(h), 0);
  EXPECT_EQ(ems.DosDeviceInfo(h, info), 6);
  EXPECT_EQ(ems.DosOpenDevice("EMMXXXX1", pc::OpenMode::ReadWrite, h), 2);
  ems.InitEms(0);
  EXPECT_EQ(ems.DosOpenDevice("EMMXXXX0", pc::OpenMode::ReadWrite, h), 2);
}

class VectorTest : public MachineFixture {};

TEST_F(VectorTest, TheExchangeGivesTheStartUpVectorsAndBack) {
  const uint32_t runTimeBreak = pc::GetIntVec(pc::kCtrlCVector);
  ASSERT_NE(runTimeBreak, pc::StartupVector(pc::kCtrlCVector));
  const uint32_t ems = pc::GetIntVec(pc::kEmsVector);
  pc::SwapVectors();
  EXPECT_TRUE(pc::StartupVectorsInForce());
  for (uint8_t n : pc::kRunTimeVectors) EXPECT_EQ(pc::GetIntVec(n), pc::StartupVector(n)) << int(n);
  EXPECT_EQ(pc::GetIntVec(pc::kEmsVector), ems);
  pc::SwapVectors();
  EXPECT_FALSE(pc::StartupVectorsInForce());
  EXPECT_EQ(pc::GetIntVec(pc::kCtrlCVector), runTimeBreak);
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
  std::memset(pc::At(text), 0, 64);
  std::memcpy(pc::At(text), c.text, std::strlen(c.text));
  pc::At(text)[std::strlen(c.text)] = 13;
  uint8_t result = 0x55;
  pc::Addr end = pc::DosParseFcb(text, fcb, 0x01, result);
  EXPECT_EQ(static_cast<int>(end - text), c.consumed) << c.text;
  EXPECT_EQ(result, c.result) << c.text;
  EXPECT_EQ(pc::At(fcb)[0], c.drive) << c.text;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::At(fcb + 1)), 11), c.name11) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FcbParseTest,
    ::testing::Values(FcbCase{"/C dir", 0, "           ", 0, 0}, FcbCase{"  readme.txt more", 0, "README  TXT", 12, 0},
                      FcbCase{" a:*.bat", 1, "????????BAT", 8, 1}, FcbCase{"b:x", 2, "X          ", 3, 0xFF},
                      FcbCase{";verylongname.text", 0, "VERYLONGTEX", 18, 0}, FcbCase{"c:", 3, "           ", 2, 0}));

}  // namespace
