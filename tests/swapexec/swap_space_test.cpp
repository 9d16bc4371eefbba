// Choosing swap space: expanded memory first, then the swap file on a drive
// that is no diskette and has more than enough room; and giving it back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/ems.h"
#include "pc/system.h"
#include "swap_fixture.h"
#include "swapexec/swap_space.h"

namespace {

class SwapSpaceTest : public SwapFixture {
 protected:
  // The release comes before the base teardown because it still needs the booted machine. Some
  // tests have released already, so ReleaseSwap also runs here on a state that holds nothing.
  void TearDown() override {
    ReleaseSwap(cx.machine, st.SwapState);
    SwapFixture::TearDown();
  }
  // The range to save starts at the resident end, so this is the address just past its last byte
  // and sizeBytes is the SwapSize to expect.
  pc::Addr Top(uint32_t sizeBytes) const { return Machine().memory.Layout().residentEnd + sizeBytes; }
};

// The page count is the size divided by 16,384, rounded up: 42,000 bytes are more than two pages
// (32,768) and take three.
struct PagesCase {
  uint32_t sizeBytes;
  uint16_t pages;
};

class EmsPagesTest : public SwapSpaceTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(EmsPagesTest, AsManyPagesAsHoldTheRange) {
  BootSwap();
  // BootSwap's default of 4096 KB covers each case here. The empty name could not serve for a
  // file, so success shows that pages are taken before a name is looked at.
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(GetParam().sizeBytes), ""));  // no name needed for pages
  EXPECT_TRUE(st.SwapState.EmsHeld);
  EXPECT_FALSE(st.SwapState.FileHeld);
  EXPECT_EQ(st.SwapState.SwapSize, static_cast<int32_t>(GetParam().sizeBytes));
  EXPECT_EQ(Machine().ems.EmsCallCounters().lastAllocatedPages, GetParam().pages);
  EXPECT_EQ(st.SwapState.EmsFrameSegment, pc::kEmsFrameSegment);
  ReleaseSwap(cx.machine, st.SwapState);
  EXPECT_FALSE(st.SwapState.EmsHeld);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);
  EXPECT_FALSE(SwapFileThere());
}

// The sizes sit on the edges of a page: 16,384 bytes fill one exactly, and one byte more takes a
// second.
INSTANTIATE_TEST_SUITE_P(Sizes, EmsPagesTest,
                         ::testing::Values(PagesCase{1, 1}, PagesCase{16384, 1}, PagesCase{16385, 2},
                                           PagesCase{42000, 3}, PagesCase{65536, 4}));

TEST_F(SwapSpaceTest, NothingToSaveOrSomethingHeldAlreadyRefuses) {
  BootSwap();
  // A top equal to the resident end leaves an empty range, and one 16 bytes below it a negative
  // size. Both must be refused, not wrapped round to a huge unsigned size.
  EXPECT_FALSE(PrepareSwap(cx.machine, st.SwapState, Machine().memory.Layout().residentEnd, kSwapName));
  EXPECT_FALSE(PrepareSwap(cx.machine, st.SwapState, Machine().memory.Layout().residentEnd - 16, kSwapName));
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(100), kSwapName));
  EXPECT_FALSE(PrepareSwap(cx.machine, st.SwapState, Top(100), kSwapName));
  // Still one handle: the refused second call neither allocated more pages nor dropped those the
  // first call holds.
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 1);
}

TEST_F(SwapSpaceTest, TooFewPagesOrNoFrameLeadOnToTheFile) {
  SwapSetup s;
  // Two pages hold 32,768 bytes, less than the 40,000 asked for, so the file has to take the
  // range.
  s.emsKb = 32;  // two pages
  BootSwap(s);
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(40000), kSwapName));
  EXPECT_FALSE(st.SwapState.EmsHeld);
  EXPECT_TRUE(st.SwapState.FileHeld);
  // Without this release the next PrepareSwap would be refused because something is still held.
  ReleaseSwap(cx.machine, st.SwapState);
  // 100 bytes would fit in one page, so here the missing page frame alone is what leads on to the
  // file.
  Machine().ems.EmsTestSwitches().noPageFrame = true;
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(100), kSwapName));
  EXPECT_TRUE(st.SwapState.FileHeld);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);  // the pages were given back
}

TEST_F(SwapSpaceTest, TheFileIsHiddenAndSystemAndGoneAfterwards) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(5000), kSwapName));
  EXPECT_TRUE(st.SwapState.FileHeld);
  EXPECT_EQ(st.SwapState.SwapFileName, kSwapName);
  EXPECT_TRUE(SwapFileThere());
  // On the host the file is the run's own, readable by its owner alone.
  EXPECT_FALSE(dir.Exists(kSwapBase));
  struct stat file {};
  // The host path has to be asked for, since the run's own part of the name isn't known here.
  // lstat does not follow links, so the mode checked is that of the entry itself.
  ASSERT_EQ(::lstat(Machine().files.HostPathOf(kSwapName).c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  uint8_t attributes = 0;
  ASSERT_EQ(Machine().files.DosGetAttributes(kSwapName, attributes), 0);
  // The mask leaves other attribute bits out of the comparison.
  EXPECT_EQ(attributes & (pc::kAttrHidden | pc::kAttrSystem), pc::kAttrHidden | pc::kAttrSystem);
  ReleaseSwap(cx.machine, st.SwapState);
  EXPECT_FALSE(st.SwapState.FileHeld);
  EXPECT_FALSE(SwapFileThere());
}

TEST_F(SwapSpaceTest, ALeftoverHiddenFileIsReplaced) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  uint16_t h = 0;
  Machine().files.KeepPrivate(kSwapName);
  // The leftover is made through the machine's own DOS calls, under the same DOS name that
  // PrepareSwap is given below.
  ASSERT_EQ(Machine().files.DosCreate(kSwapName, pc::kAttrHidden | pc::kAttrSystem, h), 0);
  uint32_t written = 0;
  Machine().files.DosWrite(h, "left over", 9, written);
  Machine().files.DosClose(h);
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(5000), kSwapName));
  const std::vector<std::string> files = dir.ScratchFiles(kSwapBase);
  // One file means the leftover was replaced and not left beside a second one.
  ASSERT_EQ(files.size(), 1u);
  // PrepareSwap reserves the file but saves no memory yet, so any content here would be the nine
  // old bytes.
  EXPECT_EQ(dir.Read(files[0]), "");  // created afresh
}

// Another run's file, or anything planted under the DOS name, is never
// opened: the swap goes into a file of this run's own.
TEST_F(SwapSpaceTest, NamesOfOthersAreLeftAlone) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  // The links' targets lie outside drive C:'s directory, so a write that followed a link would
  // show up here.
  TempDir elsewhere;
  elsewhere.Write("target", "precious");
  // This name has the form of a run's swap file, so ScratchFiles counts it in both totals below.
  dir.Write(std::string(kSwapBase) + ".1-abcdefABCD12", "another run's memory");
  const struct {
    const char* what;
    std::function<int()> plant;
  } plants[] = {
      {"a link", [&] { return ::symlink(elsewhere.File("target").c_str(), dir.File(kSwapBase).c_str()); }},
      {"a dangling link", [&] { return ::symlink(elsewhere.File("none").c_str(), dir.File(kSwapBase).c_str()); }},
      {"a hard link", [&] { return ::link(elsewhere.File("target").c_str(), dir.File(kSwapBase).c_str()); }},
  };
  for (const auto& p : plants) {
    ::unlink(dir.File(kSwapBase).c_str());
    ASSERT_EQ(p.plant(), 0) << p.what;
    ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(5000), kSwapName)) << p.what;
    // Three entries: the plant, the other run's file and this run's swap file. SwapFileThere would
    // be true even without the last, hence the count.
    EXPECT_EQ(dir.ScratchFiles(kSwapBase).size(), 3u) << p.what;
    ReleaseSwap(cx.machine, st.SwapState);
    EXPECT_EQ(elsewhere.Read("target"), "precious") << p.what;
    // Creating a file through the dangling link would have made this target.
    EXPECT_FALSE(elsewhere.Exists("none")) << p.what;
    EXPECT_EQ(dir.Read(std::string(kSwapBase) + ".1-abcdefABCD12"), "another run's memory") << p.what;
    // The release took away this run's file and left the other two.
    EXPECT_EQ(dir.ScratchFiles(kSwapBase).size(), 2u) << p.what;
  }
}

struct RefusalCase {
  const char* what;
  const char* name;
  int64_t freeOnC;  // -1: the host's
  bool prepared;
};

class SwapFileRefusalTest : public SwapSpaceTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SwapFileRefusalTest, DiskettesAndFullDisksAreRefused) {
  const RefusalCase& c = GetParam();
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  // Drive C: keeps the same host directory and changes its free space, so SwapFileThere still
  // looks in the right place.
  pc::DriveSetup drive = pc::FixedDiskDrive(2, dir.Path());
  drive.freeBytes = c.freeOnC;
  Machine().drives.SetDrive('C', drive);
  // The alias case shows that a diskette is known by the drive behind the letter, not by the
  // letter A.
  Machine().drives.SetDrive('D', pc::FixedDiskDrive(0, ""));  // A: under another letter
  EXPECT_EQ(PrepareSwap(cx.machine, st.SwapState, Top(5000), c.name), c.prepared) << c.what;
  EXPECT_EQ(st.SwapState.FileHeld, c.prepared) << c.what;
  EXPECT_EQ(SwapFileThere(), c.prepared) << c.what;
}

// The range is 5,000 bytes and the free space must be strictly more: 5,001 will do, 5,000 will
// not. The empty name, good enough in EmsPagesTest, fails here because there are no pages to fall
// back on.
INSTANTIATE_TEST_SUITE_P(Cases, SwapFileRefusalTest,
                         ::testing::Values(RefusalCase{"current drive, room", kSwapName, -1, true},
                                           RefusalCase{"free space one more than the size", kSwapName, 5001, true},
                                           RefusalCase{"free space equal to the size", kSwapName, 5000, false},
                                           RefusalCase{"free space below the size", kSwapName, 10, false},
                                           RefusalCase{"C: named, room", "C:\\@!@#$^%.%()", -1, true},
                                           RefusalCase{"c: named in lower case", "c:\\@!@#$^%.%()", -1, true},
                                           RefusalCase{"the 1.44 MB diskette", "A:\\@!@#$^%.%()", -1, false},
                                           RefusalCase{"an alias of the diskette", "D:\\@!@#$^%.%()", -1, false},
                                           RefusalCase{"no such drive", "Q:\\@!@#$^%.%()", -1, false},
                                           RefusalCase{"no name and no pages", "", -1, false}));

TEST_F(SwapSpaceTest, TheExitHandlerReleasesWhatIsStillHeld) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  // BootSwap does not call InitSwapSpace, so a test that relies on the exit handler calls it after
  // each boot.
  InitSwapSpace(cx.machine, st.SwapState);
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(5000), kSwapName));
  ASSERT_TRUE(SwapFileThere());
  Machine().system.RunExitHandlers();
  EXPECT_FALSE(st.SwapState.FileHeld);
  EXPECT_FALSE(SwapFileThere());

  // The second round boots with the default expanded memory, so the handler has pages to give back
  // where it had a file before.
  BootSwap();
  InitSwapSpace(cx.machine, st.SwapState);
  ASSERT_TRUE(PrepareSwap(cx.machine, st.SwapState, Top(5000), kSwapName));
  ASSERT_EQ(Machine().ems.EmsOpenHandles(), 1);
  Machine().system.RunExitHandlers();
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);
  EXPECT_FALSE(st.SwapState.EmsHeld);
}

}  // namespace
