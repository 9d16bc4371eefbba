#include "hosts/window/window_host.h"

#include <langinfo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "hosts/window/console_font.h"
#include "hosts/window/screen_paint.h"
#include "hosts/window/window_keys.h"
#include "hosts/window/window_look.h"
#include "pc/run_ended.h"
#include "pc/screen_geometry.h"
#include "pc/signal_actions.h"
#include "pc/stop_signals.h"

namespace {

using Clock = std::chrono::steady_clock;
using winhost::kScreenHeightPx;
using winhost::kScreenWidthPx;

constexpr int kInterruptExitCode = 130;
// The longest wait without looking at signals and the clock.
constexpr int64_t kLongestNapMs = 100;
// Below this the last stretch of a wait sleeps to its deadline instead of
// waiting on events, whose timeouts are only as fine as milliseconds.
constexpr int64_t kFineSleepMs = 2;
const char kAsideNote[] = " (a command is running)";

// Signals that end the run: the handler only notes them; the host ends the
// run at its next look. A second one before the run has ended leaves.
volatile sig_atomic_t gPendingSignal = 0;
volatile sig_atomic_t gSignalSeen = 0;
volatile sig_atomic_t gIgnoreInterrupts = 0;
pc::SignalActions gStopActions;

void OnEndSignal(int sig) {
  // While a command runs, its Ctrl-C is its own business.
  if (sig == SIGINT && gIgnoreInterrupts) return;
  if (gSignalSeen) _exit(128 + sig);
  gSignalSeen = 1;
  gPendingSignal = sig;
}

void InstallSignalHandlers() {
  gPendingSignal = 0;
  gSignalSeen = 0;
  gIgnoreInterrupts = 0;
  gStopActions.Install(pc::kStopSignals, {.handler = OnEndSignal});
}

void RemoveSignalHandlers() { gStopActions.Restore(); }

class WindowHost : public pc::Host {
 public:
  explicit WindowHost(const WindowOptions& options) : options_(options), pixels_(kScreenWidthPx * kScreenHeightPx) {}
  ~WindowHost() override { Close(); }

  bool Open(std::string& error);
  SDL_Window* Window() const { return window_; }

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    const bool same = std::memcmp(cells_, cells, sizeof cells_) == 0 && cursor.col == cursor_.col &&
                      cursor.row == cursor_.row && cursor.startLine == cursor_.startLine &&
                      cursor.endLine == cursor_.endLine && videoMode == videoMode_;
    if (!same) {
      std::memcpy(cells_, cells, sizeof cells_);
      cursor_ = cursor;
      videoMode_ = videoMode;
      dirty_ = true;
    }
    TakeEvents();
    PaintIfDue();
  }

  bool KeyReady() override {
    TakeEvents();
    CheckEnd();
    PaintIfDue();
    return !keys_.empty();
  }

  pc::KeyStroke TakeKey(bool) override {
    for (;;) {
      TakeEvents();
      CheckEnd();
      PaintIfDue();
      if (!keys_.empty()) {
        const pc::KeyStroke key = keys_.front();
        keys_.pop_front();
        return key;
      }
      // A window closed while the run is already ending types no more:
      // Esc lets the way out go on.
      if (closed_ && endRequested_) return pc::KeyStroke{27, 0};
      Nap(NextWakeMs(NowMs() + kLongestNapMs));
    }
  }

  int64_t NowMs() override { return NowUs() / 1000; }
  int64_t NowUs() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count();
  }

  void WaitUntil(int64_t deadlineMs) override { WaitUntilUs(deadlineMs * 1000); }
  void WaitUntilUs(int64_t deadlineUs) override {
    const Clock::time_point deadline = start_ + std::chrono::microseconds(deadlineUs);
    for (;;) {
      TakeEvents();
      CheckEnd();
      PaintIfDue();
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return;
      // The last stretch sleeps to the deadline itself, not to a whole
      // millisecond after it.
      if (deadline - now < std::chrono::milliseconds(2)) {
        std::this_thread::sleep_until(deadline);
        continue;
      }
      Nap(NextWakeMs(std::min(deadlineUs / 1000, NowMs() + kLongestNapMs)));
    }
  }

  // The speaker is heard through the sound host around this one.
  void ToneOn(uint32_t) override {}
  void ToneOff() override {}
  // With no audio device the bell is seen: the window asks for attention.
  void Bell() override {
    if (window_ != nullptr && !aside_) SDL_FlashWindow(window_, SDL_FLASH_BRIEFLY);
  }

  // The window stays while a command runs with the terminal the player was
  // started from; it cannot be drawn meanwhile, and its title says why.
  void StepAside() override {
    if (aside_ || window_ == nullptr) return;
    uint8_t aside[pc::kScreenCells * 2];
    winhost::AsideScreen(aside);
    PaintCells(aside, pc::CursorState{1, 1, 0x20, 0});
    SDL_SetWindowTitle(window_, (Title() + kAsideNote).c_str());
    aside_ = true;
    gIgnoreInterrupts = 1;
  }

  void ComeBack() override {
    if (!aside_) return;
    aside_ = false;
    gIgnoreInterrupts = 0;
    // Keys typed into the window while it could not listen were for no one.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    keyState_ = winhost::KeyEventState{};
    SDL_SetWindowTitle(window_, Title().c_str());
    dirty_ = true;
    PaintIfDue();
  }

  // The child gets the terminal the player was started from, as in the
  // terminal host.
  bool ChildUsesTerminal() override { return true; }

  // Every note passes here: a signal that came while a command ran ends the
  // run as soon as the command is over.
  void Observe(const pc::Note&) override { CheckEnd(); }
  void EndIfStopped() override { CheckEnd(); }

  void EndOfRun(int, const std::string&) override { Close(); }

 private:
  bool Mono() const { return options_.mono || videoMode_ == 7; }
  std::string Title() const { return WindowTitle(options_.name, utf8Titles_); }
  void TakeEvents();
  void CheckEnd();
  void PaintIfDue();
  void Paint();
  void PaintCells(const uint8_t* cells, const pc::CursorState& cursor);
  void ToggleFullscreen();
  int64_t NextWakeMs(int64_t latestMs);
  void Nap(int64_t untilMs);
  void Close();

  WindowOptions options_;
  bool utf8Titles_ = false;  // the locale carries UTF-8 to the window's title
  winhost::PcFont font_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool videoStarted_ = false;
  bool signalsWatched_ = false;
  Clock::time_point start_ = Clock::now();

  uint8_t cells_[pc::kScreenCells * 2] = {};
  pc::CursorState cursor_;
  uint8_t videoMode_ = 3;
  std::vector<uint32_t> pixels_;
  bool dirty_ = true;
  int64_t paintedAtMs_ = INT64_MIN / 2;
  winhost::BlinkPhase paintedPhase_;

  std::deque<pc::KeyStroke> keys_;
  winhost::KeyEventState keyState_;
  bool aside_ = false;
  bool breakPending_ = false;
  bool closed_ = false;
  bool endRequested_ = false;
};

bool WindowHost::Open(std::string& error) {
  const std::vector<std::string>& dirs = options_.fontDirs.empty() ? winhost::StandardFontDirs() : options_.fontDirs;
  if (!winhost::LoadPcFont(options_.fontPath, dirs, font_, error)) return false;
  // Without a display the video library may still start (on a driver that
  // shows nothing), and the run would go on unseen for ever: refuse at once.
  const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
  const bool driverNamed = namedDriver != nullptr && *namedDriver != 0;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (options_.requireVisible && !driverNamed && (display == nullptr || *display == 0) &&
      (wayland == nullptr || *wayland == 0)) {
    error = std::string(kWindowNoDisplay) +
            ": neither DISPLAY nor WAYLAND_DISPLAY is set (over ssh, try ssh -X; or play in the terminal)";
    return false;
  }

  // The title goes to the display server in the locale's encoding.
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  utf8Titles_ = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  // The host watches the signals itself, so that a command's Ctrl-C is
  // not taken for the viewer closing the window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Only the one display server named: a DISPLAY that cannot be opened is
  // then said to be so, instead of the library going on to other drivers
  // (with their own complaints on the terminal) and ending on one that
  // shows nothing.
  const bool onlyX = !driverNamed && display != nullptr && *display != 0 && (wayland == nullptr || *wayland == 0);
  const bool onlyWayland = !driverNamed && (display == nullptr || *display == 0) && wayland != nullptr && *wayland != 0;
  if (onlyX) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (onlyWayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string(kWindowNoDisplay) + ": ";
    if (onlyX) error += "cannot open the display \"" + std::string(display) + "\" (DISPLAY): ";
    if (onlyWayland) error += "cannot open the display \"" + std::string(wayland) + "\" (WAYLAND_DISPLAY): ";
    error += SDL_GetError();
    return false;
  }
  videoStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (options_.requireVisible && driver != nullptr &&
      (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0 ||
       std::strcmp(driver, "evdev") == 0)) {
    error = std::string(kWindowNoDisplay) + ": the video driver \"" + driver + "\" shows nothing";
    Close();
    return false;
  }
  // The largest whole-number scale that fits the display, unless asked; a
  // scale asked for that does not fit is brought down to one that does
  // (a window partly off the screen could not be seen whole), and said so.
  SDL_Rect usable{0, 0, kScreenWidthPx * 2, kScreenHeightPx * 2 + winhost::kTitleBarAllowancePx};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int scale = options_.scale <= 0 ? winhost::FitScale(usable.w, usable.h, kMaxWindowScale) : options_.scale;
  const int fits = winhost::FitScale(usable.w, usable.h + winhost::kTitleBarAllowancePx, kMaxWindowScale);
  // (A video driver that shows nothing has no display to fit.)
  const bool shows = driver == nullptr || (std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0);
  if (options_.scale > fits && !options_.fullscreen && shows) {
    scale = fits;
    std::fprintf(stderr, "lessonloom: --scale %d does not fit the display (%dx%d): the window opens at scale %d\n",
                 options_.scale, usable.w, usable.h, fits);
  }
  scale = std::clamp(scale, 1, kMaxWindowScale);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(Title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidthPx * scale,
                             kScreenHeightPx * scale, flags);
  // No vertical sync: drawing must never hold up a wait.
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr && window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ != nullptr)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidthPx,
                                 kScreenHeightPx);
  if (texture_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidthPx / 2, kScreenHeightPx / 2);
  SDL_StartTextInput();
  InstallSignalHandlers();
  signalsWatched_ = true;
  start_ = Clock::now();
  Paint();
  return true;
}

void WindowHost::TakeEvents() {
  if (window_ == nullptr) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    // Alt-Enter is the window's own: full screen on and off, as PC
    // emulators have it. The presentation never sees it.
    if (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
        (event.key.keysym.mod & KMOD_ALT) != 0) {
      if (event.key.repeat == 0) ToggleFullscreen();
      continue;
    }
    const winhost::EventEffect effect = winhost::TakeEvent(event, keyState_, keys_);
    if (effect.breakRequested) breakPending_ = true;
    if (effect.closeRequested) closed_ = true;
    if (effect.repaint) dirty_ = true;
  }
}

// Ends the run for Ctrl-C, a closed window or a signal, once: the way out
// (exit handlers, the last Present) must not be cut short by a second one.
void WindowHost::CheckEnd() {
  const int sig = gPendingSignal;
  if (endRequested_) return;
  if (breakPending_ || closed_ || sig != 0) {
    endRequested_ = true;
    keys_.clear();
    if (breakPending_) throw pc::RunEnded{kInterruptExitCode, "interrupted", true};
    // Closing the window is a viewer's ordinary way to leave, as the exit
    // key is.
    if (closed_) throw pc::RunEnded{0, "the window was closed", true};
    gPendingSignal = 0;
    throw pc::EndForSignal(sig);
  }
}

void WindowHost::PaintIfDue() {
  if (window_ == nullptr || aside_) return;
  const int64_t now = NowMs();
  const winhost::BlinkPhase phase = winhost::BlinkAt(now);
  const bool blinkChanged = phase != paintedPhase_ && winhost::AnythingBlinks(cells_, cursor_, Mono());
  if ((dirty_ || blinkChanged) && now - paintedAtMs_ >= options_.frameMs) Paint();
}

void WindowHost::ToggleFullscreen() {
  if (window_ == nullptr) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  dirty_ = true;
}

void WindowHost::Paint() {
  if (renderer_ == nullptr) return;
  const int64_t now = NowMs();
  paintedPhase_ = winhost::BlinkAt(now);
  paintedAtMs_ = now;
  dirty_ = false;
  PaintCells(cells_, cursor_);
}

void WindowHost::PaintCells(const uint8_t* cells, const pc::CursorState& cursor) {
  if (renderer_ == nullptr) return;
  winhost::PaintScreen(cells, cursor, Mono(), paintedPhase_, font_, pixels_.data());
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), kScreenWidthPx * static_cast<int>(sizeof(uint32_t)));
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const winhost::PixelBox box = winhost::Letterbox(width, height);
  const SDL_Rect target{box.x, box.y, box.w, box.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

// When to look again at the latest: a blink's change, or the end of the
// frame that holds back a waiting paint.
int64_t WindowHost::NextWakeMs(int64_t latestMs) {
  const int64_t now = NowMs();
  int64_t wake = latestMs;
  if (winhost::AnythingBlinks(cells_, cursor_, Mono())) wake = std::min(wake, winhost::NextBlinkChangeMs(now));
  if (dirty_) wake = std::min(wake, paintedAtMs_ + options_.frameMs);
  return wake;
}

// Waits until untilMs, or less when an event comes.
void WindowHost::Nap(int64_t untilMs) {
  const Clock::time_point until = start_ + std::chrono::milliseconds(untilMs);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  if (left <= 0) return;
  if (left > kFineSleepMs && window_ != nullptr)
    SDL_WaitEventTimeout(nullptr, static_cast<int>(left - 1));  // leaves the event for TakeEvents
  else
    std::this_thread::sleep_until(until);
}

void WindowHost::Close() {
  if (signalsWatched_) {
    SDL_StopTextInput();
    RemoveSignalHandlers();
    signalsWatched_ = false;
  }
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (videoStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(0) == 0) SDL_Quit();
    videoStarted_ = false;
  }
}

}  // namespace

std::unique_ptr<pc::Host> MakeWindowHost(const WindowOptions& options, std::string& error) {
  auto host = std::make_unique<WindowHost>(options);
  if (!host->Open(error)) return nullptr;
  return host;
}

SDL_Window* WindowOf(pc::Host& host) {
  auto* window = dynamic_cast<WindowHost*>(&host);
  return window != nullptr ? window->Window() : nullptr;
}
