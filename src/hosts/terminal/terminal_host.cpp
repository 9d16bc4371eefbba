// The terminal host: video memory drawn on the terminal, the terminal's keys
// as PC pairs (through ncursesw), real time against deadlines, and the
// terminal given back on every way out with the last screen left on the
// normal screen.
//
// Output: ncurses sets the terminal up and reads its keys, but the screen is
// written here, each change as one write of only the cells that changed
// (termhost::TerminalPainter), so that a step never reaches the terminal in
// pieces. Changes that come faster than a terminal can show them (a
// transition's 1 ms steps) are gathered into one write per display frame.
#include "hosts/terminal/terminal_host.h"

#include <curses.h>
#include <term.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "hosts/terminal/terminal_answer.h"
#include "hosts/terminal/terminal_keys.h"
#include "hosts/terminal/terminal_look.h"
#include "hosts/terminal/terminal_pace.h"
#include "hosts/terminal/terminal_paint.h"
#include "hosts/terminal/terminal_signals.h"
#include "hosts/terminal/terminal_speaker.h"
#include "pc/cp437.h"
#include "pc/run_ended.h"
#include "pc/screen_geometry.h"
#include "pc/stop_signals.h"

namespace {

using termhost::CursorLook;
using termhost::GlyphSet;

// A lone Esc must reach the player promptly; sequences from a terminal
// arrive far faster than this.
constexpr int kEscDelayMs = 25;
constexpr int kInterruptExitCode = 130;
// How long a terminal whose TERM is unknown is given to answer.
constexpr int kAnswerWaitMs = 300;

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

  bool Open(std::string& why);

  // Drawn before a wait long enough to be seen, or with the changes that
  // follow within a display frame (terminal_pace.h).
  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    std::memcpy(cells_, cells, sizeof cells_);
    cursor_ = cursor;
    videoMode_ = videoMode;
    havePicture_ = true;
    if (!pending_) pendingSinceUs_ = NowUs();
    pending_ = true;
    if (aside_) return;
    ReadInput();  // a resize waiting in the input redraws the whole screen
  }

  // While the terminal is too small, keys typed are kept for later.
  bool KeyReady() override {
    ReadInput();
    CheckSignals();
    return !Holding() && !keys_.empty();
  }

  pc::KeyStroke TakeKey(bool) override {
    if (pending_) Flush();
    for (;;) {
      ReadInput();
      CheckSignals();
      if (Holding()) {
        WaitForHold();
        continue;
      }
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
  // The presentation's clock: real time less the time it was held while
  // the terminal was too small (it stands still during a hold).
  int64_t NowUs() override { return (tooSmall_ ? holdFromUs_ : RealUs()) - heldUs_; }

  void WaitUntil(int64_t deadlineMs) override { WaitUntilUs(deadlineMs * 1000); }
  void WaitUntilUs(int64_t deadlineUs) override {
    if (pending_ && termhost::DrawBeforeWait(NowUs(), deadlineUs, pendingSinceUs_)) Flush();
    for (;;) {
      ReadInput();
      CheckSignals();
      if (Holding()) {
        WaitForHold();
        continue;
      }
      const timespec deadline = AddUs(start_, deadlineUs + heldUs_);
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      int64_t leftNs = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
      if (leftNs <= 0) return;
      timespec left{static_cast<time_t>(leftNs / 1000000000LL), static_cast<long>(leftNs % 1000000000LL)};
      // Keys are taken as they come so that KeyReady is true the moment one
      // is typed; the last stretch sleeps to the absolute deadline.
      // (A signal, a resize among them, cuts the sleep short: the loop looks
      // at it.)
      if (!WaitForInput(&left) && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        CheckSignals();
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
    WriteAll(Restore());
    endwin();
    aside_ = true;
    termhost::IgnoreInterrupts(true);
  }

  void ComeBack() override {
    if (!aside_) return;
    aside_ = false;
    termhost::IgnoreInterrupts(false);
    // Leaving curses mode lost the screen: everything is drawn anew, once
    // curses has taken the terminal back (its own redraw of an empty screen
    // comes first).
    reset_prog_mode();
    termhost::TakeContinued();  // a stop with the command: drawn anew here
    CheckSize();                // the terminal may have changed size meanwhile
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

  void EndIfStopped() override { CheckSignals(); }

  void EndOfRun(int, const std::string&) override { GiveBack(!hungUp_); }

  void WatchHold(std::function<void(bool held)> listener) override { holdListener_ = std::move(listener); }

 private:
  bool Mono() const { return options_.mono || videoMode_ == 7; }

  void CheckSignals();
  void ReadInput();
  void TakeCharacter(wint_t ch);
  void TakeKeyCode(int code);
  bool WaitForInput(const timespec* timeout);
  void Flush();
  void ShowTooSmall();
  bool Fits() const { return LINES >= (rows24_ ? pc::kScreenRows - 1 : pc::kScreenRows) && COLS >= pc::kScreenCols; }
  // One row short: the viewer may choose to play in 24 rows.
  bool CanPlayIn24Rows() const { return LINES == pc::kScreenRows - 1 && COLS >= pc::kScreenCols; }
  void AnswerTooSmall();
  // Held while too small, but never on the way out of a run that is
  // ending (a signal, a terminal gone): that must not wait for a resize.
  bool Holding() const { return tooSmall_ && !hungUp_ && !endRequested_; }
  int64_t RealUs() const;
  void CheckSize();
  void StopForShell();
  void TakeTerminalAgain();
  void WaitForHold();
  void AskForRoom();
  std::string CursorStyle(CursorLook look);
  std::string Restore();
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

  uint8_t cells_[pc::kScreenCells * 2] = {};
  bool havePicture_ = false;
  bool pending_ = false;        // presented, not yet drawn
  int64_t pendingSinceUs_ = 0;  // when the oldest change not yet drawn was presented
  termhost::TerminalPainter painter_;
  termhost::PaintStyle style_;
  bool shownMono_ = false;
  int cursorShown_ = -1;  // the terminal's cursor: 0 hidden, 1 shown, -1 unknown
  std::string hideCursor_ = "\x1b[?25l";
  std::string showCursor_ = "\x1b[?25h";
  bool tooSmall_ = false;   // the presentation is held (its clock too)
  size_t keysBeforeHold_ = 0;  // keys typed before the too-small screen; the rest answer it
  bool rows24_ = false;        // the viewer chose to play in 24 rows
  int64_t holdFromUs_ = 0;  // real time the hold began
  int64_t heldUs_ = 0;      // real time spent in earlier holds
  std::function<void(bool)> holdListener_;
  pc::CursorState cursor_;
  uint8_t videoMode_ = 3;

  int colours_ = 0;
  GlyphSet glyphSet_ = GlyphSet::kAscii;
  char32_t glyphs_[256] = {};
  bool cursorStyles_ = false;
  std::string cursorStyleCap_;  // the description's Ss, when it has one
  int cursorStyleShown_ = -1;

  std::unordered_map<int, pc::KeyStroke> keyCodes_;
  std::deque<pc::KeyStroke> keys_;
  std::unique_ptr<termhost::Speaker> speaker_;
};

bool TerminalHost::Open(std::string& why) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  tcgetattr(STDIN_FILENO, &savedModes_);
  setlocale(LC_CTYPE, "");
  // A TERM the terminal database lacks (newer terminal emulators name
  // themselves so): the host writes its own sequences, which the xterm
  // family understands, so a terminal that answers as one is played as one.
  // (Looked up first on its own: a screen begun for an unknown type is not
  // given back whole by the library.)
  const char* givenTerm = getenv("TERM");
  const std::string term = givenTerm != nullptr ? givenTerm : "";
  int lookup = 0;
  const bool described = term.empty() || setupterm(nullptr, STDOUT_FILENO, &lookup) == OK;
  if (described && cur_term != nullptr) del_curterm(cur_term);
  if (described) screen_ = newterm(nullptr, stdout, stdin);
  bool fallback = false;
  if (screen_ == nullptr && !term.empty() && term != "dumb") {
    if (!termhost::TerminalAnswersLikeXterm(STDIN_FILENO, STDOUT_FILENO, kAnswerWaitMs)) {
      why = termhost::UnknownTermAdvice(term);
      return false;
    }
    WriteAll("lessonloom: " + termhost::FallbackNote(term) + "\n");
    screen_ = newterm(termhost::kFallbackTerm, stdout, stdin);
    fallback = screen_ != nullptr;
  }
  if (screen_ == nullptr) return false;
  set_term(screen_);
  // The screen is drawn by moving the cursor about: a terminal that cannot
  // (a dumb one, an editor's shell buffer) would show only a stream of
  // escapes. Nothing has been written to it yet.
  if (Capability("cup") == nullptr) {
    why = "it cannot move the cursor";
    delscreen(screen_);
    screen_ = nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
    return false;
  }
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
    colours_ = termhost::ColoursFor(COLORS, getenv("COLORTERM"));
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
  style_.colours = colours_;
  style_.glyphs = glyphSet_;
  style_.glyphTable = glyphs_;
  if (glyphSet_ == GlyphSet::kLineDrawing) {
    const char* on = Capability("smacs");
    const char* off = Capability("rmacs");
    const char* pairs = Capability("acsc");
    if (on != nullptr && off != nullptr && pairs != nullptr) {
      style_.acsOn = on;
      style_.acsOff = off;
      // Pairs of (line-drawing letter, the terminal's character for it).
      for (size_t i = 0; pairs[i] != 0 && pairs[i + 1] != 0; i += 2)
        style_.acsChars[static_cast<unsigned char>(pairs[i]) & 0x7F] = pairs[i + 1];
    }
  }
  if (const char* civis = Capability("civis")) hideCursor_ = civis;
  if (const char* cnorm = Capability("cnorm")) showCursor_ = cnorm;

  // Cursor shapes by DECSCUSR: where the description says so, or on the
  // xterm family, which has understood it for decades.
  if (const char* ss = Capability("Ss")) cursorStyleCap_ = ss;
  cursorStyles_ = !cursorStyleCap_.empty() || fallback || term.rfind("xterm", 0) == 0;

  for (const auto& cap : termhost::KeyCapabilities()) {
    const char* sequence = Capability(cap.capName.c_str());
    if (sequence == nullptr) continue;
    const int code = key_defined(sequence);
    if (code > 0) keyCodes_.emplace(code, cap.key);
  }

  speaker_ = termhost::MakeTerminalBellSpeaker();
  termhost::InstallSignalHandlers(savedModes_);
  // Curses clears the screen and says all it has to say once; from here on
  // it is only asked for keys, and the screen is written here.
  refresh();
  termios modes{};
  tcgetattr(STDOUT_FILENO, &modes);
  style_.lineFeedMovesDown = !(modes.c_oflag & OPOST) || !(modes.c_oflag & ONLCR);
  AskForRoom();
  CheckSize();
  return true;
}

// Ends the run when Ctrl-C was typed or a signal came, once: the way out
// (exit handlers, the last Present) must not be cut short by a second one.
void TerminalHost::CheckSignals() {
  // A stop or a continue is looked at only while the terminal is the
  // host's: a command that has it stops and goes on with the shell.
  if (open_ && !aside_) {
    if (termhost::TakeStopRequest()) {
      termhost::DrainSignalWake();
      StopForShell();
    } else if (termhost::TakeContinued()) {
      termhost::DrainSignalWake();
      TakeTerminalAgain();
    }
  }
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
    CheckSize();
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

void TerminalHost::Flush() {
  if (!open_ || aside_) return;
  if (tooSmall_) return;  // the message stands until the terminal grows
  pending_ = false;
  const bool mono = Mono();
  if (mono != shownMono_) painter_.Forget();
  shownMono_ = mono;
  style_.mono = mono;
  const CursorLook look = termhost::CursorLookFor(cursor_.startLine, cursor_.endLine, mono);
  const bool hidden = look == CursorLook::kHidden;
  if (!painter_.ScreenKnown()) {
    cursorShown_ = -1;
    cursorStyleShown_ = -1;
  }
  const int row = std::clamp(cursor_.row, 1, pc::kScreenRows);
  const int col = std::clamp(cursor_.col, 1, pc::kScreenCols);
  // In 24 rows the view follows the cursor: row 25 is shown, in place of
  // row 1, while the cursor is on it.
  if (style_.shownRows < pc::kScreenRows) {
    const int firstRow = termhost::FirstRowShown(style_.shownRows, hidden ? 0 : row);
    if (firstRow != style_.firstRow) {
      style_.firstRow = firstRow;
      painter_.Forget();
      cursorShown_ = -1;
      cursorStyleShown_ = -1;
    }
  }
  std::string out = painter_.Paint(style_, cells_, hidden ? 0 : row, hidden ? 0 : col);
  if (hidden && cursorShown_ != 0) out += hideCursor_;
  if (!hidden && cursorShown_ != 1) out += showCursor_;
  cursorShown_ = hidden ? 0 : 1;
  out += CursorStyle(look);
  // The whole change in one write.
  WriteAll(out);
}

int64_t TerminalHost::RealUs() const {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start_.tv_sec) * 1000000 + (now.tv_nsec - start_.tv_nsec) / 1000;
}

// After a resize (and at the start): too small holds the presentation and
// says so; large enough goes on exactly where it stood, centred.
void TerminalHost::CheckSize() {
  if (!open_ || aside_) return;
  // Curses redraws its own (empty) screen after a resize: let it do so
  // now, then draw everything again.
  refresh();
  painter_.Forget();
  if (!Fits()) {
    if (!tooSmall_) {
      tooSmall_ = true;
      keysBeforeHold_ = keys_.size();
      holdFromUs_ = RealUs();
      if (holdListener_) holdListener_(true);
    }
    ShowTooSmall();
    return;
  }
  if (tooSmall_) {
    tooSmall_ = false;
    heldUs_ += RealUs() - holdFromUs_;
    if (holdListener_) holdListener_(false);
  }
  style_.originRow = std::max((LINES - pc::kScreenRows) / 2, 0);
  style_.originCol = (COLS - pc::kScreenCols) / 2;
  style_.shownRows = std::min(LINES, pc::kScreenRows);
  if (style_.shownRows == pc::kScreenRows) style_.firstRow = 0;
  if (havePicture_) Flush();
}

// A stop from the shell: the terminal goes back as at the end of the run
// (modes, normal screen, cursor), the presentation's clock stands still and
// a tone is silenced while the player is stopped, and on its return
// everything is drawn again.
void TerminalHost::StopForShell() {
  const bool held = tooSmall_;
  if (!held && holdListener_) holdListener_(true);
  const int64_t stoppedAtUs = RealUs();
  WriteAll(Restore());
  endwin();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
  termhost::StopThisProcess();
  if (!held) heldUs_ += RealUs() - stoppedAtUs;
  if (!held && holdListener_) holdListener_(false);
  TakeTerminalAgain();
}

// After a stop, or a continue after a stop the host never saw (SIGSTOP,
// or a stop while the terminal was taken from it): the shell has put its
// own modes back and may have drawn over the screen.
void TerminalHost::TakeTerminalAgain() {
  reset_prog_mode();
  cursorShown_ = -1;
  cursorStyleShown_ = -1;
  CheckSize();
}

// Waits for the terminal to grow (or a key, or a signal) while held; a
// short timeout covers a resize that came just before the wait began.
void TerminalHost::WaitForHold() {
  const timespec step{0, 200 * 1000000L};
  WaitForInput(&step);
  ReadInput();
  AnswerTooSmall();
}

// Keys typed at the too-small screen: Esc, q or F10 leaves (as the viewer
// asked: exit code 0), Enter on a terminal one row short plays in 24 rows;
// any other key is kept for the presentation.
void TerminalHost::AnswerTooSmall() {
  if (!tooSmall_) return;
  for (size_t i = std::min(keysBeforeHold_, keys_.size()); i < keys_.size();) {
    const pc::KeyStroke key = keys_[i];
    const bool leave = key.ch == 27 || key.ch == 'q' || key.ch == 'Q' ||
                       (key.ch == 0 && key.scan == 68);
    if (leave) {
      keys_.clear();
      endRequested_ = true;
      throw pc::RunEnded{0, "left while the terminal was too small", true};
    }
    if (key.ch == 13 && CanPlayIn24Rows()) {
      keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(i));
      rows24_ = true;
      CheckSize();
      return;
    }
    ++i;
  }
}

// Many terminals grow at the xterm window-size request; it asks for no less
// than the terminal has in either direction. A short wait lets the answer
// (a resize) arrive.
void TerminalHost::AskForRoom() {
  if (Fits()) return;
  WriteAll("\x1b[8;" + std::to_string(LINES > pc::kScreenRows ? LINES : pc::kScreenRows) + ";" +
           std::to_string(COLS > pc::kScreenCols ? COLS : pc::kScreenCols) + "t");
  for (int tries = 0; tries < 5 && !Fits(); ++tries) {
    const timespec step{0, 60 * 1000000L};
    WaitForInput(&step);
    ReadInput();  // the resize, if it comes; keys typed meanwhile are kept
  }
}

void TerminalHost::ShowTooSmall() {
  painter_.Forget();
  std::string out = painter_.Reset(style_) + "\x1b[H\x1b[2J";
  std::vector<std::string> said = {
      "The terminal is " + std::to_string(COLS) + "x" + std::to_string(LINES) + ".",
      "Lessonloom needs 80x25.",
      "Please make it larger.",
      "",
  };
  if (CanPlayIn24Rows()) said.emplace_back("Enter plays in 24 rows (row 25 shows while the cursor is on it).");
  said.emplace_back("Esc leaves (Ctrl-C too).");
  const int count = static_cast<int>(said.size());
  const int top = LINES > count ? (LINES - count) / 2 : 0;
  for (int i = 0; i < count && top + i < LINES; ++i) {
    const int width = static_cast<int>(said[i].size());
    const int left = COLS > width ? (COLS - width) / 2 : 0;
    out += termhost::CursorMotion(false, false, 0, 0, top + i, left, false);
    out += said[i].substr(0, static_cast<size_t>(std::max(COLS - left, 0)));
  }
  out += hideCursor_;
  cursorShown_ = 0;
  WriteAll(out);
}

std::string TerminalHost::CursorStyle(CursorLook look) {
  if (!cursorStyles_ || look == CursorLook::kHidden) return "";
  const int style = termhost::CursorStyleNumber(look);
  if (style == cursorStyleShown_) return "";
  cursorStyleShown_ = style;
  const char* sequence = cursorStyleCap_.empty() ? nullptr : tiparm(cursorStyleCap_.c_str(), style);
  return sequence != nullptr ? std::string(sequence) : "\x1b[" + std::to_string(style) + " q";
}

// The rendition, character set, cursor and its shape as the terminal had
// them, for whoever writes to it next.
std::string TerminalHost::Restore() {
  std::string out = painter_.Reset(style_);
  if (cursorStyleShown_ > 0) out += "\x1b[0 q";
  cursorStyleShown_ = -1;
  if (cursorShown_ != 1) out += showCursor_;
  cursorShown_ = -1;
  return out;
}

void TerminalHost::GiveBack(bool leaveScreen) {
  if (!open_) return;
  open_ = false;
  if (!aside_) {
    WriteAll(Restore());
    endwin();
  }
  aside_ = false;
  // The last screen stays on the normal screen, the shell's prompt below it
  // (not when the terminal was too small for it: it would only leave rows
  // of the presentation's colours behind).
  if (leaveScreen && havePicture_ && !tooSmall_)
    WriteAll(termhost::ScreenAsText(cells_,
                                    termhost::RowsToLeave(cells_, cursor_.row, cursor_.col, Mono(), colours_, glyphs_),
                                    Mono(), colours_, glyphs_));
  delscreen(screen_);
  screen_ = nullptr;
  termhost::RemoveSignalHandlers();
  tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
}

}  // namespace

std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions& options, std::string* why) {
  auto host = std::make_unique<TerminalHost>(options);
  std::string lacking;
  if (!host->Open(lacking)) {
    if (why != nullptr) *why = lacking;
    return nullptr;
  }
  return host;
}
