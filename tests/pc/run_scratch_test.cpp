// The run's own scratch files: a kept DOS name stands for a file of this run
// alone, made afresh beside where the name leads, never through a name that
// is there; dead runs' files are cleaned, live runs' files are not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "pc/dos_files.h"
#include "pc/run_scratch.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"

namespace {

constexpr char kBase[] = "@!@#$^%.%()";

class RunScratchTest : public MachineFixture {
 protected:
  void SetUp() override { BootMachine({.driveC = dir_.Path()}); }

  // Creates the kept name through DOS, writes `bytes` and closes it.
  int CreateAndWrite(const std::string& dosName, const std::string& bytes) {
    uint16_t h = 0;
    if (int err = Machine().files.DosCreate(dosName, pc::kAttrHidden | pc::kAttrSystem, h)) return err;
    uint32_t written = 0;
    EXPECT_EQ(Machine().files.DosWrite(h, bytes.data(), static_cast<uint32_t>(bytes.size()), written), 0);
    EXPECT_EQ(Machine().files.DosClose(h), 0);
    return 0;
  }

  // Drops the machine (as the end of a run does) for one elsewhere.
  void ShutDown() { BootMachine({.driveC = elsewhere_.Path()}); }

  // The id of a process that has ended (and been waited for).
  static pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }

  TempDir dir_;
  TempDir elsewhere_;
};

TEST(RunScratchNames, AreTheBaseWithTheProcessAndRandomLetters) {
  const std::string a = pc::RunScratchName(kBase);
  const std::string b = pc::RunScratchName(kBase);
  EXPECT_NE(a, b);
  pid_t pid = 0;
  ASSERT_TRUE(pc::IsRunScratchName(a, kBase, pid)) << a;
  EXPECT_EQ(pid, ::getpid());
  const struct {
    std::string entry;
    bool scratch;
  } cases[] = {
      {std::string(kBase), false},
      {std::string(kBase) + ".", false},
      {std::string(kBase) + ".123", false},
      {std::string(kBase) + ".123-", false},
      {std::string(kBase) + ".123-abcdefABCD12", true},
      {std::string(kBase) + ".123-abcdefABCD1", false},     // one letter short
      {std::string(kBase) + ".123-abcdefABCD123", false},   // one too many
      {std::string(kBase) + ".12a-abcdefABCD12", false},
      {std::string(kBase) + ".0-abcdefABCD12", false},
      {std::string(kBase) + ".123-abcdef/BCD12", false},
      {std::string("x") + kBase + ".123-abcdefABCD12", false},
      {"other.123-abcdefABCD12", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::IsRunScratchName(c.entry, kBase, pid), c.scratch) << c.entry;
}

TEST_F(RunScratchTest, AKeptNameIsAPrivateFileOfTheRunAndGoesWithIt) {
  Machine().files.KeepPrivate(kBase);
  ASSERT_EQ(CreateAndWrite(kBase, "memory"), 0);
  const std::string host = Machine().files.HostPathOf(kBase);
  EXPECT_EQ(host.rfind(dir_.Path() + "/" + kBase + ".", 0), 0u) << host;
  EXPECT_FALSE(dir_.Exists(kBase));
  struct stat file {};
  ASSERT_EQ(::lstat(host.c_str(), &file), 0);
  EXPECT_TRUE(S_ISREG(file.st_mode));
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  // Read back through DOS, and gone with the machine (no delete asked).
  uint16_t h = 0;
  ASSERT_EQ(Machine().files.DosOpen(kBase, pc::OpenMode::Read, h), 0);
  char buf[16] = {};
  uint32_t got = 0;
  EXPECT_EQ(Machine().files.DosRead(h, buf, sizeof buf, got), 0);
  EXPECT_EQ(std::string(buf, got), "memory");
  Machine().files.DosClose(h);
  ShutDown();
  EXPECT_TRUE(dir_.ScratchFiles(kBase).empty());
}

TEST_F(RunScratchTest, NamesPlantedWhereTheFileGoesAreNeverWrittenThrough) {
  elsewhere_.Write("target", "precious");
  ASSERT_EQ(::symlink(elsewhere_.File("target").c_str(), dir_.File(kBase).c_str()), 0);
  // The run's own name too, once it is known: a link planted there is
  // stepped round, not followed.
  Machine().files.KeepPrivate(kBase);
  const std::string first = Machine().files.HostPathOf(kBase);
  ASSERT_EQ(::symlink(elsewhere_.File("missing").c_str(), first.c_str()), 0);
  ASSERT_EQ(CreateAndWrite(kBase, "memory"), 0);
  EXPECT_NE(Machine().files.HostPathOf(kBase), first);
  // A hard link at the new name is not written through either: the run's
  // next create makes its file anew.
  const std::string second = Machine().files.HostPathOf(kBase);
  ASSERT_EQ(Machine().files.DosSetAttributes(kBase, pc::kAttrNormal), 0);
  ASSERT_EQ(Machine().files.DosDelete(kBase), 0);
  ASSERT_EQ(::link(elsewhere_.File("target").c_str(), second.c_str()), 0);
  ASSERT_EQ(CreateAndWrite(kBase, "again"), 0);
  EXPECT_EQ(elsewhere_.Read("target"), "precious");
  EXPECT_FALSE(elsewhere_.Exists("missing"));
  struct stat file {};
  ASSERT_EQ(::lstat(dir_.File(kBase).c_str(), &file), 0);
  EXPECT_TRUE(S_ISLNK(file.st_mode));
  ShutDown();
  // What others planted stays; only the run's own file went.
  EXPECT_EQ(dir_.ScratchFiles(kBase).size(), 3u);
  EXPECT_EQ(elsewhere_.Read("target"), "precious");
}

TEST_F(RunScratchTest, TheFilesOfDeadRunsAreCleanedAndOfLiveOnesKept) {
  const std::string dead = std::string(kBase) + "." + std::to_string(DeadPid()) + "-abcdefABCD12";
  const std::string live = std::string(kBase) + ".1-abcdefABCD12";  // init is always there
  const std::string deadLink = std::string(kBase) + "." + std::to_string(DeadPid()) + "-zzzzzzzzzzzz";
  dir_.Write(dead, "old memory");
  dir_.Write(live, "another run's");
  ASSERT_EQ(::symlink(elsewhere_.File("target").c_str(), dir_.File(deadLink).c_str()), 0);
  Machine().files.KeepPrivate(kBase);
  EXPECT_FALSE(dir_.Exists(dead));
  EXPECT_EQ(dir_.Read(live), "another run's");
  struct stat file {};
  EXPECT_EQ(::lstat(dir_.File(deadLink).c_str(), &file), 0) << "only regular files are removed";
}

TEST_F(RunScratchTest, TheRunsOwnHiddenFileIsReplacedOnceSetNormal) {
  Machine().files.KeepPrivate(kBase);
  ASSERT_EQ(CreateAndWrite(kBase, "left over"), 0);
  uint16_t h = 0;
  EXPECT_EQ(Machine().files.DosCreate(kBase, pc::kAttrNormal, h), 5) << "a hidden file is not replaced";
  ASSERT_EQ(Machine().files.DosSetAttributes(kBase, pc::kAttrNormal), 0);
  ASSERT_EQ(CreateAndWrite(kBase, ""), 0);
  EXPECT_EQ(dir_.ScratchFiles(kBase).size(), 1u);
  uint8_t attributes = 0;
  ASSERT_EQ(Machine().files.DosGetAttributes(kBase, attributes), 0);
  EXPECT_EQ(attributes, pc::kAttrHidden | pc::kAttrSystem);
}

}  // namespace
