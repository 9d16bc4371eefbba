// Every output the player is asked for either gets there whole or fails
// the run (exit code 74) with a line that names it: a disk that fills up
// (a preloaded shim, /dev/full, a small tmpfs when root), a close that
// fails late, standard output that cannot be written. Whole-file results
// never leave a cut file or spoil the file they would replace, and no name
// planted where an output goes is written through.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"

namespace {

constexpr int kExitOutputFailed = 74;

constexpr const char* kSource = R"(
[presentation]
name = "OUTS"

[[section]]
[[section.frame]]
type = "P"
screen = "A tune"
tune = [[440, 300], ["rest", 100], [262, 200]]

[[section.frame]]
type = "A"
screen = "Press a key"
)";

// One output option, where it goes in the test's folder, and what the
// line that reports it says.
struct Output {
  const char* option;
  const char* name;
  const char* says;
  bool whole;  // a whole-file result: nothing of it is left when it fails
};

const Output kOutputs[] = {
    {"--trace", "run.jsonl", "the trace file", false},
    {"--dump-screen", "screen.bin", "the screen dump", true},
    {"--frame-log", "frames.log", "the frame log", false},
    {"--record-cast", "run.cast", "the terminal recording", true},
    {"--record-audio", "run.wav", "the sound recording", true},
    {"--snapshots", "shots", "the snapshot", true},
};

class OutputFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    const loomer::BuildResult built = loomer::BuildToDirectory(kSource, dir.Path());
    ASSERT_TRUE(built.ok()) << built.ErrorText();
    out = dir.File("out");
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
  }

  // A headless run that writes only the outputs given.
  PlayerResult Play(const std::vector<std::string>& outputs) const {
    PlayerRun run;
    run.workDir = dir.Path();
    run.headless = false;
    run.keys = "Enter";
    run.hostOptions = {"--headless"};
    run.hostOptions.insert(run.hostOptions.end(), outputs.begin(), outputs.end());
    run.playerArgs = {"OUTS", "L"};
    return RunPlayer(run);
  }

  // The same, with the disk below `out` full after `after` bytes
  // (LL_FULL_AT=close: full when each file is closed).
  PlayerResult PlayOnFullDisk(const std::vector<std::string>& outputs, const char* after, const char* at = "") const {
    const ScopedVariable preload("LD_PRELOAD", LL_FULL_DISK_SHIM_PATH);
    const ScopedVariable asan("ASAN_OPTIONS", AsanOptions().c_str());
    const ScopedVariable full("LL_FULL_DIR", (out + "/").c_str());
    const ScopedVariable budget("LL_FULL_AFTER", after);
    const ScopedVariable when("LL_FULL_AT", at);
    return Play(outputs);
  }

  // The sanitizers' options of the test, and leave for the shim to stand
  // before their run time.
  static std::string AsanOptions() {
    const char* had = std::getenv("ASAN_OPTIONS");
    return std::string(had != nullptr ? had : "") + (had != nullptr && *had ? ":" : "") + "verify_asan_link_order=0";
  }

  // The names left in the output folder (its files, and the files of its
  // folders as "folder/name").
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out))
      if (!e.is_directory()) names.push_back(std::filesystem::relative(e.path(), out).string());
    return names;
  }

  TempDir dir;
  std::string out;
};

TEST_F(OutputFailures, EachOutputPlaysWholeWhenThereIsRoom) {
  for (const Output& o : kOutputs) {
    SCOPED_TRACE(o.option);
    const PlayerResult r = Play({o.option, out + "/" + o.name});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(std::filesystem::exists(out + "/" + o.name));
  }
}

TEST_F(OutputFailures, AFullDiskFailsTheRunAndNamesTheOutput) {
  const char* budgets[] = {"0", "100"};
  for (const Output& o : kOutputs) {
    for (const char* after : budgets) {
      SCOPED_TRACE(std::string(o.option) + " full after " + after + " bytes");
      std::filesystem::remove_all(out);
      std::filesystem::create_directory(out);
      const std::string path = out + "/" + o.name;
      const PlayerResult r = PlayOnFullDisk({o.option, path}, after);
      EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.stderrText;
      EXPECT_NE(r.stderrText.find(o.says), std::string::npos) << r.stderrText;
      EXPECT_NE(r.stderrText.find("No space left on device"), std::string::npos) << r.stderrText;
      if (o.whole && std::string(o.option) != "--snapshots") {
        EXPECT_TRUE(Left().empty()) << "a cut file is left: " << Left()[0];
      }
      if (std::string(o.option) == "--snapshots") {
        for (const std::string& name : Left()) EXPECT_EQ(name.find("/."), std::string::npos) << name;
      }
    }
  }
}

TEST_F(OutputFailures, AFailureAtCloseCountsAsMuch) {
  for (const Output& o : kOutputs) {
    SCOPED_TRACE(o.option);
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    const PlayerResult r = PlayOnFullDisk({o.option, out + "/" + o.name}, "0", "close");
    EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.stderrText;
    EXPECT_NE(r.stderrText.find(o.says), std::string::npos) << r.stderrText;
    if (o.whole && std::string(o.option) != "--snapshots") {
      EXPECT_TRUE(Left().empty());
    }
  }
}

TEST_F(OutputFailures, AFailedWholeFileLeavesTheOneBeforeAsItWas) {
  dir.Write("out/screen.bin", "the dump of the run before");
  const PlayerResult r = PlayOnFullDisk({"--dump-screen", out + "/screen.bin"}, "1000");
  EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.stderrText;
  EXPECT_EQ(dir.Read("out/screen.bin"), "the dump of the run before");
  EXPECT_EQ(Left().size(), 1u);
}

// Devices are written into as they are: /dev/full fails every write.
TEST_F(OutputFailures, DevFullFailsEveryOutputAndDevNullTakesThem) {
  std::vector<std::string> options = {"--trace", "--dump-screen", "--frame-log", "--record-cast", "--record-audio",
                                      "--record-gif"};
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    PlayerResult r = Play({option, "/dev/full"});
    EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.stderrText;
    EXPECT_NE(r.stderrText.find("/dev/full could not be written"), std::string::npos) << r.stderrText;
    r = Play({option, "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  }
}

TEST_F(OutputFailures, NamesThatCanNeverTakeTheOutputAreBadOptions) {
  const struct {
    std::vector<std::string> options;
    std::string says;
  } cases[] = {
      {{"--dump-screen", out}, "cannot write the screen dump " + out + ": is a directory"},
      {{"--dump-screen", out + "/none/screen.bin"}, "its folder " + out + "/none/ is not there"},
      {{"--trace", out}, "cannot write the trace file " + out + ": is a directory"},
      {{"--record-cast", out}, "is a directory"},
      {{"--record-audio", out}, "cannot write the sound recording " + out + ": is a directory"},
      {{"--frame-log", out}, "is a directory"},
  };
  for (const auto& c : cases) {
    const PlayerResult r = Play(c.options);
    EXPECT_EQ(r.exitCode, 64) << c.options[0] << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << r.stderrText;
  }
}

// A link planted where an output goes: a whole-file result takes the
// link's place, a stream is refused; the file the link leads to is never
// written, nor a file that a hard link shares.
TEST_F(OutputFailures, PlantedLinksAreNeverWrittenThrough) {
  TempDir elsewhere;
  for (const Output& o : kOutputs) {
    if (std::string(o.option) == "--snapshots") continue;
    for (const bool hard : {false, true}) {
      SCOPED_TRACE(std::string(o.option) + (hard ? " hard link" : " symbolic link"));
      elsewhere.Write("victim", "precious");
      const std::string path = out + "/" + o.name;
      std::filesystem::remove(path);
      ASSERT_EQ(hard ? ::link(elsewhere.File("victim").c_str(), path.c_str())
                     : ::symlink(elsewhere.File("victim").c_str(), path.c_str()),
                0);
      const PlayerResult r = Play({o.option, path});
      EXPECT_EQ(elsewhere.Read("victim"), "precious");
      if (o.whole) {
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
      } else {
        EXPECT_EQ(r.exitCode, 64) << r.stderrText;
        EXPECT_NE(r.stderrText.find("not written through"), std::string::npos) << r.stderrText;
      }
    }
  }
  // A dangling link makes nothing where it leads.
  const std::string path = out + "/screen.bin";
  std::filesystem::remove(path);
  ASSERT_EQ(::symlink(elsewhere.File("made").c_str(), path.c_str()), 0);
  EXPECT_EQ(Play({"--dump-screen", path}).exitCode, 0);
  EXPECT_FALSE(elsewhere.Exists("made"));
}

TEST(StandardOutput, AWriteThatFailsIsAFailedOutput) {
  for (const char* option : {"--help", "--version"}) {
    const std::string command = std::string(LL_PLAYER_PATH) + " " + option + " > /dev/full 2> /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << option;
    EXPECT_EQ(WEXITSTATUS(status), kExitOutputFailed) << option;
  }
}

// The GIF goes through the picture library's stdio stream, which no shim
// reaches: a small file system that fills up stands in, when this test may
// make one (as root).
TEST_F(OutputFailures, AGifOnAFullFileSystemLeavesNothing) {
  const std::string small = dir.File("small");
  ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
  if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "a small tmpfs needs root (and leave to mount): not tested here";
  {
    // Filled up to the last byte first.
    std::FILE* filler = std::fopen((small + "/filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(512, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  const PlayerResult r = Play({"--record-gif", small + "/run.gif"});
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(small))
    if (e.path().filename() != "filler") left.push_back(e.path().filename().string());
  ::umount(small.c_str());
  EXPECT_EQ(r.exitCode, kExitOutputFailed) << r.stderrText;
  EXPECT_NE(r.stderrText.find("the GIF recording " + small + "/run.gif could not be written"), std::string::npos)
      << r.stderrText;
  EXPECT_TRUE(left.empty()) << left[0];
}

}  // namespace
