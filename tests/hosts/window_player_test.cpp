// The lessonloom program with the window host: its options (in SDL's dummy
// video driver, which shows nothing and is refused for a real run), no
// display at all, and on a virtual X display (Xvfb): the size it opens at,
// a resize, full screen, and a whole run that ends by itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/xvfb.h"

namespace {

struct Outcome {
  int exitCode = -1;
  std::string stderrText;
};

Outcome RunWindowPlayer(const TempDir& dir, const std::string& arguments) {
  const std::string command = "cd '" + dir.Path() +
                              "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" LL_PLAYER_PATH
                              "' " +
                              arguments + " </dev/null >/dev/null 2>stderr.txt";
  const int status = std::system(command.c_str());
  Outcome outcome;
  if (status != -1 && WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  outcome.stderrText = dir.Read("stderr.txt");
  return outcome;
}

TEST(WindowPlayer, WithoutADisplayItFailsAtOnceAndSaysSo) {
  TempDir dir;
  const struct {
    const char* environment;
    const char* message;
  } kCases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"env SDL_VIDEODRIVER=dummy", "the video driver \"dummy\" shows nothing"},
      // A display server that is not there: said so, in the one line. (The
      // video library's D-Bus helper keeps memory to the end, which the
      // sanitizers' build would report as our leak.)
      {"env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:59999 ASAN_OPTIONS=detect_leaks=0",
       "cannot open the display \":59999\" (DISPLAY)"},
  };
  for (const auto& c : kCases) {
    // A run that played unseen would be killed after 10 s (and fail).
    const std::string command = "cd '" + dir.Path() + "' && " + c.environment +
                                " SDL_AUDIODRIVER=dummy timeout -s KILL 10 '" LL_PLAYER_PATH
                                "' --window NOFILE </dev/null >/dev/null 2>stderr.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 69) << c.environment;
    EXPECT_EQ(dir.Read("stderr.txt").rfind(std::string("lessonloom: no display to open a window on: ") + c.message, 0),
              0u)
        << dir.Read("stderr.txt");
    const std::string said = dir.Read("stderr.txt");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
}

// On a real display server the video library's own helpers (D-Bus among
// them) keep memory to the end, which the sanitizers' build would report as
// our leak; the window's behaviour is what these tests look at.
constexpr char kNoLeakChecks[] = "detect_leaks=0";

// The player in a window on an Xvfb display, until Stop.
class OnXvfb {
 public:
  OnXvfb(const XvfbDisplay& display, const TempDir& dir, const std::vector<std::string>& args) : display_(display) {
    std::vector<std::string> argv = {LL_PLAYER_PATH, "--no-sound"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
      ::setenv("DISPLAY", display.Name().c_str(), 1);
      ::setenv("ASAN_OPTIONS", kNoLeakChecks, 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::unsetenv("SDL_VIDEODRIVER");
      ::unsetenv("WAYLAND_DISPLAY");
      std::vector<char*> pointers;
      for (std::string& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 2);
      ::alarm(60);
      ::execv(pointers[0], pointers.data());
      ::_exit(127);
    }
    // Waits until the window is there.
    window_ = display_.Run("timeout 20 xdotool search --sync --onlyvisible --class '^lessonloom$' | head -1");
  }
  ~OnXvfb() { Stop(); }
  int Stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  const std::string& Window() const { return window_; }
  // "WIDTHxHEIGHT" of the window.
  std::string Size() const {
    const std::string shell = display_.Run("xdotool getwindowgeometry --shell " + window_);
    auto value = [&](const std::string& key) {
      const size_t at = shell.find(key + "=");
      if (at == std::string::npos) return std::string("?");
      const size_t end = shell.find('\n', at);
      return shell.substr(at + key.size() + 1,
                          end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    };
    return value("WIDTH") + "x" + value("HEIGHT");
  }
  // The colour of one of the window's pixels, as ImageMagick names it.
  std::string Pixel(int x, int y) const {
    return display_.Run("import -window " + window_ + " png:- 2>/dev/null | convert - -format '%[pixel:p{" +
                        std::to_string(x) + "," + std::to_string(y) + "}]' info:- 2>/dev/null");
  }

 private:
  const XvfbDisplay& display_;
  pid_t pid_ = -1;
  std::string window_;
};

// One frame that waits for a key: white on blue from edge to edge.
void BuildBlueShow(const TempDir& dir) {
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "BLUE"
    [[section]]
    [[section.frame]]
    type = "A"
    attr = "white on blue"
    screen = "A blue screen"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
}

TEST(WindowPlayer, OpensAtTheLargestWholeScaleThatFitsTheDisplayUnlessAsked) {
  TempDir dir;
  BuildBlueShow(dir);
  const struct {
    int width, height;
    std::vector<std::string> options;
    const char* size;
  } kCases[] = {
      {1366, 768, {"--window"}, "640x400"},  // 1280x800 would not fit
      {1920, 1080, {"--window"}, "1280x800"},
      {2560, 1600, {"--window"}, "1920x1200"},    // 4 would leave no room for a title bar
      {1366, 820, {"--scale", "2"}, "1280x800"},  // --scale wins where it fits
      {1366, 768, {"--scale", "2"}, "640x400"},   // and is brought down where it does not
      {1366, 768, {"--scale", "8"}, "640x400"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    XvfbDisplay display(c.width, c.height);
    ASSERT_TRUE(display.Started());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"BLUE", "L"});
    OnXvfb player(display, dir, args);
    ASSERT_FALSE(player.Window().empty());
    EXPECT_EQ(player.Size(), c.size);
  }
}

// The window's title is the presentation's name, then the program's.
TEST(WindowPlayer, TheTitleIsThePresentationsName) {
  TempDir dir;
  BuildBlueShow(dir);
  XvfbDisplay display(1366, 768);
  ASSERT_TRUE(display.Started());
  OnXvfb player(display, dir, {"--window", "BLUE.!00", "L"});
  ASSERT_FALSE(player.Window().empty());
  EXPECT_EQ(display.Run("xprop -id " + player.Window() + " _NET_WM_NAME"),
            "_NET_WM_NAME(UTF8_STRING) = \"BLUE \u2014 Lessonloom\"");
}

// Polls until every pixel shows its colour (the window paints some time
// after it is mapped or resized, longer on a busy machine), for 20 s at the
// most; gives the pixels as they were last seen.
struct Expected {
  int x, y;
  const char* colour;
};
std::string PixelsOnceTheyShow(const XvfbDisplay& display, const OnXvfb& player, const std::vector<Expected>& pixels) {
  std::string seen, wanted;
  for (const Expected& p : pixels) wanted += std::string(p.colour) + " ";
  for (int tries = 0; tries < 200 && seen != wanted; ++tries) {
    if (tries > 0) display.Run("sleep 0.1");
    seen.clear();
    for (const Expected& p : pixels) seen += player.Pixel(p.x, p.y) + " ";
  }
  return seen;
}

TEST(WindowPlayer, AResizedWindowKeepsTheScreensShapeWithBlackBars) {
  TempDir dir;
  BuildBlueShow(dir);
  XvfbDisplay display(1366, 768);
  ASSERT_TRUE(display.Started());
  OnXvfb player(display, dir, {"--window", "BLUE", "L"});
  ASSERT_FALSE(player.Window().empty());
  EXPECT_EQ(PixelsOnceTheyShow(display, player, {{320, 390, "srgb(0,0,170)"}}), "srgb(0,0,170) ");
  display.Run("xdotool windowsize " + player.Window() + " 1000 400");
  // The 640x400 picture stands in the middle, black bars beside it.
  const std::vector<Expected> letterbox = {
      {90, 390, "srgb(0,0,0)"}, {500, 390, "srgb(0,0,170)"}, {181, 390, "srgb(0,0,170)"}, {178, 390, "srgb(0,0,0)"}};
  EXPECT_EQ(PixelsOnceTheyShow(display, player, letterbox), "srgb(0,0,0) srgb(0,0,170) srgb(0,0,170) srgb(0,0,0) ");
  EXPECT_EQ(player.Size(), "1000x400");
}

// Asks every visible player window, looked up afresh each time: the first
// window seen may be one the video library replaced while it set up its
// renderer (on a busy machine the id is then gone). The test runs one
// player at a time, so these are that player's windows.
bool FullScreen(const XvfbDisplay& display, const OnXvfb&) {
  return display
             .Run(
                 "for w in $(xdotool search --onlyvisible --class '^lessonloom$'); do xprop -id $w _NET_WM_STATE; "
                 "done")
             .find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}

// Polls the window manager's word until it says so, for 20 s at the most
// (the manager and the player each take their time on a busy machine).
bool BecomesFullScreen(const XvfbDisplay& display, const OnXvfb& player, bool full) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (FullScreen(display, player) == full) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    display.Run("sleep 0.05");
  }
}

TEST(WindowPlayer, FullScreenByOptionAndAltEnterWhichThePresentationNeverSees) {
  TempDir dir;
  BuildBlueShow(dir);
  XvfbDisplay display(1366, 768);
  ASSERT_TRUE(display.Started());
  ASSERT_TRUE(display.StartWindowManager());
  {
    OnXvfb player(display, dir, {"--fullscreen", "BLUE", "L"});
    ASSERT_FALSE(player.Window().empty());
    EXPECT_TRUE(BecomesFullScreen(display, player, true));
  }
  OnXvfb player(display, dir, {"--window", "BLUE", "L"});
  ASSERT_FALSE(player.Window().empty());
  EXPECT_FALSE(FullScreen(display, player));
  display.Run("xdotool windowfocus --sync " + player.Window() + " key alt+Return");
  EXPECT_TRUE(BecomesFullScreen(display, player, true));
  display.Run("xdotool key alt+Return");
  EXPECT_TRUE(BecomesFullScreen(display, player, false));
  // The frame waits for any key: Alt-Enter did not end it (that would be
  // exit code 0), and the run goes on until it is stopped (143, SIGTERM).
  const int status = player.Stop();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
}

TEST(WindowPlayer, ARunThatEndsByItselfClosesTheWindowCleanly) {
  TempDir dir;
  XvfbDisplay display(1366, 768);
  ASSERT_TRUE(display.Started());
  // A name that is not there: the player says so in the window and ends.
  const std::string command = "cd '" + dir.Path() + "' && DISPLAY=" + display.Name() +
                              " ASAN_OPTIONS=" + kNoLeakChecks +
                              " SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" LL_PLAYER_PATH
                              "' --window NOFILE </dev/null >/dev/null 2>stderr.txt";
  const int status = std::system(("env -u SDL_VIDEODRIVER sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << dir.Read("stderr.txt");
  EXPECT_EQ(dir.Read("stderr.txt"), "lessonloom: NOFILE: not found (nor NOFILE.!00)\n");
}

TEST(WindowPlayer, BadWindowOptionsAreRefused) {
  TempDir dir;
  const struct {
    const char* arguments;
    int exitCode;
    const char* message;
  } cases[] = {
      {"--window --keys Enter NOFILE", 64, "does not take headless options"},
      {"--headless --window NOFILE", 64, "does not take headless options"},
      {"--scale 2 --snapshots shots NOFILE", 64, "does not take headless options"},
      {"--scale 0 NOFILE", 64, "--scale wants a whole number from 1 to 8, not '0'"},
      {"--scale 9 NOFILE", 64, "--scale wants a whole number from 1 to 8, not '9'"},
      {"--scale two NOFILE", 64, "--scale"},
      {"--scale", 64, "needs a value"},
      {"--window=yes NOFILE", 64, "takes no value"},
      {"--font /nonexistent/font.psf NOFILE", 70, "cannot use the font /nonexistent/font.psf"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunWindowPlayer(dir, c.arguments);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.stderrText;
    EXPECT_NE(outcome.stderrText.find(c.message), std::string::npos) << c.arguments << "\n" << outcome.stderrText;
  }
}

}  // namespace
