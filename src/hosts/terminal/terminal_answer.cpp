/*
 * Sends the terminal a device attributes query, gathers the bytes that come back until they end in
 * a matching reply or the wait is over, and words the note for either outcome.
 */
#include "hosts/terminal/terminal_answer.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace termhost {

bool IsXtermAttributesReply(const std::string& bytes) {
  // The last opener counts, so typed keys ahead of it are skipped: for q ESC [ ? 1 ; 2 c the scan
  // runs from index 4 to 7, the last of 8 bytes.
  const size_t start = bytes.rfind("\x1b[?");
  if (start == std::string::npos) return false;
  size_t i = start + 3;
  bool digit = false;
  for (; i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';'); ++i)
    digit = digit || bytes[i] != ';';
  // The length is tested before bytes[i] is read; a reply still cut short gives false, and the
  // caller reads on.
  return digit && i + 1 == bytes.size() && bytes[i] == 'c';
}

namespace {

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool TerminalAnswersLikeXterm(int inFd, int outFd, int timeoutMs) {
  termios saved{};
  if (tcgetattr(inFd, &saved) != 0) return false;
  termios raw = saved;
  // The reply ends without a newline, so line mode would hold it back, and echo would print it.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(inFd, TCSANOW, &raw) != 0) return false;
  static const char kAsk[] = "\x1b[c";
  bool answered = false;
  if (write(outFd, kAsk, sizeof kAsk - 1) == static_cast<ssize_t>(sizeof kAsk - 1)) {
    std::string reply;
    const int64_t deadline = NowMs() + timeoutMs;
    // Checked before each read of up to 64 bytes, so reply can reach 319.
    while (!answered && reply.size() < 256) {
      const int64_t left = deadline - NowMs();
      if (left <= 0) break;
      pollfd fd{inFd, POLLIN, 0};
      const int n = poll(&fd, 1, static_cast<int>(left));
      // The deadline stays fixed, so signals do not lengthen the wait.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char buffer[64];
      const ssize_t got = read(inFd, buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<size_t>(got));
      answered = IsXtermAttributesReply(reply);
    }
  }
  tcsetattr(inFd, TCSANOW, &saved);
  return answered;
}

std::string FallbackNote(const std::string& term) {
  return "TERM=" + term + " is not in this system's terminal database; the terminal answers as an xterm does, so " +
         "it is played as " + kFallbackTerm;
}

std::string UnknownTermAdvice(const std::string&) {
  // Starting from a std::string makes + join text; two literals cannot be added.
  return std::string("not in this system's terminal database, and the terminal does not answer as an xterm does; ") +
         "install its description (Debian's ncurses-term package holds many), or set TERM to one this system has (" +
         kFallbackTerm + " suits most terminal emulators)";
}

}  // namespace termhost
