// The terminal host: video memory drawn through ncursesw, the terminal's
// keys as PC pairs, real time against deadlines, and the terminal given back
// on every way out with the last screen left on the normal screen.
#include "hosts/terminal/terminal_host.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <unordered_map>

#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_look.h"
#include "hosts/terminal/terminal_signals.h"
#include "hosts/terminal/terminal_speaker.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/stop_signals.h"

namespace {

using termhost::CursorLook;
using termhost::GlyphSet;

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr int kCells = kCols * kRows;
// A lone Esc must reach the player promptly; sequences from a terminal
// arrive far faster than this.
constexpr int kEscDelayMs = 25;
constexpr int kInterruptExitCode = 130;

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The terminal-description string for a capability, or nullptr.
const char* Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return nullptr;
  return value;
}

timespec AddUs(timespec base, int64_t us) {
  base.tv_sec += static_cast<time_t>(us / 1000000);
  base.tv_nsec += static_cast<long>((us % 1000000) * 1000);
  if (base.tv_nsec >= 1000000000L) {
    base.tv_nsec -= 1000000000L;
    ++base.tv_sec;
  }
  return base;
}

class TerminalHost : public pc::Host {
 public:
  explicit TerminalHost(const TerminalOptions& options) : options_(options) {}
  ~TerminalHost() override { GiveBack(false); }

  bool Open();

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    std::memcpy(cells_, cells, sizeof cells_);
    cursor_ = cursor;
    videoMode_ = videoMode;
    havePicture_ = true;
    if (aside_) return;
    ReadInput();  // a resize waiting in the input redraws the whole screen
    Repaint(false);
  }

  bool KeyReady() override {
    ReadInput();
    CheckSignals();
    return !keys_.empty();
  }

  pc::KeyStroke TakeKey(bool) override {
    for (;;) {
      ReadInput();
      CheckSignals();
      if (!keys_.empty()) {
        const pc::KeyStroke key = keys_.front();
        keys_.pop_front();
        return key;
      }
      // A terminal gone while the run is already ending has no keys left:
      // Esc lets the way out go on.
      if (hungUp_ && endRequested_) return pc::KeyStroke{27, 0};
      WaitForInput(nullptr);
    }
  }

  int64_t NowMs() override { return NowUs() / 1000; }
  int64_t NowUs() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start_.tv_sec) * 1000000 + (now.tv_nsec - start_.tv_nsec) / 1000;
  }

  void WaitUntil(int64_t deadlineMs) override { WaitUntilUs(deadlineMs * 1000); }
  void WaitUntilUs(int64_t deadlineUs) override {
    const timespec deadline = AddUs(start_, deadlineUs);
    for (;;) {
      ReadInput();
      CheckSignals();
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      int64_t leftNs = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
      if (leftNs <= 0) return;
      timespec left{static_cast<time_t>(leftNs / 1000000000LL), static_cast<long>(leftNs % 1000000000LL)};
      // Keys are taken as they come so that KeyReady is true the moment one
      // is typed; the last stretch sleeps to the absolute deadline.
      if (!WaitForInput(&left)) {
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
          CheckSignals();
        }
      }
    }
  }

  void ToneOn(uint32_t freqHz) override { speaker_->ToneOn(freqHz); }
  void ToneOff() override { speaker_->ToneOff(); }
  void Bell() override {
    if (!aside_) speaker_->Bell();
  }

  void StepAside() override {
    if (aside_ || !open_) return;
    ResetCursorStyle();
    curs_set(1);
    endwin();
    aside_ = true;
    termhost::IgnoreInterrupts(true);
  }

  void ComeBack() override {
    if (!aside_) return;
    aside_ = false;
    termhost::IgnoreInterrupts(false);
    // Leaving curses mode lost the screen: everything is drawn anew.
    reset_prog_mode();
    clearok(curscr, TRUE);
    Repaint(true);
  }

  // The child gets the terminal while the player stands aside.
  bool ChildUsesTerminal() override { return true; }

  // Every frame read passes here: frames that lead round and round without
  // ever waiting must still end on Ctrl-C or a signal. Every other note
  // looks at signals too: one that came while a command ran ends the run as
  // soon as the command is over.
  void Observe(const pc::Note& note) override {
    if (aside_) return;
    if (note.ev == "frame") ReadInput();
    CheckSignals();
  }

  void EndOfRun(int, const std::string&) override { GiveBack(!hungUp_); }

 private:
  bool Mono() const { return options_.mono || videoMode_ == 7; }

  void CheckSignals();
  void ReadInput();
  void TakeCharacter(wint_t ch);
  void TakeKeyCode(int code);
  bool WaitForInput(const timespec* timeout);
  void Repaint(bool full);
  void DrawCell(int index, bool mono);
  void ShowTooSmall();
  void ShowCursor(bool mono);
  void SetCursorStyle(CursorLook look);
  void ResetCursorStyle();
  void GiveBack(bool leaveScreen);

  TerminalOptions options_;
  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool aside_ = false;
  bool hungUp_ = false;
  bool breakPending_ = false;
  bool endRequested_ = false;
  termios savedModes_{};
  timespec start_{};

  uint8_t cells_[kCells * 2] = {};
  uint8_t shown_[kCells * 2] = {};
  bool havePicture_ = false;
  bool shownValid_ = false;
  bool shownMono_ = false;
  bool tooSmall_ = false;
  pc::CursorState cursor_;
  uint8_t videoMode_ = 3;

  int colours_ = 0;
  int pairs_ = 0;
  GlyphSet glyphSet_ = GlyphSet::kAscii;
  char32_t glyphs_[256] = {};
  bool cursorStyles_ = false;
  std::string cursorStyleCap_;  // the description's Ss, when it has one
  int cursorStyleShown_ = -1;

  std::unordered_map<int, pc::KeyStroke> keyCodes_;
  std::deque<pc::KeyStroke> keys_;
  std::unique_ptr<termhost::Speaker> speaker_;
};

bool TerminalHost::Open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  tcgetattr(STDIN_FILENO, &savedModes_);
  setlocale(LC_CTYPE, "");
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) return false;
  set_term(screen_);
  open_ = true;
  clock_gettime(CLOCK_MONOTONIC, &start_);

  raw();  // Ctrl-C, Ctrl-S, Ctrl-Z... arrive as keys, as on the PC
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  if (has_colors()) {
    start_color();
    colours_ = COLORS;
    pairs_ = COLOR_PAIRS;
    const int combos = termhost::PairCombinations(colours_);
    const int width = combos / 8;
    for (int i = 0; i < combos; ++i) {
      const int fg = i % width;
      const int bg = i / width;
      bool unused = false;
      const int pair = termhost::PairNumber(fg, bg, colours_, pairs_);
      const int fgColour = termhost::TerminalColour(fg, colours_, unused);
      const int bgColour = termhost::TerminalColour(bg, colours_, unused);
      if (pair > 0)
        init_pair(static_cast<short>(pair), static_cast<short>(fgColour), static_cast<short>(bgColour));
    }
  }

  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0)
    glyphSet_ = GlyphSet::kUnicode;
  else if (Capability("acsc") != nullptr)
    glyphSet_ = GlyphSet::kLineDrawing;
  for (int i = 0; i < 256; ++i) {
    const int width = wcwidth(static_cast<wchar_t>(pc::Cp437ToUnicode(static_cast<uint8_t>(i))));
    glyphs_[i] = termhost::GlyphFor(static_cast<uint8_t>(i), glyphSet_, width);
  }

  // Cursor shapes by DECSCUSR: where the description says so, or on the
  // xterm family, which has understood it for decades.
  const char* termName = getenv("TERM");
  if (const char* ss = Capability("Ss")) cursorStyleCap_ = ss;
  cursorStyles_ = !cursorStyleCap_.empty() || (termName != nullptr && std::strncmp(termName, "xterm", 5) == 0);

  for (const auto& cap : termhost::KeyCapabilities()) {
    const char* sequence = Capability(cap.capName.c_str());
    if (sequence == nullptr) continue;
    const int code = key_defined(sequence);
    if (code > 0) keyCodes_.emplace(code, cap.key);
  }

  speaker_ = termhost::MakeTerminalBellSpeaker();
  termhost::InstallSignalHandlers(savedModes_);
  return true;
}

// Ends the run when Ctrl-C was typed or a signal came, once: the way out
// (exit handlers, the last Present) must not be cut short by a second one.
void TerminalHost::CheckSignals() {
  if (breakPending_) {
    breakPending_ = false;
    keys_.clear();
    if (!endRequested_) {
      endRequested_ = true;
      throw pc::RunEnded{kInterruptExitCode, "interrupted", true};
    }
  }
  const int sig = termhost::TakePendingSignal();
  if (sig == 0 || endRequested_) return;
  endRequested_ = true;
  termhost::DrainSignalWake();
  if (sig == SIGHUP) hungUp_ = true;
  throw pc::EndForSignal(sig);
}

void TerminalHost::ReadInput() {
  if (!open_ || aside_) return;
  for (;;) {
    wint_t ch = 0;
    const int kind = get_wch(&ch);
    if (kind == ERR) break;
    if (kind == KEY_CODE_YES) {
      TakeKeyCode(static_cast<int>(ch));
      continue;
    }
    if (ch != 27) {
      TakeCharacter(ch);
      continue;
    }
    // Esc: alone it is the Esc key; with a character hard behind it, Alt.
    wint_t next = 0;
    const int nextKind = get_wch(&next);
    if (nextKind == OK && termhost::ActionForAltCharacter(next).kind == termhost::KeyKind::kKey) {
      keys_.push_back(termhost::ActionForAltCharacter(next).key);
      continue;
    }
    keys_.push_back(pc::KeyStroke{27, 0});
    if (nextKind == OK) {
      if (next == 27)
        unget_wch(next);  // Esc Esc: the second may start an Alt pair
      else
        TakeCharacter(next);
    } else if (nextKind == KEY_CODE_YES) {
      TakeKeyCode(static_cast<int>(next));
    }
  }
}

void TerminalHost::TakeKeyCode(int code) {
  if (code == KEY_RESIZE) {
    if (havePicture_) Repaint(true);
    return;
  }
  const auto found = keyCodes_.find(code);
  if (found != keyCodes_.end()) keys_.push_back(found->second);
}

void TerminalHost::TakeCharacter(wint_t ch) {
  const termhost::KeyAction action = termhost::ActionForCharacter(static_cast<char32_t>(ch));
  if (action.kind == termhost::KeyKind::kBreak) breakPending_ = true;
  if (action.kind == termhost::KeyKind::kKey) keys_.push_back(action.key);
}

// Waits for input or a signal; false when the timeout passed first.
bool TerminalHost::WaitForInput(const timespec* timeout) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {termhost::SignalWakeFd(), POLLIN, 0}};
  const int n = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, timeout, nullptr);
  if (n < 0) return true;  // a signal: the caller looks at it
  if (n == 0) return false;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    hungUp_ = true;
    if (!endRequested_) {
      endRequested_ = true;
      throw pc::RunEnded{128 + SIGHUP, "the terminal hung up", true};
    }
    return false;
  }
  return true;
}

void TerminalHost::Repaint(bool full) {
  if (!open_ || aside_) return;
  if (LINES < kRows || COLS < kCols) {
    ShowTooSmall();
    return;
  }
  const bool mono = Mono();
  if (full || tooSmall_ || mono != shownMono_) {
    erase();
    shownValid_ = false;
    tooSmall_ = false;
  }
  if (full) cursorStyleShown_ = -1;
  for (int i = 0; i < kCells; ++i) {
    if (shownValid_ && shown_[i * 2] == cells_[i * 2] && shown_[i * 2 + 1] == cells_[i * 2 + 1]) continue;
    DrawCell(i, mono);
  }
  std::memcpy(shown_, cells_, sizeof shown_);
  shownValid_ = true;
  shownMono_ = mono;
  ShowCursor(mono);
}

void TerminalHost::DrawCell(int index, bool mono) {
  const uint8_t ch = cells_[index * 2];
  const termhost::CellLook look = termhost::LookFor(cells_[index * 2 + 1], mono, colours_);
  attr_t attrs = A_NORMAL;
  if (look.bold) attrs |= A_BOLD;
  if (look.blink) attrs |= A_BLINK;
  if (look.underline) attrs |= A_UNDERLINE;
  if (look.reverse) attrs |= A_REVERSE;
  int pair = termhost::PairNumber(look.pcFg, look.pcBg, colours_, pairs_);
  if (pair < 0) pair = 0;
  const int row = index / kCols;
  const int col = index % kCols;
  if (!look.blank && glyphSet_ == GlyphSet::kLineDrawing) {
    const char letter = termhost::LineDrawingLetter(ch);
    if (letter != 0) {
      mvaddch(row, col, NCURSES_ACS(letter) | attrs | COLOR_PAIR(pair));
      return;
    }
  }
  const wchar_t text[2] = {static_cast<wchar_t>(look.blank ? U' ' : glyphs_[ch]), 0};
  cchar_t cell;
  setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
  // The bottom-right cell reports an error (the cursor cannot move past
  // it) but is drawn.
  mvadd_wch(row, col, &cell);
}

void TerminalHost::ShowTooSmall() {
  tooSmall_ = true;
  shownValid_ = false;
  erase();
  const std::string lines[] = {
      "The terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
      "Lessonloom needs 80x25.",
      "Please make it larger.",
  };
  const int top = LINES > 3 ? (LINES - 3) / 2 : 0;
  for (int i = 0; i < 3 && top + i < LINES; ++i) {
    const int width = static_cast<int>(lines[i].size());
    const int left = COLS > width ? (COLS - width) / 2 : 0;
    mvaddnstr(top + i, left, lines[i].c_str(), COLS - left);
  }
  curs_set(0);
  refresh();
}

void TerminalHost::ShowCursor(bool mono) {
  const CursorLook look = termhost::CursorLookFor(cursor_.startLine, cursor_.endLine, mono);
  if (look == CursorLook::kHidden) {
    curs_set(0);
  } else {
    const int row = cursor_.row < 1 ? 0 : (cursor_.row > kRows ? kRows - 1 : cursor_.row - 1);
    const int col = cursor_.col < 1 ? 0 : (cursor_.col > kCols ? kCols - 1 : cursor_.col - 1);
    move(row, col);
    curs_set(1);
  }
  refresh();
  SetCursorStyle(look);
}

void TerminalHost::SetCursorStyle(CursorLook look) {
  if (!cursorStyles_ || look == CursorLook::kHidden) return;
  const int style = termhost::CursorStyleNumber(look);
  if (style == cursorStyleShown_) return;
  cursorStyleShown_ = style;
  // After refresh() curses has written all it had: the escape goes after it.
  const char* sequence = cursorStyleCap_.empty() ? nullptr : tiparm(cursorStyleCap_.c_str(), style);
  WriteAll(sequence != nullptr ? std::string(sequence) : "\x1b[" + std::to_string(style) + " q");
}

void TerminalHost::ResetCursorStyle() {
  if (cursorStyleShown_ > 0) WriteAll("\x1b[0 q");
  cursorStyleShown_ = -1;
}

void TerminalHost::GiveBack(bool leaveScreen) {
  if (!open_) return;
  open_ = false;
  if (!aside_) {
    ResetCursorStyle();
    curs_set(1);
    endwin();
  }
  aside_ = false;
  // The last screen stays on the normal screen, the shell's prompt below it.
  if (leaveScreen && havePicture_)
    WriteAll(termhost::ScreenAsText(cells_, Mono(), colours_, glyphs_));
  delscreen(screen_);
  screen_ = nullptr;
  termhost::RemoveSignalHandlers();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
}

}  // namespace

std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions& options) {
  auto host = std::make_unique<TerminalHost>(options);
  if (!host->Open()) return nullptr;
  return host;
}
