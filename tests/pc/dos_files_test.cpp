// DOS names on the host's file system, handles, attributes and the file
// variables of the run time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"

namespace {

// Runs DOS file calls against a real host directory that stands in for drive C:. SetUp writes
// three files, one of them two directories deep, and boots the machine on that directory; the
// tests then go in by DOS name through Machine().files and look at the host side through dir_.
// Calls return 0 or an error number, and results come back through reference arguments. The later
// tests drive pc::RecordFile, which is built on the same files object and adds a name, an open
// state and its own error 103 for a file that is not open.
class DosFilesTest : public MachineFixture {
 protected:
  void SetUp() override {
    dir_.Write("DEMO.!00", "section zero");
    dir_.Write("lower.txt", "lower case");
    dir_.Write("Sub/Deeper/Note.TXT", "deep note");
    BootMachine({.driveC = dir_.Path()});
  }

  // The contents of the file the DOS name opens, or "error N".
  std::string ReadThrough(const std::string& dosName) {
    uint16_t h = 0;
    // A failed open leaves nothing to close. Its number becomes text so that one column of a table
    // can hold either contents or an error.
    if (int err = Machine().files.DosOpen(dosName, pc::OpenMode::Read, h)) return "error " + std::to_string(err);
    char buf[64] = {};
    uint32_t got = 0;
    EXPECT_EQ(Machine().files.DosRead(h, buf, sizeof buf, got), 0);
    // Only fifteen files can be open at once (see TheHandleTableRunsOut), so a long list of names
    // depends on this close.
    EXPECT_EQ(Machine().files.DosClose(h), 0);
    return std::string(buf, got);
  }

  TempDir dir_;
};

// The error tells where the walk stopped: 2 when only the last name is missing, 3 when a directory
// on the way is missing, is really a file, or lies above the root or on another drive. So
// SUB\NOSUCH.TXT gives 2 and NOSUCH\NOTE.TXT gives 3. A name with nothing left after the drive and
// separators counts as not found, and a directory gives 5 with or without a trailing separator.
TEST_F(DosFilesTest, NamesMapWithEitherSeparatorDriveAndAnyCase) {
  const struct {
    const char* name;
    const char* result;
  } cases[] = {
      {"DEMO.!00", "section zero"},
      {"demo.!00", "section zero"},
      {"C:DEMO.!00", "section zero"},
      {"c:\\demo.!00", "section zero"},
      {"\\DEMO.!00", "section zero"},
      {"LOWER.TXT", "lower case"},
      {"SUB\\DEEPER\\NOTE.TXT", "deep note"},
      {"Sub\\Deeper\\Note.TXT", "deep note"},  // there as written
      {"sub/deeper/note.txt", "deep note"},
      {"C:\\Sub/DEEPER\\note.TXT", "deep note"},
      {"SUB\\.\\DEEPER\\..\\DEEPER\\NOTE.TXT", "deep note"},
      {"NOSUCH.TXT", "error 2"},
      {"SUB\\NOSUCH.TXT", "error 2"},
      {"NOSUCH\\NOTE.TXT", "error 3"},
      {"DEMO.!00\\X", "error 3"},
      {"..\\DEMO.!00", "error 3"},
      {"D:\\DEMO.!00", "error 3"},
      {"", "error 2"},
      {"SUB", "error 5"},  // a directory is not a file
      {"C:", "error 2"},
      {"\\\\//", "error 2"},
      {"SUB\\", "error 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadThrough(c.name), c.result) << c.name;
}

TEST_F(DosFilesTest, OddNamesGiveErrorsNotCrashes) {
  EXPECT_EQ(ReadThrough(std::string(5000, 'A')), "error 2");  // longer than the host allows
  // The explicit length, 4 + 1 + 4 = 9, keeps the zero byte inside the string; without it the name
  // would end at DEMO.
  EXPECT_EQ(ReadThrough(std::string("DEMO\0.!00", 9)), "error 2");
  // A run of separators counts as one, so 300 of them still mean the root and do not make the name
  // too long.
  EXPECT_EQ(ReadThrough(std::string(300, '\\') + "DEMO.!00"), "section zero");
}

TEST_F(DosFilesTest, AnOpenThatFailsSaysWhyOfThePathItTried) {
  // A link's target is stored as text and resolved from the link's own directory. This one and the
  // one in Sub therefore point at themselves, while DANGLING.TXT points at a file that does not
  // exist.
  ASSERT_EQ(::symlink("LOOP.!00", dir_.File("LOOP.!00").c_str()), 0);
  ASSERT_EQ(::symlink("GONE.TXT", dir_.File("DANGLING.TXT").c_str()), 0);
  ASSERT_EQ(::symlink("LOOP.TXT", dir_.File("Sub/LOOP.TXT").c_str()), 0);
  const struct {
    std::string name;
    int err;
    const char* why;
  } cases[] = {
      {"NOSUCH.TXT", 2, "not found"},
      {"SUB\\NOSUCH.TXT", 2, "not found"},
      {"LOOP.!00", 2, "too many symbolic links"},
      {"loop.!00", 2, "too many symbolic links"},  // matched in another case, then looked at
      {"dangling.txt", 2, "not found"},
      {"Sub\\LOOP.TXT", 2, "too many symbolic links"},  // each directory there as written
      {"SUB\\loop.txt", 2, "too many symbolic links"},
      {"Sub\\Deeper\\NOSUCH", 2, "not found"},
      {std::string(300, 'N'), 2, "the name is too long"},
      {"SUB", 5, "is a directory"},
  };
  // DOS has one number, 2, for a missing file, a link loop and an overlong name; LastOpenFailure
  // tells them apart. It is read straight after the open it describes, because the next failure
  // gives its own text.
  for (const auto& c : cases) {
    uint16_t h = 0;
    EXPECT_EQ(Machine().files.DosOpen(c.name, pc::OpenMode::Read, h), c.err) << c.name;
    EXPECT_EQ(Machine().files.LastOpenFailure(), c.why) << c.name;
  }
}

// Parts that exist come back in the host's spelling, whatever case was asked for. A missing last
// name still gives a path, so that a file can be created there, but a missing directory gives an
// empty string.
TEST_F(DosFilesTest, HostPathOfNamesTheMatchedFile) {
  EXPECT_EQ(Machine().files.HostPathOf("sub\\deeper\\note.txt"), dir_.File("Sub/Deeper/Note.TXT"));
  EXPECT_EQ(Machine().files.HostPathOf("NEW.TXT"), dir_.File("NEW.TXT"));  // kept as written
  EXPECT_EQ(Machine().files.HostPathOf("NOSUCH\\NEW.TXT"), "");
}

TEST_F(DosFilesTest, ByDefaultTheRootIsTheHostsAndTheCurrentDirectoryOurs) {
  // Without a directory for drive C:, rooted names start at the host's root
  // and the rest at the process's current directory, ".." included.
  BootMachine({});
  // Taken from the running process, since the expected paths depend on where the tests are
  // started.
  const std::string here = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::current_path().parent_path().string();
  const struct {
    std::string name;
    std::string hostPath;
  } cases[] = {
      {"NEW.TXT", here + "/NEW.TXT"},
      {"C:NEW.TXT", here + "/NEW.TXT"},
      {".\\NEW.TXT", here + "/NEW.TXT"},
      {"..\\NEW.TXT", parent + "/NEW.TXT"},
      {"../NEW.TXT", parent + "/NEW.TXT"},
      {"\\NEW.TXT", "/NEW.TXT"},
      {"C:\\NEW.TXT", "/NEW.TXT"},
      {dir_.File("Sub/Deeper/Note.TXT"), dir_.File("Sub/Deeper/Note.TXT")},
      {dir_.File("SUB/deeper/note.txt"), dir_.File("Sub/Deeper/Note.TXT")},
      {"\\..\\NEW.TXT", ""},  // nothing above the root
  };
  // A host path also works as a rooted DOS name because forward slashes are accepted; SUB/deeper
  // comes back as Sub/Deeper, matched part by part from the host's root.
  for (const auto& c : cases) EXPECT_EQ(Machine().files.HostPathOf(c.name), c.hostPath) << c.name;
  EXPECT_EQ(ReadThrough(dir_.File("demo.!00")), "section zero");
}

TEST_F(DosFilesTest, CreateWriteSeekReadAndSize) {
  uint16_t h = 0;
  ASSERT_EQ(Machine().files.DosCreate("OUT.BIN", pc::kAttrNormal, h), 0);
  uint32_t n = 0;
  ASSERT_EQ(Machine().files.DosWrite(h, "0123456789", 10, n), 0);
  EXPECT_EQ(n, 10u);
  int32_t size = 0, at = 0;
  EXPECT_EQ(Machine().files.DosFileSize(h, size), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(Machine().files.DosSeek(h, 4), 0);
  char buf[8] = {};
  // Eight bytes are asked for at place 4 of ten, so six arrive and the position stops at 10.
  EXPECT_EQ(Machine().files.DosRead(h, buf, 8, n), 0);
  EXPECT_EQ(std::string(buf, n), "456789");  // a short read is no error
  EXPECT_EQ(Machine().files.DosTell(h, at), 0);
  EXPECT_EQ(at, 10);
  // A place before the start is refused with 25.
  EXPECT_EQ(Machine().files.DosSeek(h, -1), 25);
  EXPECT_EQ(Machine().files.DosClose(h), 0);
  EXPECT_EQ(dir_.Read("OUT.BIN"), "0123456789");
}

// The position told is where the next read or write lands: each step's
// told position is checked, and the file's bytes show where the writes went.
TEST_F(DosFilesTest, ThePositionToldFollowsReadsWritesAndSeeks) {
  uint16_t h = 0;
  ASSERT_EQ(Machine().files.DosCreate("POS.BIN", pc::kAttrNormal, h), 0);
  // One call and what must hold after it. The position is checked after a refused step too: the
  // seek to -1 gives 25 and must leave it at 4.
  struct Step {
    char op;  // w: write text, r: read count, s: seek to count, a: read count at place 0
    const char* text;
    int32_t count;
    int error;
    int32_t told;
  };
  const Step steps[] = {
      {'w', "0123456789", 0, 0, 10}, {'s', "", 3, 0, 3},    {'r', "", 4, 0, 7},   {'r', "", 8, 0, 10},
      {'a', "", 5, 0, 10},           {'w', "ab", 0, 0, 12}, {'s', "", 2, 0, 2},   {'w', "XY", 0, 0, 4},
      {'s', "", -1, 25, 4},          {'r', "", 2, 0, 6},    {'s', "", 12, 0, 12}, {'r', "", 4, 0, 12},
      {'s', "", 20, 0, 20},          {'w', "!", 0, 0, 21},
  };
  for (const Step& step : steps) {
    char buf[16] = {};
    uint32_t n = 0;
    int err = 0;
    switch (step.op) {
      case 'w': err = Machine().files.DosWrite(h, step.text, static_cast<uint32_t>(std::strlen(step.text)), n); break;
      case 'r': err = Machine().files.DosRead(h, buf, static_cast<uint32_t>(step.count), n); break;
      // The read at place 0 must not move the position: it stays at 10, and the write that follows
      // lands there and ends at 12.
      case 'a': err = Machine().files.DosReadAt(h, 0, buf, static_cast<uint32_t>(step.count), n); break;
      default: err = Machine().files.DosSeek(h, step.count); break;
    }
    // No step expects -1, so a DosTell that stored nothing would be noticed.
    int32_t at = -1;
    EXPECT_EQ(err, step.error) << step.op << step.count;
    EXPECT_EQ(Machine().files.DosTell(h, at), 0);
    EXPECT_EQ(at, step.told) << step.op << step.count << step.text;
  }
  EXPECT_EQ(Machine().files.DosClose(h), 0);
  // XY replaced bytes 2 and 3, and ab went on at 10. The seek to 20 passed the end at 12, so the
  // last write leaves bytes 12 to 19 as eight zeros before the mark.
  EXPECT_EQ(dir_.Read("POS.BIN"), std::string("01XY456789ab") + std::string(8, '\0') + "!");
}

TEST_F(DosFilesTest, ClosedAndUnknownHandlesAreInvalid) {
  uint16_t h = 0;
  ASSERT_EQ(Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Read, h), 0);
  EXPECT_GE(h, 5);  // 0..4 are the standard devices
  ASSERT_EQ(Machine().files.DosClose(h), 0);
  char buf[4];
  uint32_t got = 0;
  int32_t v = 0;
  EXPECT_EQ(Machine().files.DosRead(h, buf, 4, got), 6);
  EXPECT_EQ(Machine().files.DosClose(h), 6);
  // 999 is far beyond any handle the table can give, while 19 is a small number that was simply
  // not opened here.
  EXPECT_EQ(Machine().files.DosSeek(999, 0), 6);
  EXPECT_EQ(Machine().files.DosTell(19, v), 6);
}

TEST_F(DosFilesTest, TheHandleTableRunsOut) {
  uint16_t h = 0;
  int opened = 0;
  int err = 0;
  while ((err = Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Read, h)) == 0) ++opened;
  // The loop keeps its handles open on purpose, and the first open that finds no free entry gives
  // 4.
  EXPECT_EQ(err, 4);
  // DOS gives a program twenty handles by default; less the five standard devices, that leaves
  // fifteen.
  EXPECT_EQ(opened, 15);
  BootMachine({.driveC = dir_.Path()});  // a fresh machine closes them all
  EXPECT_EQ(Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Read, h), 0);
}

// Creating over an existing file normally empties it, but a hidden or system file refuses with 5
// until DosSetAttributes clears those bits. The attributes belong to the file and not to a
// spelling of its name, so swap.tmp finds them as well.
TEST_F(DosFilesTest, HiddenSystemFilesAreReplacedOnlyAfterTheirAttributesAreCleared) {
  uint16_t h = 0;
  ASSERT_EQ(Machine().files.DosCreate("SWAP.TMP", pc::kAttrHidden | pc::kAttrSystem, h), 0);
  Machine().files.DosClose(h);
  uint8_t attributes = 0;
  EXPECT_EQ(Machine().files.DosGetAttributes("swap.tmp", attributes), 0);
  EXPECT_EQ(attributes, pc::kAttrHidden | pc::kAttrSystem);
  EXPECT_EQ(Machine().files.DosCreate("SWAP.TMP", pc::kAttrNormal, h), 5);
  EXPECT_EQ(Machine().files.DosSetAttributes("SWAP.TMP", pc::kAttrNormal), 0);
  EXPECT_EQ(Machine().files.DosCreate("SWAP.TMP", pc::kAttrNormal, h), 0);
  Machine().files.DosClose(h);
  EXPECT_EQ(Machine().files.DosDelete("SWAP.TMP"), 0);
  EXPECT_FALSE(dir_.Exists("SWAP.TMP"));
  EXPECT_EQ(Machine().files.DosDelete("SWAP.TMP"), 2);
  EXPECT_EQ(Machine().files.DosSetAttributes("SWAP.TMP", 0), 2);
}

// The attribute is enforced when the file is opened, not at the first write: both writing modes
// fail with 5, as does deletion, and reading still works.
TEST_F(DosFilesTest, ReadOnlyFilesOpenForReadingOnlyAndStay) {
  ASSERT_EQ(Machine().files.DosSetAttributes("DEMO.!00", pc::kAttrReadOnly), 0);
  uint16_t h = 0;
  EXPECT_EQ(Machine().files.DosOpen("DEMO.!00", pc::OpenMode::ReadWrite, h), 5);
  EXPECT_EQ(Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Write, h), 5);
  EXPECT_EQ(Machine().files.DosDelete("DEMO.!00"), 5);
  EXPECT_EQ(Machine().files.DosOpen("DEMO.!00", pc::OpenMode::Read, h), 0);
  EXPECT_TRUE(dir_.Exists("DEMO.!00"));
}

TEST_F(DosFilesTest, RecordFileReadsAsTheRunTimeDoes) {
  pc::RecordFile f(Machine().files);
  f.Assign("demo.!00");
  ASSERT_EQ(f.Reset(), 0);
  EXPECT_FALSE(f.Eof());
  int32_t size = -1;
  EXPECT_EQ(f.FileSize(size), 0);
  // Sizes and positions are counted in bytes here: "section zero" is 12.
  EXPECT_EQ(size, 12);
  char buf[7] = {};
  uint32_t got = 0;
  EXPECT_EQ(f.BlockRead(buf, 7, got), 0);
  EXPECT_EQ(std::string(buf, got), "section");
  EXPECT_EQ(f.FilePos(), 7);
  // Skips the space at place 7. Seven bytes are then asked for, but only the four of "zero"
  // remain, which puts the file at its end.
  EXPECT_EQ(f.Seek(8), 0);
  EXPECT_EQ(f.BlockRead(buf, 7, got), 0);
  EXPECT_EQ(std::string(buf, got), "zero");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), 103);  // not open
  EXPECT_EQ(f.BlockRead(buf, 1, got), 103);
  // A closed file reports its end, so a loop that reads until Eof also stops on one.
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.FileSize(size), 103);
  // The failed call overwrites the 12 stored earlier, so the caller is not left with an old size.
  EXPECT_EQ(size, 0);
}

// A read at a place: what lies there, short at the end, nothing past it,
// and the file's own position where it was.
TEST_F(DosFilesTest, RecordFileReadsAtAPlaceLeavingItsPosition) {
  pc::RecordFile f(Machine().files);
  f.Assign("demo.!00");
  ASSERT_EQ(f.Reset(), 0);
  char buf[8] = {};
  uint32_t got = 0;
  // No read in the table would end at 2, so a position that moved would show. Starting at 12, the
  // end, is an empty read without error, whereas -1 is refused with 25.
  ASSERT_EQ(f.Seek(2), 0);
  struct Case {
    int32_t at;
    uint32_t count;
    int error;
    std::string bytes;
  };
  const Case cases[] = {{8, 4, 0, "zero"}, {8, 8, 0, "zero"}, {0, 7, 0, "section"}, {12, 4, 0, ""}, {-1, 4, 25, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(f.BlockReadAt(c.at, buf, c.count, got), c.error) << c.at;
    EXPECT_EQ(std::string(buf, got), c.bytes) << c.at;
    EXPECT_EQ(f.FilePos(), 2) << c.at;
  }
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.BlockReadAt(0, buf, 1, got), 103);
}

TEST_F(DosFilesTest, RecordFileOpensReadOnly) {
  pc::RecordFile f(Machine().files);
  f.Assign("DEMO.!00");
  ASSERT_EQ(f.Reset(), 0);
  uint32_t written = 0;
  // Reset opens for reading only; the test asks for some error, not a particular one, and for no
  // bytes counted or changed.
  EXPECT_NE(f.BlockWrite("x", 1, written), 0);
  EXPECT_EQ(written, 0u);
  f.Close();
  EXPECT_EQ(dir_.Read("DEMO.!00"), "section zero");
}

TEST_F(DosFilesTest, RecordFileErrorsComeBackAndRewriteErases) {
  pc::RecordFile missing(Machine().files);
  missing.Assign("NOSUCH.!00");
  EXPECT_EQ(missing.Reset(), 2);
  EXPECT_FALSE(missing.open);

  pc::RecordFile scratch(Machine().files);
  // Punctuation reaches the host unchanged, since dir_ finds the file under the same spelling.
  scratch.Assign("!@$%^.()");
  ASSERT_EQ(scratch.Rewrite(), 0);
  uint32_t written = 0;
  EXPECT_EQ(scratch.BlockWrite("ab", 2, written), 0);
  EXPECT_EQ(scratch.Close(), 0);
  EXPECT_EQ(dir_.Read("!@$%^.()"), "ab");
  // The variable keeps its assigned name after Close, which is how Erase knows what to delete.
  EXPECT_EQ(scratch.Erase(), 0);
  EXPECT_FALSE(dir_.Exists("!@$%^.()"));
}

// Here the two layers differ: DosOpen refuses an empty name with 2, but a RecordFile takes it as
// the standard input.
TEST_F(DosFilesTest, AnEmptyNameIsTheStandardInputAndOpens) {
  pc::RecordFile f(Machine().files);
  f.Assign("");
  EXPECT_EQ(f.Reset(), 0);
  char buf[4];
  // Starts at 9 so that the 0 checked below must have been stored by the read.
  uint32_t got = 9;
  EXPECT_EQ(f.BlockRead(buf, 4, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(f.Close(), 0);
}

// Any error ends the run by throwing RunEnded, with the error number as exit code, a one-line
// reason that names it, and the exit handlers still to be run.
TEST_F(DosFilesTest, MustSucceedEndsTheRunWithTheErrorNumber) {
  pc::MustSucceed(0);  // nothing happens
  try {
    pc::MustSucceed(2);
    FAIL() << "MustSucceed returned";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 2);
    EXPECT_NE(ended.reason.find("error 2"), std::string::npos) << ended.reason;
    EXPECT_EQ(ended.reason.find('\n'), std::string::npos);
    EXPECT_TRUE(ended.runExitHandlers);
  }
}

}  // namespace
