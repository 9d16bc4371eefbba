/*
 * Runs a program on a pseudo-terminal with a libvterm emulator at the other end, so that a test
 * can type, resize and look at the screen as a user would. Pump reads the program's output from
 * the master side into Feed, which records the raw bytes and updates the emulator. The emulator's
 * callbacks track cursor and modes and write typed keys and replies back to the master. Nothing
 * runs in the background: the screen moves on only while a test pumps or waits for the exit.
 */
#include "pty_vterm.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pc/cp437.h"

namespace ptytest {
namespace {

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

termios CookedModes() {
  termios t{};
  t.c_iflag = ICRNL | IXON | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | IEXTEN;
  t.c_cc[VINTR] = 3;
  t.c_cc[VQUIT] = 28;
  t.c_cc[VERASE] = 127;
  t.c_cc[VKILL] = 21;
  t.c_cc[VEOF] = 4;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  t.c_cc[VSUSP] = 26;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

int MoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  self->cursorRow_ = pos.row;
  self->cursorCol_ = pos.col;
  (void)visible;
  return 1;
}

int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: self->cursorVisible_ = value->boolean != 0; break;
    case VTERM_PROP_ALTSCREEN: self->altScreen_ = value->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursorShape_ = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE  ? CursorShape::kUnderline
                           : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::kBar
                                                                              : CursorShape::kBlock;
      break;
    default: break;
  }
  return 1;
}

// Carries both typed input and the emulator's replies; feeding_ tells them apart. A short write
// goes on with the rest, and an error drops what is left.
void WriteToMaster(const char* bytes, size_t len, void* user) {
  const PtyTerminal& term = *static_cast<const PtyTerminal*>(user);
  // What the emulator writes while it reads the program's output is its
  // replies (device attributes, cursor reports).
  if (term.feeding_ && !term.answers_) return;
  const int fd = term.MasterFd();
  while (len > 0 && fd >= 0) {
    const ssize_t n = write(fd, bytes, len);
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

// -1 stands for the terminal's default colour, which is kept apart from palette entry 0. Pure red
// given as RGB (255, 0, 0) becomes 0x1FF0000.
int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // A colour given as RGB: packed 0xRRGGBB, above any palette index.
  return 0x1000000 | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

// libvterm keeps a pointer to this table, so it must outlive the terminals. The slots go by
// position.
VTermScreenCallbacks gCallbacks = {
    nullptr, nullptr, MoveCursor, SetTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PtyTerminal::PtyTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, WriteToMaster, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &gCallbacks, this);
  // Without this libvterm has no alternate buffer, and a program that switches to it would draw
  // over the main screen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

bool PtyTerminal::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                        const std::string& cwd) {
  startModes_ = CookedModes();
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = forkpty(&master_, nullptr, &startModes_, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("COLUMNS");
    unsetenv("LINES");
    // These come after the defaults above, so an entry such as TERM=vt100 replaces the one set
    // there. putenv keeps the pointer, and env stays alive until execv.
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  pid_ = pid;
  return true;
}

void PtyTerminal::Feed(const char* bytes, size_t n) {
  output_.append(bytes, n);
  feeding_ = true;
  vterm_input_write(vt_, bytes, n);
  feeding_ = false;
  vterm_screen_flush_damage(screen_);
}

// Waits up to timeoutMs for the first output, then takes whatever else is ready without waiting,
// since wait drops to 0 after a read.
void PtyTerminal::Pump(int timeoutMs) {
  if (master_ < 0) return;
  int wait = timeoutMs;
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, wait) <= 0) return;
    if (!(fd.revents & POLLIN)) return;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // EIO: the program has closed its side
    Feed(buffer, static_cast<size_t>(n));
    wait = 0;
  }
}

// Asks done before each slice of at most 20 ms, so a condition that already holds returns without
// reading. At the time limit done is asked one last time.
bool PtyTerminal::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const int64_t end = MonotonicMs() + timeoutMs;
  while (!done()) {
    const int64_t left = end - MonotonicMs();
    if (left <= 0) return done();
    Pump(static_cast<int>(left < 20 ? left : 20));
  }
  return true;
}

void PtyTerminal::PumpUntilQuiet(int quietMs, int timeoutMs) {
  const int64_t end = MonotonicMs() + timeoutMs;
  while (MonotonicMs() < end) {
    const size_t before = output_.size();
    Pump(quietMs);
    if (output_.size() == before) return;
  }
}

void PtyTerminal::TypeText(const std::string& utf8) {
  // Decoded so that the emulator encodes each character as it would when
  // typed.
  size_t i = 0;
  // The lead byte tells how many bytes follow, each adding six bits. For C3 A9, cp starts as 3
  // with one extra byte and becomes (3 << 6) | 0x29 = 0xE9, and i moves on by 2.
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0) {
      cp = c & 0x07;
      extra = 3;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    }
    for (int k = 0; k < extra && i + 1 + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + 1 + k]) & 0x3F);
    i += 1 + extra;
    vterm_keyboard_unichar(vt_, cp, VTERM_MOD_NONE);
  }
}

void PtyTerminal::TypeKey(int vtermKey, int vtermModifiers) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(vtermKey), static_cast<VTermModifier>(vtermModifiers));
}

// Goes round the emulator's key encoding. Outside Feed feeding_ is false, so the bytes are sent
// even when answers_ is off.
void PtyTerminal::TypeBytes(const std::string& bytes) { WriteToMaster(bytes.data(), bytes.size(), this); }

void PtyTerminal::Signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void PtyTerminal::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator takes the new size first, so that what the program redraws on SIGWINCH lands on a
  // screen of that size.
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program (SIGWINCH)
}

// Gives the raw waitpid status, to be read with WIFEXITED and the like, or -1 on timeout or with
// no program. Pumping between looks keeps the program from blocking on a full terminal buffer
// before it can end.
int PtyTerminal::WaitExit(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const int64_t end = MonotonicMs() + timeoutMs;
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      Pump(0);
      return status;
    }
    if (MonotonicMs() >= end) return -1;
    Pump(10);
  }
}

termios PtyTerminal::Modes() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

void PtyTerminal::SetModes(const termios& modes) { tcsetattr(master_, TCSANOW, &modes); }

Cell PtyTerminal::CellAt(int row, int col) const {
  VTermScreenCell raw{};
  Cell cell;
  // A place off the screen gives a default Cell. An emulator cell with no character holds 0 and
  // reads as a space; of combined characters only the first is kept.
  if (vterm_screen_get_cell(screen_, VTermPos{row, col}, &raw) == 0) return cell;
  cell.ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  cell.fgIndex = ColourIndex(raw.fg, true);
  cell.bgIndex = ColourIndex(raw.bg, false);
  cell.bold = raw.attrs.bold;
  cell.underline = raw.attrs.underline != 0;
  cell.blink = raw.attrs.blink;
  cell.reverse = raw.attrs.reverse;
  return cell;
}

std::string PtyTerminal::RowText(int row) const {
  std::string text;
  for (int col = 0; col < cols_; ++col) pc::AppendUtf8(text, CellAt(row, col).ch);
  // Trailing spaces are cut, so a blank row gives "" and a test need not pad its expected text.
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ptytest
