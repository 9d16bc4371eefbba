// The window host in SDL's dummy video driver: what the window shows, read
// back from its renderer, keys from the event queue, the ways a run ends
// and a command's time aside.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "hosts/window/window_host.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

// Opaque colours laid out as alpha, red, green, blue, the format ReadBack asks for, so they
// compare directly with what Shown returns.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000AA;
constexpr uint32_t kGrey = 0xFFAAAAAA;
constexpr uint32_t kYellow = 0xFFFFFF55;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// SetUp prepares the options, a blank grey-on-black screen and a small font, but opens no window.
// A test changes the options first and then calls Open, since they are handed over when the host
// is made. Pixels are checked by Present, ReadBack and then Shown.
class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both must be set before the host starts SDL's video. The dummy driver needs no display, and
    // the software renderer draws in memory, where the pixels can be read back.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // The process in the name: runs side by side never share a folder.
    fontDir_ = fs::temp_directory_path() / ("ll_window_host_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(fontDir_);
    fs::create_directories(fontDir_);
    // A font in the PC's own order (no table): 'A' a diagonal, DBh solid.
    std::vector<uint8_t> font = {0x36, 0x04, 0x00, 16};
    std::vector<uint8_t> glyphs(256 * 16, 0);
    for (int line = 0; line < 16; ++line) {
      glyphs['A' * 16 + line] = static_cast<uint8_t>(0x80 >> (line % 8));
      glyphs[0xDB * 16 + line] = 0xFF;
    }
    font.insert(font.end(), glyphs.begin(), glyphs.end());
    std::ofstream((fontDir_ / "Test-VGA16.psf").string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    options_.fontDirs = {fontDir_.string()};
    options_.frameMs = 0;
    options_.scale = 2;
    options_.requireVisible = false;  // the dummy driver shows nothing, as it should here
    for (int i = 0; i < 2000; ++i) {
      cells_[i * 2] = ' ';
      cells_[i * 2 + 1] = 0x07;
    }
    // Bit 5 of the start line turns the cursor off on PC adapters, so its blinking cannot disturb
    // the pixel checks. A test that wants a cursor sets its own.
    cursor_.startLine = 0x20;
  }

  void TearDown() override {
    // The host goes first, so its window is closed before the next test opens another.
    host_.reset();
    fs::remove_all(fontDir_);
  }

  void Open() {
    std::string error;
    host_ = MakeWindowHost(options_, error);
    ASSERT_NE(host_, nullptr) << error;
    ASSERT_NE(WindowOf(*host_), nullptr);
  }

  // Columns and rows count from 1, and a cell is its character followed by its attribute. Column
  // 80 of row 25 is at (24 * 80 + 79) * 2 = 3998, the last pair of the 4000 bytes.
  void Put(int col, int row, uint8_t ch, uint8_t attr) {
    cells_[((row - 1) * 80 + col - 1) * 2] = ch;
    cells_[((row - 1) * 80 + col - 1) * 2 + 1] = attr;
  }

  // What the window shows now.
  void ReadBack() {
    SDL_Renderer* renderer = SDL_GetRenderer(WindowOf(*host_));
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &width_, &height_), 0);
    // Sized from the renderer's present output, so a resized window is read in full. The row
    // length given to SDL below is in bytes, four for each pixel.
    shown_.assign(static_cast<size_t>(width_) * height_, 0);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown_.data(), width_ * 4), 0)
        << SDL_GetError();
  }
  // Reads the copy made by the last ReadBack; later painting does not show until ReadBack is
  // called again.
  uint32_t Shown(int x, int y) const { return shown_[static_cast<size_t>(y) * width_ + x]; }

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // Sends the key press alone. For a printable key SDL reports the press and its text as two
  // events, so tests that type a letter call PushText as well.
  void PushKey(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    Push(e);
  }
  void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    Push(e);
  }

  fs::path fontDir_;
  WindowOptions options_;
  std::unique_ptr<pc::Host> host_;
  uint8_t cells_[4000] = {};
  pc::CursorState cursor_;
  std::vector<uint32_t> shown_;
  int width_ = 0;
  int height_ = 0;
};

TEST_F(WindowHostTest, ShowsTheScreenAtItsScale) {
  options_.scale = 2;
  Open();
  Put(1, 1, 'A', 0x1E);
  Put(80, 25, 0xDB, 0x0F);
  cursor_ = pc::CursorState{40, 13, 6, 7};
  Put(40, 13, ' ', 0x0E);
  host_->Present(cells_, cursor_, 3);
  ReadBack();
  // 80 columns of 8 pixels and 25 rows of 16, both doubled by the scale.
  ASSERT_EQ(width_, 1280);
  ASSERT_EQ(height_, 800);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t want = x == y % 8 ? kYellow : kBlue;
      // One font pixel covers a square of 2 by 2; checking its top left and bottom right corners
      // catches a wrong scale or an offset of one.
      EXPECT_EQ(Shown(2 * x, 2 * y), want) << x << "," << y;
      EXPECT_EQ(Shown(2 * x + 1, 2 * y + 1), want) << x << "," << y;
    }
  EXPECT_EQ(Shown(1279, 799), kWhite);
  // The last cell covers x 1264 to 1279 and y 768 to 799, so this is its left edge and the next
  // check is the blank cell beside it.
  EXPECT_EQ(Shown(1264, 784), kWhite);
  EXPECT_EQ(Shown(1263, 784), kBlack);
  // The cursor: lines 6..7 of 8 are rows 12..15 of 16, blinking with the
  // clock, so either drawn in the cell's yellow or not at all.
  const int cursorX = 39 * 16;
  const int cursorTop = 12 * 32;
  const uint32_t low = Shown(cursorX, cursorTop + 2 * 12);
  EXPECT_TRUE(low == kYellow || low == kBlack);
  // The far corner of the cursor must match its first pixel, whichever blink phase was caught, as
  // both come from the same frame. Row 11, just above the cursor, stays black in either phase.
  EXPECT_EQ(Shown(cursorX + 15, cursorTop + 31), low);
  EXPECT_EQ(Shown(cursorX, cursorTop + 2 * 11), kBlack);
}

TEST_F(WindowHostTest, AResizedWindowKeepsTheShapeWithBars) {
  options_.scale = 1;
  Open();
  Put(1, 1, 0xDB, 0x0F);
  Put(80, 25, 0xDB, 0x0F);
  host_->Present(cells_, cursor_, 3);
  // The screen is 640x400 at scale 1. The new size would allow 2.5 times the width but only twice
  // the height; the smaller factor wins, and the cells become 16x32.
  SDL_SetWindowSize(WindowOf(*host_), 1600, 800);
  EXPECT_FALSE(host_->KeyReady());  // takes the resize, and paints
  ReadBack();
  ASSERT_EQ(width_, 1600);
  ASSERT_EQ(height_, 800);
  // 1280x800 in the middle: 160 pixels of bar either side.
  EXPECT_EQ(Shown(159, 0), kBlack);
  EXPECT_EQ(Shown(160, 0), kWhite);
  EXPECT_EQ(Shown(175, 31), kWhite);
  EXPECT_EQ(Shown(176, 0), kBlack);
  EXPECT_EQ(Shown(1439, 799), kWhite);
  EXPECT_EQ(Shown(1440, 799), kBlack);
}

TEST_F(WindowHostTest, MonochromeByOptionOrByVideoMode) {
  Put(1, 1, ' ', 0x01);  // underlined on mono, blue on colour
  Put(2, 1, 0xDB, 0x01);
  // The first pass asks for mono by option with colour mode 3, the second by mode 7 with the
  // option off; both must look the same.
  for (const bool byOption : {true, false}) {
    options_.mono = byOption;
    options_.scale = 1;
    Open();
    host_->Present(cells_, cursor_, byOption ? 3 : 7);
    ReadBack();
    for (int y = 0; y < 16; ++y) {
      // A blank cell has no pixels of its own, so the grey line at row 14 can only be the
      // underline.
      EXPECT_EQ(Shown(0, y), y == 14 ? kGrey : kBlack) << byOption << " " << y;
      EXPECT_EQ(Shown(8, y), kGrey) << byOption << " " << y;
    }
    host_.reset();
  }
  // The counterpart with neither the option nor mode 7: the same attribute now gives blue and no
  // underline.
  options_.mono = false;
  Open();
  host_->Present(cells_, cursor_, 3);
  ReadBack();
  EXPECT_EQ(Shown(0, 14), kBlack);
  EXPECT_EQ(Shown(8, 14), kBlue);
}

TEST_F(WindowHostTest, KeysComeFromTheWindowsEvents) {
  Open();
  EXPECT_FALSE(host_->KeyReady());
  PushKey(SDLK_F1);
  PushKey(SDLK_a);
  PushText("a");
  PushKey(SDLK_x, KMOD_LALT);
  PushText("x");  // Alt-X taken whole: its text is not a second key
  // The UTF-8 bytes of e acute, which has to arrive as its code page 437 code, 130.
  PushText("\xC3\xA9");
  EXPECT_TRUE(host_->KeyReady());
  // A key without a character has 0 first and its PC scan code second: F1 is 59 and Alt-X is 45.
  // The letter "a", sent as press and text, must come out as one key.
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{0, 59}));
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{'a', 0}));
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{0, 45}));
  EXPECT_EQ(host_->TakeKey(true), (pc::KeyStroke{130, 0}));
  EXPECT_FALSE(host_->KeyReady());
}

// Neither wait has any time left to spend, the second having a deadline before zero, yet the
// window's events are still handled. The Esc must be kept for TakeKey and not lost in the waiting.
TEST_F(WindowHostTest, AWaitForAPassedDeadlineReturnsAndHasTakenTheKeys) {
  Open();
  PushKey(SDLK_ESCAPE);
  const int64_t now = host_->NowMs();
  host_->WaitUntil(now);
  EXPECT_GE(host_->NowMs(), now);
  host_->WaitUntil(-1000);
  EXPECT_TRUE(host_->KeyReady());
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{27, 0}));
}

TEST_F(WindowHostTest, CtrlCEndsTheRunOnce) {
  Open();
  PushKey(SDLK_a);
  PushText("a");
  PushKey(SDLK_c, KMOD_LCTRL);
  try {
    // The exception comes out of an ordinary host call, as it handles the queued events; 130 is
    // the usual exit code for an interrupted program, 128 plus signal 2.
    host_->KeyReady();
    FAIL() << "Ctrl-C did not end the run";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 130);
    EXPECT_EQ(ended.reason, "interrupted");
    EXPECT_TRUE(ended.runExitHandlers);
  }
  // The way out goes on undisturbed, and keys typed before are gone.
  EXPECT_FALSE(host_->KeyReady());
  EXPECT_NO_THROW(host_->WaitUntil(0));
}

// Closing the window is an ordinary way to leave: exit code 0, as the exit
// key gives.
TEST_F(WindowHostTest, ClosingTheWindowEndsTheRunAndLeavesOnlyEsc) {
  Open();
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  // The event has to carry the number of the host's own window to count as closing it.
  close.window.windowID = SDL_GetWindowID(WindowOf(*host_));
  Push(close);
  try {
    host_->WaitUntil(host_->NowMs());
    FAIL() << "closing the window did not end the run";
  } catch (const pc::RunEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.reason, "the window was closed");
  }
  // An exit handler that waits for a key gets Esc instead of waiting on.
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{27, 0}));
  host_->EndOfRun(0, "the window was closed");
  // EndOfRun takes the window down while the host object itself lives on, and WindowOf then gives
  // null.
  EXPECT_EQ(WindowOf(*host_), nullptr);
}

TEST_F(WindowHostTest, WhileACommandRunsTheWindowSaysSoInsteadOfTheLastScreen) {
  options_.scale = 1;
  Open();
  // Blanks with attribute 1Fh show nothing but their blue background, so one pixel is enough to
  // tell this screen from the message.
  for (int col = 1; col <= 80; ++col)
    for (int row = 1; row <= 25; ++row) Put(col, row, ' ', 0x1F);
  host_->Present(cells_, cursor_, 3);
  ReadBack();
  EXPECT_EQ(Shown(0, 0), kBlue);
  host_->StepAside();
  ReadBack();
  EXPECT_EQ(Shown(0, 0), kBlack);  // the message's screen, not the blue one
  // No Present follows: ComeBack itself has to paint the last screen again.
  host_->ComeBack();
  ReadBack();
  EXPECT_EQ(Shown(0, 0), kBlue);
}

TEST_F(WindowHostTest, AltEnterTogglesFullScreenAndIsNoKey) {
  Open();
  // The full screen state is asked of SDL. It changes only once the host handles the key event, so
  // each press is followed by KeyReady, which must also report that no key came of it.
  const auto full = [&] { return (SDL_GetWindowFlags(WindowOf(*host_)) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; };
  EXPECT_FALSE(full());
  PushKey(SDLK_RETURN, KMOD_LALT);
  EXPECT_FALSE(host_->KeyReady());
  EXPECT_TRUE(full());
  PushKey(SDLK_RETURN, KMOD_RALT);
  EXPECT_FALSE(host_->KeyReady());
  EXPECT_FALSE(full());
  // Enter alone still reaches the presentation.
  PushKey(SDLK_RETURN);
  EXPECT_TRUE(host_->KeyReady());
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{13, 0}));
}

// The keys are queued between StepAside and ComeBack, and none may reach the program afterwards.
// The Enter pushed later shows that only those are dropped and that input works again. The title
// differs while the command runs and is restored by ComeBack.
TEST_F(WindowHostTest, KeysTypedWhileACommandRunsAreForNoOne) {
  Open();
  EXPECT_TRUE(host_->ChildUsesTerminal());
  host_->StepAside();
  EXPECT_STRNE(SDL_GetWindowTitle(WindowOf(*host_)), "Lessonloom");
  PushKey(SDLK_x);
  PushText("x");
  PushKey(SDLK_RETURN);
  host_->ComeBack();
  EXPECT_STREQ(SDL_GetWindowTitle(WindowOf(*host_)), "Lessonloom");
  EXPECT_FALSE(host_->KeyReady());
  PushKey(SDLK_RETURN);
  EXPECT_TRUE(host_->KeyReady());
  EXPECT_EQ(host_->TakeKey(false), (pc::KeyStroke{13, 0}));
}

// Two ways to have no font: an empty folder, where the message names the package to install, and
// an explicit path to a missing file, where it names that file. Both give a null host with the
// reason in error.
TEST_F(WindowHostTest, NoFontMeansNoWindowAndAClearMessage) {
  fs::remove(fontDir_ / "Test-VGA16.psf");
  std::string error;
  EXPECT_EQ(MakeWindowHost(options_, error), nullptr);
  EXPECT_NE(error.find("console-setup-linux"), std::string::npos) << error;
  options_.fontDirs = {fontDir_.string()};
  options_.fontPath = (fontDir_ / "missing.psf").string();
  EXPECT_EQ(MakeWindowHost(options_, error), nullptr);
  EXPECT_NE(error.find("missing.psf"), std::string::npos) << error;
}

}  // namespace
