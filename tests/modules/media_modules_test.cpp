// The media modules: the program itself maps no media library at start,
// the modules carry them, and the program finds and uses the modules for
// the options that need them (and says so clearly, or plays on silently
// for live sound, when a module is missing or damaged).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/modules/media_modules.h"
#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

extern char** environ;

namespace {

// ---- the libraries an ELF file asks the dynamic loader for (DT_NEEDED)

uint64_t Le(const std::string& bytes, uint64_t at, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<uint64_t>(i)]);
  return v;
}

// From the section headers: the dynamic section and the string table it
// names. Empty when the file is not a 64-bit little-endian ELF file.
std::vector<std::string> NeededLibraries(const std::string& path) {
  const std::string elf = ptytest::ReadFileText(path);
  std::vector<std::string> needed;
  if (elf.size() < 64 ||
      elf.compare(0, 4,
                  "\x7f"
                  "ELF") != 0 ||
      elf[4] != 2 || elf[5] != 1)
    return needed;
  const uint64_t size = elf.size();
  const uint64_t shoff = Le(elf, 0x28, 8);
  const uint64_t shentsize = Le(elf, 0x3A, 2);
  const uint64_t shnum = Le(elf, 0x3C, 2);
  if (shentsize < 64 || shoff > size || shnum * shentsize > size - shoff) return needed;
  for (uint64_t i = 0; i < shnum; ++i) {
    const uint64_t sh = shoff + i * shentsize;
    if (Le(elf, sh + 4, 4) != 6) continue;  // SHT_DYNAMIC
    const uint64_t dynOff = Le(elf, sh + 0x18, 8);
    const uint64_t dynSize = Le(elf, sh + 0x20, 8);
    const uint64_t link = Le(elf, sh + 0x28, 4);
    if (link >= shnum || dynOff > size || dynSize > size - dynOff) return needed;
    const uint64_t strSh = shoff + link * shentsize;
    const uint64_t strOff = Le(elf, strSh + 0x18, 8);
    const uint64_t strSize = Le(elf, strSh + 0x20, 8);
    if (strOff > size || strSize > size - strOff) return needed;
    for (uint64_t at = dynOff; at + 16 <= dynOff + dynSize; at += 16) {
      const uint64_t tag = Le(elf, at, 8);
      if (tag == 0) break;  // DT_NULL
      const uint64_t name = Le(elf, at + 8, 8);
      if (tag == 1 && name < strSize)  // DT_NEEDED
        needed.emplace_back(elf.c_str() + strOff + name, strnlen(elf.c_str() + strOff + name, strSize - name));
    }
  }
  return needed;
}

bool AnyContains(const std::vector<std::string>& names, const std::string& part) {
  for (const std::string& name : names)
    if (name.find(part) != std::string::npos) return true;
  return false;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += name + " ";
  return all;
}

TEST(MediaModuleLinks, TheProgramStartsWithoutAnyMediaLibrary) {
  const std::vector<std::string> needed = NeededLibraries(LL_PLAYER_PATH);
  // What every run needs is there, so the list was read (the C++ run time
  // and ncursesw may be inside the program itself).
  EXPECT_TRUE(AnyContains(needed, "libc.so")) << Joined(needed);
  for (const char* media :
       {"SDL2", "libgd", "ansilove", "libz.", "X11", "wayland", "pulse", "heif", "png", "libav", "libsw", "cairo"})
    EXPECT_FALSE(AnyContains(needed, media)) << media << " in " << Joined(needed);
}

TEST(MediaModuleLinks, EachModuleCarriesItsOwnLibraries) {
  const std::vector<std::string> sdl = NeededLibraries(LL_SDL_MODULE_PATH);
  EXPECT_TRUE(AnyContains(sdl, "libSDL2")) << Joined(sdl);
  EXPECT_FALSE(AnyContains(sdl, "libgd")) << Joined(sdl);
  const std::vector<std::string> pictures = NeededLibraries(LL_PICTURES_MODULE_PATH);
  EXPECT_TRUE(AnyContains(pictures, "libgd")) << Joined(pictures);
  EXPECT_TRUE(AnyContains(pictures, "ansilove")) << Joined(pictures);
  EXPECT_FALSE(AnyContains(pictures, "SDL2")) << Joined(pictures);
  EXPECT_FALSE(AnyContains(pictures, "libavcodec")) << Joined(pictures);
  const std::vector<std::string> video = NeededLibraries(LL_VIDEO_MODULE_PATH);
  for (const char* library : {"libavformat", "libavcodec", "libavutil", "libswresample"})
    EXPECT_TRUE(AnyContains(video, library)) << library << " not in " << Joined(video);
  EXPECT_FALSE(AnyContains(video, "SDL2")) << Joined(video);
  EXPECT_TRUE(NeededLibraries(LL_SOURCE_DIR "/README.md").empty());
}

// ---- where modules are looked for

TEST(ModuleSearchDirs, TheVariableAloneElseTheProgramsDirectoryTheInstalledOneThenTheBuilds) {
  const char* kLib = "../lib/lessonloom";
  const struct {
    const char* variable;
    const char* exePath;
    const char* installRelative;
    const char* buildDir;
    std::vector<std::string> dirs;
  } kCases[] = {
      {nullptr, "/opt/ll/bin/lessonloom", kLib, "/b/src", {"/opt/ll/bin", "/opt/ll/lib/lessonloom", "/b/src"}},
      {"", "/opt/ll/bin/lessonloom", kLib, "/b/src", {"/opt/ll/bin", "/opt/ll/lib/lessonloom", "/b/src"}},
      {"/mods", "/opt/ll/bin/lessonloom", kLib, "/b/src", {"/mods"}},
      {nullptr, "/opt/ll/bin/lessonloom", "", "/b/src", {"/opt/ll/bin", "/b/src"}},
      {nullptr, "/b/src/lessonloom", kLib, "/b/src", {"/b/src", "/b/lib/lessonloom"}},
      {nullptr, "/b/src/lessonloom", "../src", "/b/src", {"/b/src"}},
      {nullptr, "/usr/bin/lessonloom", "../lib/lessonloom/", "", {"/usr/bin", "/usr/lib/lessonloom"}},
      {nullptr, "", kLib, "/b/src", {"/b/src"}},
      {nullptr, "/lessonloom", "", "", {"/"}},
      {nullptr, "/lessonloom", "lib", "", {"/", "/lib"}},
      {nullptr, "", "", "", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " " + c.exePath + " " + c.installRelative + " " +
                 c.buildDir);
    EXPECT_EQ(media::ModuleSearchDirs(c.variable, c.exePath, c.installRelative, c.buildDir), c.dirs);
  }
}

// ---- the program with and without its modules

// A presentation that ends by itself after a tune.
constexpr char kTune[] = R"(
  [presentation]
  name = "TUNE"
  [[section]]
  [[section.frame]]
  type = "P"
  screen = "A tune"
  tune = [[440, 300], ["rest", 50], [660, 200]]
  next = "end"
)";

struct Outcome {
  int exitCode = -1;
  std::string stderrText;
};

// Runs program with args in dir, the environment this test's own plus
// `extra` ("NAME=value", replacing a variable of the same name).
Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                   const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& x : extra)
      replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argvp, envp;
  for (std::string& a : argv) argvp.push_back(a.data());
  argvp.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string errPath = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  Outcome outcome;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.stderrText = ptytest::ReadFileText(errPath);
  return outcome;
}

class ProgramModules : public ::testing::Test {
 protected:
  void SetUp() override {
    const loomer::BuildResult built = loomer::BuildToDirectory(kTune, dir_.Path());
    ASSERT_TRUE(built.ok()) << built.ErrorText();
    ASSERT_EQ(mkdir(dir_.File("none").c_str(), 0755), 0);  // a module directory with nothing in it
    ASSERT_EQ(mkdir(dir_.File("snaps").c_str(), 0755), 0);
  }
  std::string NoModules() const { return std::string(media::kModuleDirVariable) + "=" + dir_.File("none"); }

  TempDir dir_;
};

TEST_F(ProgramModules, EachOptionWithAndWithoutItsModule) {
  const bool kWithModules = true, kMissing = false;
  const struct {
    std::vector<std::string> options;
    bool modules;
    int exitCode;
    const char* complaint;  // in the standard error, or "" for none at all
    const char* file;       // the file the run leaves, or "" for none
    const char* magic;      // how that file starts, or how far a missing one is not there
  } kCases[] = {
      {{"--record-gif", "out.gif"}, kWithModules, 0, "", "out.gif", "GIF89a"},
      {{"--record-gif", "out.gif"},
       kMissing,
       70,
       "--record-gif cannot be used: the module lessonloom-pictures.so is missing",
       "out.gif",
       nullptr},
      {{"--snapshots", "snaps", "--snapshots-png"}, kWithModules, 0, "", "snaps/0001.png", "\x89PNG"},
      {{"--record-video", "out.webm", "--video-scale", "1"}, kWithModules, 0, "", "out.webm", "\x1a\x45\xdf\xa3"},
      {{"--record-video", "out.mp4"},
       kMissing,
       70,
       "--record-video cannot be used: the module lessonloom-video.so is missing",
       "out.mp4",
       nullptr},
      {{"--snapshots", "snaps", "--snapshots-png"},
       kMissing,
       70,
       "--snapshots-png cannot be used: the module lessonloom-pictures.so is missing",
       "snaps/0001.png",
       nullptr},
      // The module is there and its window host runs: in the dummy driver,
      // which shows nothing, it refuses to play unseen.
      {{"--window", "--scale", "1"},
       kWithModules,
       69,
       "no display to open a window on: the video driver \"dummy\" shows nothing",
       "",
       nullptr},
      {{"--window", "--scale", "1"},
       kMissing,
       70,
       "--window cannot be used: the module lessonloom-sdl.so is missing",
       "",
       nullptr},
      // Needing no media library, these work without any module.
      {{"--headless", "--record-audio", "out.wav"}, kMissing, 0, "", "out.wav", "RIFF"},
      {{"--headless", "--no-sound", "--record-audio", "out.wav"}, kWithModules, 0, "", "out.wav", "RIFF"},
      {{"--headless", "--record-cast", "out.cast"}, kMissing, 0, "", "out.cast", "{\"version\": 2"},
  };
  for (const auto& c : kCases) {
    std::string options;
    for (const std::string& o : c.options) options += o + " ";
    SCOPED_TRACE(options + (c.modules ? "(modules)" : "(no modules)"));
    for (const char* name : {"out.gif", "out.wav", "out.cast", "snaps/0001.png"}) unlink(dir_.File(name).c_str());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"TUNE", "L"});
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    if (!c.modules) env.push_back(NoModules());
    const Outcome outcome = RunProgram(LL_PLAYER_PATH, args, dir_.Path(), env);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.stderrText;
    if (*c.complaint == '\0') {
      EXPECT_EQ(outcome.stderrText, "");
    } else {
      EXPECT_NE(outcome.stderrText.find(std::string("lessonloom: ") + c.complaint), std::string::npos)
          << outcome.stderrText;
    }
    if (*c.file != '\0') {
      const std::string bytes = dir_.Read(c.file);
      if (c.magic) {
        EXPECT_EQ(bytes.compare(0, strlen(c.magic), c.magic), 0) << c.file << ": " << bytes.substr(0, 16);
      } else {
        EXPECT_FALSE(dir_.Exists(c.file)) << c.file;
      }
    }
  }
}

TEST_F(ProgramModules, AModuleThatCannotBeUsedIsNamedAndNotPassedOver) {
  // Damaged, and a module of the wrong kind under the picture module's name.
  dir_.Write("broken/lessonloom-pictures.so", std::string("not a shared object"));
  dir_.Write("wrong/lessonloom-pictures.so", ptytest::ReadFileText(LL_SDL_MODULE_PATH));
  const struct {
    const char* moduleDir;
    const char* complaint;
  } kCases[] = {
      {"broken", "--record-gif cannot be used: cannot load "},
      {"wrong", "is not a lessonloom module (no LessonloomPicturesModule)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moduleDir);
    const Outcome outcome = RunProgram(LL_PLAYER_PATH, {"--record-gif", "out.gif", "TUNE", "L"}, dir_.Path(),
                                       {std::string(media::kModuleDirVariable) + "=" + dir_.File(c.moduleDir)});
    EXPECT_EQ(outcome.exitCode, 70);
    EXPECT_NE(outcome.stderrText.find(c.complaint), std::string::npos) << outcome.stderrText;
    EXPECT_FALSE(dir_.Exists("out.gif"));
  }
}

TEST_F(ProgramModules, FoundBesideTheProgramFirstThenInTheBuild) {
  // A copy of the program elsewhere still finds the build's modules...
  dir_.Write("bin/lessonloom", ptytest::ReadFileText(LL_PLAYER_PATH));
  ASSERT_EQ(chmod(dir_.File("bin/lessonloom").c_str(), 0755), 0);
  Outcome outcome = RunProgram(dir_.File("bin/lessonloom"), {"--record-gif", "out.gif", "TUNE", "L"}, dir_.Path(), {});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.stderrText;
  EXPECT_EQ(dir_.Read("out.gif").compare(0, 6, "GIF89a"), 0);
  // ...but the one beside it comes first (this one is damaged, so it shows).
  dir_.Write("bin/lessonloom-pictures.so", std::string("not a shared object"));
  outcome = RunProgram(dir_.File("bin/lessonloom"), {"--record-gif", "again.gif", "TUNE", "L"}, dir_.Path(), {});
  EXPECT_EQ(outcome.exitCode, 70);
  EXPECT_NE(outcome.stderrText.find("cannot load " + dir_.File("bin/lessonloom-pictures.so")), std::string::npos)
      << outcome.stderrText;
}

// ---- live sound on the terminal: through the SDL module when it is there,
// silently off when it is not. SDL's disk driver writes what the audio
// device was given to a file, so the test can hear it.

bool HasLoudSample(const std::string& raw) {
  for (size_t at = 0; at + sizeof(float) <= raw.size(); at += sizeof(float)) {
    float sample = 0;
    std::memcpy(&sample, raw.data() + at, sizeof sample);
    if (std::fabs(sample) > 0.1f) return true;
  }
  return false;
}

TEST_F(ProgramModules, TerminalSoundThroughTheModuleOrSilentlyOffWithoutIt) {
  const struct {
    bool modules;
    bool noSound;
    bool heard;
  } kCases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.modules ? "modules" : "no modules") + (c.noSound ? ", --no-sound" : ""));
    const std::string audio = dir_.File("audio.raw");
    unlink(audio.c_str());
    std::vector<std::string> env = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio};
    if (!c.modules) env.push_back(NoModules());
    std::vector<std::string> argv = {LL_PLAYER_PATH};
    if (c.noSound) argv.push_back("--no-sound");
    argv.insert(argv.end(), {"TUNE", "L"});
    ptytest::PtyTerminal term(25, 80);
    ASSERT_TRUE(term.Start(argv, env, dir_.Path()));
    const int status = term.WaitExit(20000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << term.Output();
    // Nothing said about sound either way, on the screen or after it.
    EXPECT_EQ(term.Output().find("module"), std::string::npos);
    EXPECT_EQ(term.Output().find("lessonloom:"), std::string::npos);
    EXPECT_EQ(HasLoudSample(ptytest::ReadFileText(audio)), c.heard);
    if (!c.modules) {
      EXPECT_FALSE(dir_.Exists("audio.raw"));
    }
  }
}

}  // namespace
