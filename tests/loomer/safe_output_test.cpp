// What loomer writes is never written through a name planted before it,
// is whole or not there at all (the folder as it was), and is not left
// behind by a run that was interrupted or killed; two builds of one folder
// take turns; an output that cannot be written fully is a failure.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "loomer/commands.h"
#include "loomer/runtime/safe_output.h"
#include "loomer_fixture.h"

namespace {

namespace fs = std::filesystem;

// A presentation of two section files of a few kilobytes each; `mark`
// tells two builds apart.
std::string Source(const std::string& mark) {
  std::ostringstream o;
  o << "[presentation]\nname = \"P\"\n";
  for (int section = 0; section < 2; ++section) {
    o << "[[section]]\n";
    for (int i = 0; i < 12; ++i) {
      o << "[[section.frame]]\ntype = \"A\"\nscreen = \"\"\"\n";
      for (int row = 0; row < 6; ++row) o << mark << " section " << section << " frame " << i << " row " << row << "\n";
      o << "\"\"\"\n";
    }
  }
  return o.str();
}

struct Ran {
  int code = -1;  // the exit code, or 128 + the signal that ended it
  std::string out, err;
};

Ran InProcess(const loomer::Args& args) {
  std::ostringstream out, err;
  const int code = loomer::RunLoomer(args, out, err);
  return {code, out.str(), err.str()};
}

// The loomer program run by the shell with `env` before it (VAR=value ...).
Ran Program(const TempDir& dir, const std::string& env, const std::string& args) {
  const std::string command = "cd '" + dir.Path() + "' && " + env + " '" LL_LOOMER_PATH "' " + args + " >'" +
                              dir.File(".out") + "' 2>'" + dir.File(".err") + "'";
  const int status = std::system(command.c_str());
  Ran r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = dir.Read(".out");
  r.err = dir.Read(".err");
  return r;
}

// The failures the test asks of the shim; the sanitizers' runtime need
// not come first in the libraries loaded.
std::string Failing(const std::string& settings) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  return "LD_PRELOAD='" LL_FAIL_FILES_SHIM "' ASAN_OPTIONS='" + std::string(asan != nullptr ? asan : "") +
         (asan != nullptr && *asan != 0 ? ":" : "") + "verify_asan_link_order=0' " + settings;
}

// The names in a folder that no loomer left there on purpose: its run
// folders and the part files of earlier versions.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".loomer-", 0) == 0 || name.rfind("loomer-play-", 0) == 0 || name.find(".part") != std::string::npos)
      out.push_back(name);
  }
  return out;
}

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// --- names planted before loomer writes --------------------------------

struct Planted {
  const char* what;
  std::vector<std::string> args;       // in the folder of the test (names relative to it)
  std::vector<std::string> outputs;    // what it writes; each planted as a link to the victim
  std::vector<std::string> formerTmp;  // names earlier versions wrote through first
};

class PlantedNames : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedNames, AreReplacedNeverWrittenThrough) {
  const Planted& c = GetParam();
  for (const bool hard : {false, true}) {
    TempDir dir;
    dir.Write("p.toml", Source("new"));
    dir.Write("art.ans", std::string("hello\r\n"));
    dir.Write("page.html", std::string("<html><script type=\"application/json\" id=\"lessonloom-show\"></script>"));
    ASSERT_EQ(InProcess({"build", dir.File("p.toml"), "-o", dir.File("set")}).code, 0);
    fs::create_directories(dir.File("out"));
    dir.Write("victim", std::string("precious"));
    for (const std::string& name : c.outputs) {
      if (hard)
        fs::create_hard_link(dir.File("victim"), dir.File(name));
      else
        fs::create_symlink(dir.File("victim"), dir.File(name));
    }
    for (const std::string& name : c.formerTmp) fs::create_symlink(dir.File("victim"), dir.File(name));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(a.rfind('@', 0) == 0 ? dir.File(a.substr(1)) : a);
    const Ran r = args[0] == "export" && args[1] == "png"
                      ? Program(dir, "", [&] {
                          std::string s;
                          for (const std::string& a : args) s += "'" + a + "' ";
                          return s;
                        }())
                      : InProcess(args);
    EXPECT_EQ(r.code, 0) << c.what << (hard ? " (hard links)" : " (links)") << ": " << r.err;
    EXPECT_EQ(dir.Read("victim"), "precious") << c.what << (hard ? " (hard links)" : " (links)");
    for (const std::string& name : c.outputs)
      EXPECT_TRUE(IsPlainFile(dir.File(name))) << name << " is still the planted link";
    // Only the links planted at the names of earlier versions' part files.
    std::vector<std::string> planted;
    for (const std::string& name : c.formerTmp) planted.push_back(fs::path(name).filename().string());
    EXPECT_EQ(Leftovers(dir.File("out")), planted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PlantedNames,
    ::testing::Values(
        Planted{"build", {"build", "@p.toml", "-o", "@out"}, {"out/P.!00", "out/P.!01"}, {"out/P.!00.part"}},
        Planted{"unbuild", {"unbuild", "@set/P", "-o", "@out/p.toml"}, {"out/p.toml"}, {"out/p.toml.part"}},
        Planted{"import", {"import", "@art.ans", "-o", "@out/art.toml"}, {"out/art.toml"}, {"out/art.toml.part"}},
        Planted{"export html",
                {"export", "html", "@set/P", "-o", "@out/show.html", "--page", "@page.html"},
                {"out/show.html"},
                {"out/show.html.part"}},
        Planted{"export png", {"export", "png", "@set/P", "-o", "@out"}, {"out/P-00-00000000.png"}, {}}),
    [](const ::testing::TestParamInfo<Planted>& param) {
      std::string name;
      for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// --- outputs that cannot be written fully ------------------------------

struct Refused {
  const char* what;
  std::string failure;  // the shim's settings
  std::string args;     // in the test's folder
  std::vector<std::string> kept;  // files that are there before and must stay as they were
  int code;
  const char* message;
};

class FailedOutputs : public ::testing::TestWithParam<Refused> {};

TEST_P(FailedOutputs, LeaveWhatWasThereAndFailLoudly) {
  const Refused& c = GetParam();
  TempDir dir;
  dir.Write("old.toml", Source("old"));
  dir.Write("new.toml", Source("new"));
  dir.Write("art.ans", std::string("hello\r\n"));
  dir.Write("page.html", std::string("<html><script type=\"application/json\" id=\"lessonloom-show\"></script>"));
  // What is there: the old build, and each other output as an old file.
  ASSERT_EQ(Program(dir, "", "build old.toml -o out").code, 0);
  for (const std::string& name : c.kept)
    if (!dir.Exists(name)) dir.Write(name, std::string(5000, 'o'));
  std::vector<std::string> before;
  for (const std::string& name : c.kept) before.push_back(dir.Read(name));

  const Ran r = Program(dir, Failing(c.failure), c.args);
  EXPECT_EQ(r.code, c.code) << c.what << ": " << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  EXPECT_EQ(r.out.find("wrote"), std::string::npos) << c.what << ": " << r.out;
  for (size_t i = 0; i < c.kept.size(); ++i) EXPECT_TRUE(dir.Read(c.kept[i]) == before[i]) << c.what << ": " << c.kept[i];
  EXPECT_EQ(Leftovers(dir.File("out")), std::vector<std::string>{}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FailedOutputs,
    ::testing::Values(
        Refused{"build_rename_halfway", "LL_FAIL_RENAME_TO='P.!01'", "build new.toml -o out",
                {"out/P.!00", "out/P.!01"}, 2, "cannot write out/P.!01: Input/output error"},
        Refused{"build_disk_full", "LL_FAIL_WRITE_AFTER=100", "build new.toml -o out", {"out/P.!00", "out/P.!01"}, 2,
                "No space left on device"},
        Refused{"export_html_disk_full", "LL_FAIL_WRITE_AFTER=100",
                "export html out/P -o out/show.html --page page.html", {"out/show.html"}, 1,
                "cannot write out/show.html: No space left on device"},
        Refused{"export_png_disk_full", "LL_FAIL_WRITE_AFTER=10", "export png out/P -o out",
                {"out/P-00-00000000.png"}, 1, "cannot write out/P-00-00000000.png: No space left on device"},
        Refused{"unbuild_disk_full", "LL_FAIL_WRITE_AFTER=100", "unbuild out/P -o out/p.toml", {"out/p.toml"}, 2,
                "cannot write out/p.toml: No space left on device"},
        Refused{"import_disk_full", "LL_FAIL_WRITE_AFTER=10", "import art.ans -o out/art.toml", {"out/art.toml"}, 2,
                "cannot write out/art.toml: No space left on device"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.what); });

TEST(StandardOutput, AWriteThatFailsIsAFailure) {
  TempDir dir;
  dir.Write("p.toml", Source("new"));
  ASSERT_EQ(Program(dir, "", "build p.toml").code, 0);
  for (const char* args : {"list P >/dev/full", "list p.toml >/dev/full", "unbuild P >/dev/full",
                           "list P --screens >/dev/full"}) {
    const std::string command = "cd '" + dir.Path() + "' && '" LL_LOOMER_PATH "' " + args + " 2>'" + dir.File(".err") + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args << ": " << status;
    EXPECT_NE(dir.Read(".err").find("cannot write the standard output: No space left on device"), std::string::npos)
        << args << ": " << dir.Read(".err");
  }
}

// --- interrupted and killed runs ---------------------------------------

TEST(InterruptedRuns, LeaveTheFolderAsItWas) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    TempDir dir;
    dir.Write("old.toml", Source("old"));
    dir.Write("new.toml", Source("new"));
    ASSERT_EQ(Program(dir, "", "build old.toml -o out").code, 0);
    const std::string before = dir.Read("out/P.!00") + dir.Read("out/P.!01");
    const Ran r = Program(dir, Failing("LL_SIGNAL_AFTER=2000:" + std::to_string(sig)), "build new.toml -o out");
    EXPECT_EQ(r.code, 128 + sig) << r.err;
    EXPECT_EQ(dir.Read("out/P.!00") + dir.Read("out/P.!01"), before) << sig;
    EXPECT_EQ(Leftovers(dir.File("out")), std::vector<std::string>{}) << sig;
    // The private folder of check is gone as well.
    fs::create_directories(dir.File("tmp"));
    const Ran check = Program(dir, Failing("TMPDIR=tmp LL_SIGNAL_AFTER=2000:" + std::to_string(sig)), "check new.toml");
    EXPECT_EQ(check.code, 128 + sig) << check.err;
    EXPECT_EQ(Leftovers(dir.File("tmp")), std::vector<std::string>{}) << sig;
  }
}

TEST(KilledRuns, LeaveFoldersTheNextRunRemoves) {
  TempDir dir;
  dir.Write("new.toml", Source("new"));
  fs::create_directories(dir.File("tmp"));
  fs::create_directories(dir.File("out"));
  const Ran killed = Program(dir, Failing("LL_SIGNAL_AFTER=2000:9"), "build new.toml -o out");
  EXPECT_EQ(killed.code, 128 + SIGKILL);
  EXPECT_EQ(Leftovers(dir.File("out")).size(), 1u) << "a killed build leaves its folder, which the next one takes";
  const Ran killedCheck = Program(dir, Failing("TMPDIR=tmp LL_SIGNAL_AFTER=2000:9"), "check new.toml");
  EXPECT_EQ(killedCheck.code, 128 + SIGKILL);
  EXPECT_EQ(Leftovers(dir.File("tmp")).size(), 1u);

  // A run folder still in use (its run lives: this test holds it) stays,
  // as does whatever a link named like a run folder leads to.
  loomer::RunFolder live;
  ASSERT_EQ(live.Make(dir.File("tmp"), "loomer-play-"), "");
  dir.Write("elsewhere/keep", std::string("kept"));
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("tmp/loomer-play-ABCDEF"));
  fs::create_directory_symlink(dir.File("elsewhere"), dir.File("out/.loomer-ABCDEF"));

  EXPECT_EQ(Program(dir, "", "build new.toml -o out").code, 0);
  EXPECT_EQ(Program(dir, "TMPDIR=tmp", "check new.toml").code, 0);
  EXPECT_EQ(Leftovers(dir.File("out")), std::vector<std::string>{".loomer-ABCDEF"});
  std::vector<std::string> tmp = Leftovers(dir.File("tmp"));
  std::sort(tmp.begin(), tmp.end());
  std::vector<std::string> expected = {live.Name(), "loomer-play-ABCDEF"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tmp, expected);
  EXPECT_EQ(dir.Read("elsewhere/keep"), "kept");
}

// --- two builds of one folder ------------------------------------------

TEST(TwoBuilds, OfOneFolderTakeTurns) {
  TempDir dir;
  dir.Write("new.toml", Source("new"));
  fs::create_directories(dir.File("out"));
  // Another loomer is moving its files into the folder.
  const int held = open(dir.File("out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(LL_LOOMER_PATH, "loomer", "build", dir.File("new.toml").c_str(), "-o", dir.File("out").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string said;
  char buffer[256];
  while (said.find('\n') == std::string::npos) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_NE(said.find("loomer: waiting for another loomer writing into " + dir.File("out")), std::string::npos) << said;
  EXPECT_FALSE(dir.Exists("out/P.!00")) << "the second build moved its files in while the first was at it";
  close(held);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(pipeFds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(dir.Exists("out/P.!00") && dir.Exists("out/P.!01"));
  EXPECT_EQ(Leftovers(dir.File("out")), std::vector<std::string>{});
}

}  // namespace
