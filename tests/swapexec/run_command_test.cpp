// Running commands with the player swapped out, through a real interpreter
// script: what the program sees, what it gets back, and every failure path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/ems.h"
#include "pc/exec.h"
#include "pc/system.h"
#include "pc/vectors.h"
#include "swap_fixture.h"
#include "swapexec/run_command.h"
#include "swapexec/swap_core.h"
#include "swapexec/swap_space.h"

namespace {

// Runs commands through RunCommandSwapped on a machine booted by BootSwap, which has to come
// before heap blocks, drive changes or test switches are set up. The atStart hook looks at the
// swap space at the moment the command starts, and the interpreter script's report shows what the
// command was given. Memory is judged by a picture taken after the heap is filled and compared
// with one taken after the run. The command's result, the open page handles and the swap file then
// tell whether reserved space was given back. The derived fixtures add parameters for the failure
// cases and for the two swap media.
class RunCommandTest : public SwapFixture {
 protected:
  // Leaves the free-block list longer than the largest free block.
  void CrowdTheHeap() {
    // Of 200 neighbouring 16-byte blocks every second one is freed, which leaves 100 holes that
    // cannot merge because a held block lies between them.
    std::vector<pc::Addr> blocks;
    for (int i = 0; i < 200; ++i) blocks.push_back(Machine().memory.GetMem(16));
    for (size_t i = 0; i < blocks.size(); i += 2) Machine().memory.FreeMem(blocks[i], 16);
    // Taking the largest free block leaves only small pieces, so a copy of the long free list no
    // longer fits anywhere.
    ASSERT_NE(Machine().memory.GetMem(Machine().memory.MaxAvail()), 0u);
    ASSERT_GT(Machine().memory.FreeListBytes(), Machine().memory.MaxAvail());
  }
  // Counts attempts to start a program, not successes: a COMSPEC that does not exist still gives
  // 1, while a run given up earlier gives 0.
  int Starts() const { return Machine().exec.LastExec().starts; }
};

// Follows one run on the expanded memory path: the range in the pages, the state the program
// starts in, and everything put back at the end.
TEST_F(RunCommandTest, ExpandedMemoryHoldsTheRangeWhileTheCommandRuns) {
  BootSwap();
  FillHeap();
  // Another program's page sits in the frame; it must be there afterwards.
  uint16_t other = 0, segment = 0;
  // This handle stays open to the end, so the count of open handles expected after the run is 1,
  // not 0.
  ASSERT_EQ(Machine().ems.EmsAllocatePages(1, other), 0);
  Machine().ems.EmsGetPageFrame(segment);
  Machine().ems.EmsMapPage(other, 0, 0);
  std::memset(Machine().ems.EmsFrame(segment), 0x5A, pc::kEmsPageBytes);

  const MemoryPicture before = PictureOfMemory(Machine().memory);
  // Covers just the part that is swapped, from the resident end to the heap pointer, so that a
  // change in it can be seen while the command runs.
  const uint64_t rangeBefore =
      Checksum(Machine().memory, Machine().memory.Layout().residentEnd, Machine().memory.HeapPtr());
  const uint32_t breakVector = Machine().memory.GetIntVec(pc::kCtrlBreakVector);
  const uint32_t ctrlCVector = Machine().memory.GetIntVec(pc::kCtrlCVector);
  std::vector<uint8_t> pagesSeen;
  uint32_t sizeSeen = 0;
  // Runs as the program starts, after the range was copied out and before it is copied back. An
  // ASSERT in here leaves only the lambda, so the sizes are checked again after the run.
  Machine().exec.ExecTestSwitches().atStart = [&] {
    sizeSeen = static_cast<uint32_t>(st.SwapState.SwapSize);
    ASSERT_TRUE(st.SwapState.EmsHeld);
    EXPECT_EQ(sizeSeen, Machine().memory.HeapPtr() - Machine().memory.Layout().residentEnd);
    // Rounds up to whole 16 KB pages: 40,000 bytes give 56,383 / 16,384 = 3 pages.
    const uint16_t pages = static_cast<uint16_t>((sizeSeen + 16383) / 16384);
    EXPECT_EQ(Machine().ems.EmsCallCounters().lastAllocatedPages, pages);
    EXPECT_NE(Checksum(Machine().memory, Machine().memory.Layout().residentEnd, Machine().memory.HeapPtr()),
              rangeBefore)
        << "the program got the memory";
    for (uint16_t p = 0; p < pages; ++p) {
      const uint8_t* page = Machine().ems.EmsPeekPage(st.SwapState.EmsPagesHandle, p);
      ASSERT_NE(page, nullptr);
      pagesSeen.insert(pagesSeen.end(), page, page + 16384);
    }
  };
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "echo hello", kSwapName), 0);
  ASSERT_GT(sizeSeen, 0u);
  // With a range that filled its last page exactly, the check of the unwritten rest below would
  // look at nothing and pass.
  ASSERT_NE(sizeSeen % 16384, 0u) << "the range should end inside a page";
  ASSERT_EQ(pagesSeen.size() % 16384, 0u);
  // Keeps the comparison below from reading past the collected pages if the hook stopped early.
  ASSERT_GE(pagesSeen.size(), sizeSeen);
  // The pages held the range as it is now; the rest of the last page was
  // never written.
  EXPECT_EQ(std::memcmp(pagesSeen.data(), Machine().memory.At(Machine().memory.Layout().residentEnd), sizeSeen), 0);
  // Unwritten page bytes read 0xE5. For a range of 40,000 bytes in 3 pages, these are the last
  // 9,152 of 49,152 bytes.
  EXPECT_TRUE(std::all_of(pagesSeen.begin() + sizeSeen, pagesSeen.end(), [](uint8_t b) { return b == 0xE5; }));

  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 1);
  EXPECT_EQ(Machine().ems.EmsCallCounters().releases, 1);
  EXPECT_EQ(Machine().ems.EmsFrame(segment)[0], 0x5A) << "the page map was not restored";
  EXPECT_FALSE(st.SwapState.EmsHeld);
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"argc=2", "arg=/C", "arg=echo hello", "swap=none"}));

  const pc::ExecRecord& r = Machine().exec.LastExec();
  EXPECT_EQ(r.blockParagraphs, 0x40);  // PSP up to the resident end
  // During the run both break vectors point to a handler that is a lone IRET (0xCF), so a
  // Ctrl-Break or Ctrl-C interrupt returns at once and does not enter code that was swapped out.
  EXPECT_EQ(r.ctrlBreakVector, NullHandlerVector());
  EXPECT_EQ(r.ctrlCVector, NullHandlerVector());
  EXPECT_EQ(Machine().memory.Image()[pc::LinearAddr(NullHandlerVector())], 0xCF);
  EXPECT_TRUE(r.startupVectors);
  // The word at offset 2Ch of the PSP, low byte first, is the player's own environment segment;
  // the program is started with the same one.
  EXPECT_EQ(r.environmentSegment,
            Machine().memory.At(pc::kPspAddr)[0x2C] | Machine().memory.At(pc::kPspAddr)[0x2D] << 8);
  // The startup vectors hold only while the program runs; afterwards the player's own are in force
  // again.
  EXPECT_FALSE(Machine().vectors.StartupVectorsInForce());
  EXPECT_EQ(Machine().memory.GetIntVec(pc::kCtrlBreakVector), breakVector);
  EXPECT_EQ(Machine().memory.GetIntVec(pc::kCtrlCVector), ctrlCVector);

  auto events = Events("exec");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Str("program"), InterpreterPath());
  EXPECT_EQ(events[0].Str("tail"), "/C echo hello");
  EXPECT_EQ(events[0].Num("result"), 0);
}

// The trace tells what the command was given: a command text with a NUL in
// it reaches the command only up to the NUL, and so does its trace.
TEST_F(RunCommandTest, TheTraceShowsOnlyWhatTheCommandReceives) {
  BootSwap();
  // The explicit length of 26 keeps the NUL and the 18 characters behind it in the string; without
  // it the string would end after "echo hi".
  const std::string command("echo hi\0 rm -rf everything", 26);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, command, kSwapName), 0);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "arg=echo hi");
  auto events = Events("exec");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Str("tail"), "/C echo hi");
}

TEST_F(RunCommandTest, TheSwapFileHoldsTheRangeWhileTheCommandRuns) {
  SwapSetup s;
  // Without expanded memory the range has to go to the swap file.
  s.emsKb = 0;
  BootSwap(s);
  FillHeap();
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  int32_t sizeSeen = 0;
  Machine().exec.ExecTestSwitches().atStart = [&] { sizeSeen = st.SwapState.SwapSize; };
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), 0);
  // More than one 32 KB chunk and a partial last one, so both the repeated copy and the short
  // remainder are exercised.
  ASSERT_GT(sizeSeen, 32768);
  ASSERT_NE(sizeSeen % 32768, 0) << "the range should end inside a chunk";
  EXPECT_EQ(ReportLines(),
            (std::vector<std::string>{"argc=2", "arg=/C", "arg=dir", "swap=" + std::to_string(sizeSeen)}));
  EXPECT_FALSE(SwapFileThere());
  EXPECT_FALSE(st.SwapState.FileHeld);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
}

TEST_F(RunCommandTest, ALeftoverSwapFileIsReplaced) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  uint16_t h = 0;
  // The run's own file, left by a command run that did not give it back.
  Machine().files.KeepPrivate(kSwapName);
  // Hidden and system attributes with 100,000 bytes of junk: the size reported below must be that
  // of the new range, so neither the old file's length nor its attributes may get in the way.
  ASSERT_EQ(Machine().files.DosCreate(kSwapName, pc::kAttrHidden | pc::kAttrSystem, h), 0);
  std::vector<uint8_t> junk(100000, 0x77);
  uint32_t written = 0;
  Machine().files.DosWrite(h, junk.data(), static_cast<uint32_t>(junk.size()), written);
  Machine().files.DosClose(h);
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "ver", kSwapName), 0);
  const int32_t size = static_cast<int32_t>(Machine().memory.HeapPtr() - Machine().memory.Layout().residentEnd);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "swap=" + std::to_string(size));
  EXPECT_FALSE(SwapFileThere());
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
}

// No heap block was ever freed here, so there is no free list to save, and the heap pointer must
// end where it began.
TEST_F(RunCommandTest, AnEmptyFreeListTakesNoBlock) {
  BootSwap();
  ASSERT_EQ(Machine().memory.FreeListBytes(), 0u);
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "cls", kSwapName), 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  EXPECT_EQ(Machine().memory.HeapPtr(), pc::kHeapOrg);
}

TEST_F(RunCommandTest, NoRoomForTheFreeListCopyGivesMinusOne) {
  BootSwap();
  CrowdTheHeap();
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), -1);
  EXPECT_EQ(Starts(), 0);
  // The run gives up before any swap space is reserved, so there is nothing to release; the trace
  // still records it, with -1 as the result.
  EXPECT_EQ(Machine().ems.EmsCallCounters().allocations, 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  ASSERT_EQ(Events("exec").size(), 1u);
  EXPECT_EQ(Events("exec")[0].Num("result"), -1);
}

struct NoSpaceCase {
  const char* what;
  const char* name;
  // 0 makes C: a full disk; -1 stands in the cases where the name is the reason for the refusal,
  // not the room.
  int64_t freeOnC;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from RunCommandTest.
class NoSwapSpaceTest : public RunCommandTest, public ::testing::WithParamInterface<NoSpaceCase> {};

TEST_P(NoSwapSpaceTest, GivesMinusFiveWithTheListPutBack) {
  SwapSetup s;
  s.emsKb = 0;
  BootSwap(s);
  FillHeap();
  pc::DriveSetup c = pc::FixedDiskDrive(2, dir.Path());
  c.freeBytes = GetParam().freeOnC;
  // Replaces C: with a drive on the same directory, so that only the free space it reports
  // differs.
  Machine().drives.SetDrive('C', c);
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", GetParam().name), -5) << GetParam().what;
  EXPECT_EQ(Starts(), 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  EXPECT_FALSE(SwapFileThere());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoSwapSpaceTest,
                         ::testing::Values(NoSpaceCase{"a full disk", kSwapName, 0},
                                           NoSpaceCase{"the diskette drive", "A:\\@!@#$^%.%()", -1},
                                           NoSpaceCase{"no name", "", -1}));

struct StartFailureCase {
  const char* what;
  bool withComspec;
  const char* program;  // below the directory; "" for COMSPEC itself missing
  // DOS error codes: 2 file not found, 3 path not found, 5 access denied, 11 invalid format.
  int result;
};

class StartFailureTest : public RunCommandTest, public ::testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailureTest, TheDosErrorComesBackAndMemoryIsIntact) {
  const StartFailureCase& c = GetParam();
  TempDir scratch;
  SwapSetup s;
  s.withComspec = c.withComspec;
  if (c.withComspec) s.comspec = dir.File(c.program);
  dir.Write("plain.txt", "not a program\n");
  dir.Write("noshebang", "echo hi\n");
  // Executable but without a "#!" line, so the system finds the file and may run it, yet does not
  // know its format: error 11, not 5.
  chmod(dir.File("noshebang").c_str(), 0755);
  BootSwap(s);
  FillHeap();
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), c.result) << c.what;
  EXPECT_EQ(Starts(), 1) << c.what;
  EXPECT_EQ(PictureOfMemory(Machine().memory), before) << c.what;
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0) << c.what;
  // The block must have grown back to its full size, counted in 16-byte paragraphs from the PSP to
  // the heap end and rounded up.
  EXPECT_EQ(Machine().memory.BlockParagraphs(), (Machine().memory.Layout().heapEnd - pc::kPspAddr + 15) / 16) << c.what;
  EXPECT_FALSE(dir.Exists("report.txt")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFailureTest,
                         ::testing::Values(StartFailureCase{"no COMSPEC", false, "", 2},
                                           StartFailureCase{"no such program", true, "nothere.sh", 2},
                                           StartFailureCase{"no such directory", true, "none/interp.sh", 3},
                                           StartFailureCase{"a directory", true, ".", 5},
                                           StartFailureCase{"not executable", true, "plain.txt", 5},
                                           StartFailureCase{"not a program", true, "noshebang", 11}));

// A result of 0 says that the program was started and memory came back; the program's own exit
// code, 7 here, is asked for separately.
TEST_F(RunCommandTest, AProgramThatFailsStillStarted) {
  SwapSetup s;
  s.environment = {{"LL_EXIT", "7"}};
  BootSwap(s);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "false", kSwapName), 0);
  EXPECT_EQ(Machine().exec.DosChildExitCode(), 7);
}

// The parameter is the expanded memory in KB: 4096 swaps to pages, 0 to the file.
class TwoRunsTest : public RunCommandTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(TwoRunsTest, EachRunReservesAndReleasesItsOwnSpace) {
  SwapSetup s;
  s.emsKb = GetParam();
  BootSwap(s);
  FillHeap();
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  std::vector<int> heldDuring;
  Machine().exec.ExecTestSwitches().atStart = [&] {
    // Notes the number of open handles for a run in pages and -1 for a run in the file, so the
    // list shows the medium of both runs.
    heldDuring.push_back(st.SwapState.EmsHeld ? Machine().ems.EmsOpenHandles() : -1);
  };
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "one", kSwapName), 0);
  EXPECT_FALSE(st.SwapState.EmsHeld || st.SwapState.FileHeld);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "two", kSwapName), 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);
  EXPECT_FALSE(SwapFileThere());
  const std::vector<std::string> lines = ReportLines();
  // The script adds to its report: two runs of four lines, with the command text at indexes 2 and
  // 6 and the swap size at 3 and 7.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], "arg=one");
  EXPECT_EQ(lines[6], "arg=two");
  if (GetParam() > 0) {
    EXPECT_EQ(heldDuring, (std::vector<int>{1, 1}));
    EXPECT_EQ(Machine().ems.EmsCallCounters().allocations, 2);
    EXPECT_EQ(Machine().ems.EmsCallCounters().releases, 2);
  } else {
    EXPECT_EQ(heldDuring, (std::vector<int>{-1, -1}));
    // Equal file sizes show that the first run left nothing behind on the heap that would make the
    // second range longer.
    EXPECT_EQ(lines[3], lines[7]);
    EXPECT_NE(lines[3], "swap=none");
  }
}

INSTANTIATE_TEST_SUITE_P(Media, TwoRunsTest, ::testing::Values(4096u, 0u));

struct TailCase {
  size_t commandLength;
  // The tail holds at most 126 characters, and "/C " takes 3 of them, so 123 remain for the
  // command: 123 pass whole, 124 lose one.
  size_t received;
};

class TailTest : public RunCommandTest, public ::testing::WithParamInterface<TailCase> {};

TEST_P(TailTest, TheTailIsCutTo126Characters) {
  BootSwap();
  std::string command;
  // A repeating alphabet, so text that was shifted or cut at the wrong end would not match the
  // expected prefix.
  for (size_t i = 0; i < GetParam().commandLength; ++i) command.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, command, kSwapName), 0);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "arg=" + command.substr(0, GetParam().received));
  EXPECT_EQ(Machine().exec.LastExec().tail.size(), 3 + GetParam().received);
}

// 300 lies beyond what one byte can count; a length wrapped to a byte would let only 44 characters
// through.
INSTANTIATE_TEST_SUITE_P(Lengths, TailTest,
                         ::testing::Values(TailCase{80, 80}, TailCase{122, 122}, TailCase{123, 123}, TailCase{124, 123},
                                           TailCase{255, 123}, TailCase{300, 123}));

TEST_F(RunCommandTest, TheTextStaysOneArgumentAndCannotChooseTheProgram) {
  BootSwap();
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "  echo a; rm -rf x \"q\" $(id) `id` > out", kSwapName), 0);
  EXPECT_EQ(ReportLines(), (std::vector<std::string>{"argc=2", "arg=/C",
                                                     "arg=  echo a; rm -rf x \"q\" $(id) `id` > out", "swap=none"}));
  // A shell that had read the text as a command line would have created this file for the
  // redirection.
  EXPECT_FALSE(dir.Exists("out"));
}

TEST_F(RunCommandTest, ThePcsCharactersReachTheProgramAsUtf8) {
  BootSwap();
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "type caf\x82.txt \xC4\xC4", kSwapName), 0);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "arg=type caf\u00e9.txt \u2500\u2500");
}

TEST_F(RunCommandTest, TheProgramNameIsCutTo63Characters) {
  std::string name = "p";
  while (dir.Path().size() + 1 + name.size() < 63) name += "x";
  SwapSetup s;
  // The configured name is longer than 63 characters, and the cut falls just where the name of the
  // script written below ends.
  s.comspec = dir.File(name) + "-beyond-the-cut";
  BootSwap(s);
  const std::string program = WriteScript(name, kReportingInterpreter);
  // Also fails when the temporary directory's path is so long that no name of 63 characters can be
  // built.
  ASSERT_EQ(program.size(), 63u);
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), 0);
  EXPECT_EQ(Machine().exec.LastExec().programName, program);
  EXPECT_EQ(ReportLines().size(), 4u);
}

TEST_F(RunCommandTest, ABlockThatCannotShrinkStartsNothing) {
  BootSwap();
  FillHeap();
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  // 0 lets the first change of the block's size fail, which is the shrinking before the start; 1,
  // as in FatalTest, lets that pass and fails the growing back.
  Machine().exec.ExecTestSwitches().failSetBlockAfter = 0;
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), 1);
  EXPECT_EQ(Starts(), 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);
}

TEST_F(RunCommandTest, APageThatCannotBeMappedOutStartsNothing) {
  BootSwap();
  FillHeap();
  uint16_t other = 0, segment = 0;
  Machine().ems.EmsAllocatePages(1, other);
  Machine().ems.EmsGetPageFrame(segment);
  Machine().ems.EmsMapPage(other, 0, 0);
  std::memset(Machine().ems.EmsFrame(segment), 0x5A, 32);
  const MemoryPicture before = PictureOfMemory(Machine().memory);
  // Set after the mapping above, so that the count begins with the run's own mappings. The failure
  // comes when part of the range is already in pages.
  Machine().ems.EmsTestSwitches().failMapAfter = 2;  // the third of three pages fails
  EXPECT_EQ(RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName), 1);
  EXPECT_EQ(Starts(), 0);
  EXPECT_EQ(PictureOfMemory(Machine().memory), before);
  // The one left is the other program's handle; the pages reserved for the run were released
  // despite the failure.
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 1);
  Machine().ems.EmsTestSwitches().failMapAfter = -1;
  EXPECT_EQ(Machine().ems.EmsFrame(segment)[0], 0x5A) << "the page map was not restored";
}

// Failures that come after the program has used the memory: the range cannot be brought back, so
// there is no player left to return an error to.
struct FatalCase {
  const char* what;
  uint32_t emsKb;
  int failSetBlockAfter;  // -1: no failure
  bool failMapsBack;
  bool truncateSwapFile;
};

class FatalTest : public RunCommandTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalTest, ThePlayerEndsWithExitCode1AndNoExitHandlers) {
  const FatalCase& c = GetParam();
  SwapSetup s;
  s.emsKb = c.emsKb;
  if (c.truncateSwapFile) s.comspec = dir.File("truncate.sh");
  BootSwap(s);
  // Emptying the file leaves its name in place, so the loss shows only when the range is read
  // back, and SwapFileThere still holds afterwards.
  WriteScript("truncate.sh", "for f in $LL_SWAPFILE; do : > \"$f\"; done\n");
  // Done ahead of the run as in RunTimeErrorTest, where the exit handler releases the space; that
  // it is still held here shows that no handler ran.
  InitSwapSpace(cx.machine, st.SwapState);
  FillHeap();
  Machine().exec.ExecTestSwitches().failSetBlockAfter = c.failSetBlockAfter;
  Machine().exec.ExecTestSwitches().atStart = [&] {
    // Armed only once the program starts, so copying out is not disturbed. One mapping on the way
    // back works and the next fails, which needs a range of at least two pages.
    if (c.failMapsBack) Machine().ems.EmsTestSwitches().failMapAfter = 1;
  };
  std::string reason;
  EXPECT_EQ(RunUntilEnd([this] { RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName); }, &reason), 1)
      << c.what;
  EXPECT_EQ(Starts(), 1) << c.what;
  // The end went straight through DOS: the swap space is still held.
  if (c.emsKb > 0) {
    EXPECT_EQ(Machine().ems.EmsOpenHandles(), 1) << c.what;
  } else {
    EXPECT_TRUE(SwapFileThere()) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalTest,
                         ::testing::Values(FatalCase{"no growing back (pages)", 4096, 1, false, false},
                                           FatalCase{"no growing back (file)", 0, 1, false, false},
                                           FatalCase{"a page that cannot be mapped back", 4096, -1, true, false},
                                           FatalCase{"a swap file cut short", 0, -1, false, true}));

class RunTimeErrorTest : public RunCommandTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RunTimeErrorTest, TheExitHandlerReleasesTheSwapSpace) {
  SwapSetup s;
  s.emsKb = GetParam();
  BootSwap(s);
  InitSwapSpace(cx.machine, st.SwapState);
  bool heldThen = false;
  Machine().exec.ExecTestSwitches().atStart = [&] {
    heldThen = st.SwapState.EmsHeld || SwapFileThere();
    // Ends the player from inside the hook, while the range is swapped out, so the normal release
    // after the command is never reached.
    pc::Halt(9, "a run-time error while the command ran");
  };
  EXPECT_EQ(RunUntilEnd([this] { RunCommandSwapped(cx.machine, st.SwapState, "dir", kSwapName); }), 9);
  // Without this the checks below would also pass if no swap space had been reserved at all.
  EXPECT_TRUE(heldThen);
  EXPECT_EQ(Machine().ems.EmsOpenHandles(), 0);
  EXPECT_FALSE(SwapFileThere());
  EXPECT_FALSE(st.SwapState.EmsHeld || st.SwapState.FileHeld);
}

INSTANTIATE_TEST_SUITE_P(Media, RunTimeErrorTest, ::testing::Values(4096u, 0u));

}  // namespace
