// Program start on the host: the program named in memory is resolved to a
// host file and run as a child process with its command tail as arguments.
#include "pc/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>

#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/ems.h"
#include "pc/machine.h"
#include "pc/stop_signals.h"
#include "pc/vectors.h"
#include "pc/video.h"

extern char** environ;

namespace pc {
namespace {

bool IsFcbTerminator(uint8_t c) { return c <= ' ' || std::strchr(".\"/\\[]:|<>+=;,", c) != nullptr; }

bool IsFcbSeparator(uint8_t c) { return std::strchr(":.;,=+", c) != nullptr && c != 0; }

std::vector<std::string> SplitTail(const std::string& tailUtf8) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < tailUtf8.size() && (tailUtf8[i] == ' ' || tailUtf8[i] == '\t')) ++i;
  if (i == tailUtf8.size()) return args;
  size_t end = i;
  while (end < tailUtf8.size() && tailUtf8[end] != ' ' && tailUtf8[end] != '\t') ++end;
  args.push_back(tailUtf8.substr(i, end - i));
  if (end + 1 < tailUtf8.size()) args.push_back(tailUtf8.substr(end + 1));
  return args;
}

// Code page 437 to UTF-8, control characters passed on as they are.
std::string TailToUtf8(const std::string& tail) {
  std::string out;
  for (char c : tail) {
    uint8_t ch = static_cast<uint8_t>(c);
    if (ch < 0x80) {
      out.push_back(c);
    } else {
      out += Cp437ToUtf8(ch);
    }
  }
  return out;
}

int DosErrorOfSpawn(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOMEM:
    case E2BIG:
    case EAGAIN: return 8;
    case ENOEXEC:
    case ELIBBAD: return 11;
    default: return 31;  // general failure
  }
}

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A background group that sets the terminal's foreground gets SIGTTOU.
void GiveTerminalTo(pid_t group) {
  sigset_t set;
  sigset_t old;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  sigprocmask(SIG_BLOCK, &set, &old);
  tcsetpgrp(STDIN_FILENO, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void AddStopSignals(sigset_t& set) {
  for (int sig : kStopSignals) sigaddset(&set, sig);
}

// Waits until the command (a group leader) has ended, leaving it unreaped
// so that its group still stands. The signals that end a run are taken here
// rather than by their handler, so that none slips in between a look at the
// command and the wait: the first is passed on to the group, a second or
// the grace time running out kills the group. False when the command's end
// could not be observed.
bool WaitForCommand(pid_t pid, bool foreground) {
  sigset_t set;
  sigset_t old;
  sigemptyset(&set);
  sigaddset(&set, SIGCHLD);
  AddStopSignals(set);
  sigprocmask(SIG_BLOCK, &set, &old);
  int64_t killAtMs = -1;
  bool observed = true;
  for (;;) {
    siginfo_t child{};
    const int r =
        waitid(P_PID, static_cast<id_t>(pid), &child, WEXITED | WNOHANG | WNOWAIT | (foreground ? WSTOPPED : 0));
    if (r == 0 && child.si_pid == pid && child.si_code == CLD_STOPPED) {
      // Stopped from the keyboard: the player stops with it, as when the
      // two shared a group, and on its return the command goes on in front.
      int status = 0;
      waitpid(pid, &status, WUNTRACED | WNOHANG);
      GiveTerminalTo(getpgrp());
      raise(SIGSTOP);
      GiveTerminalTo(pid);
      kill(-pid, SIGCONT);
      continue;
    }
    if (r == 0 && child.si_pid == pid) break;
    if (r < 0 && errno != EINTR) {
      observed = false;
      break;
    }
    const int64_t now = MonotonicMs();
    if (CommandSignal() != 0 && killAtMs < 0) killAtMs = now + kCommandGraceMs;
    if (killAtMs >= 0 && killAtMs != INT64_MAX && now >= killAtMs) {
      kill(-pid, SIGKILL);
      killAtMs = INT64_MAX;
    }
    int64_t napMs = 100;
    if (killAtMs >= 0 && killAtMs != INT64_MAX) napMs = std::min<int64_t>(napMs, std::max<int64_t>(killAtMs - now, 1));
    const timespec nap{static_cast<time_t>(napMs / 1000), static_cast<long>(napMs % 1000) * 1000000L};
    siginfo_t info;
    const int sig = sigtimedwait(&set, &info, &nap);
    if (sig > 0 && sig != SIGCHLD) PassStopSignal(sig);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  return observed;
}

}  // namespace

// A zero-terminated string from memory, at most maxLen characters.
std::string Exec::ReadAsciiz(Addr a, size_t maxLen) const {
  const uint8_t* const image = s_.memory.Image();
  std::string s;
  while (a < kImageSize && s.size() < maxLen && image[a] != 0) s.push_back(static_cast<char>(image[a++]));
  return s;
}

// The memory a started program takes over: everything above the player's
// block. Filled with a sequence that no saved range would match by chance.
void Exec::GiveMemoryToChild() {
  const Addr from = kPspAddr + static_cast<Addr>(s_.memory.BlockParagraphs()) * 16;
  uint32_t x = fillSeed_;
  uint8_t* const image = s_.memory.Image();
  for (Addr a = from; a < kImageSize; ++a) {
    x = x * 1664525u + 1013904223u;
    image[a] = static_cast<uint8_t>(x >> 24);
  }
  fillSeed_ = x;
}

// The host file a program name stands for, or a DOS error code.
int Exec::ResolveProgram(const std::string& name, std::string& hostPath) const {
  if (name.empty()) return 2;
  hostPath = name[0] == '/' ? name : s_.files.HostPathOf(name);
  if (hostPath.empty()) return 3;
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) {
    if (errno == ENOTDIR) return 3;
    if (errno != ENOENT) return 5;
    std::string dir =
        hostPath.substr(0, hostPath.find_last_of('/') == std::string::npos ? 0 : hostPath.find_last_of('/'));
    if (!dir.empty() && stat(dir.c_str(), &st) != 0) return 3;
    return 2;
  }
  if (S_ISDIR(st.st_mode)) return 5;
  if (access(hostPath.c_str(), X_OK) != 0) return 5;
  return 0;
}

// The host's environment with the machine's own variables over it.
std::vector<std::string> Exec::ChildEnvironment() const {
  std::map<std::string, std::string> vars;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : s_.system.Environment()) vars[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : vars) out.push_back(name + "=" + value);
  return out;
}

int Exec::RunChild(const std::string& hostPath, const std::vector<std::string>& arguments) {
  std::vector<std::string> argStore;
  argStore.push_back(hostPath);
  argStore.insert(argStore.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = ChildEnvironment();
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  const bool terminal = s_.host.ChildUsesTerminal();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!terminal) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The command runs in C:'s current directory: the player's own, or the
  // directory given as drive C:.
  if (!driveC_.empty()) posix_spawn_file_actions_addchdir_np(&actions, driveC_.c_str());
  // The command is a process group of its own, so that a signal for it
  // reaches everything it started and nothing else; on the terminal the
  // player stands in front of, the group stands there while it runs.
  const bool foreground = terminal && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
#ifdef __GLIBC__
  if (foreground) posix_spawn_file_actions_addtcsetpgrp_np(&actions, STDIN_FILENO);
#else
  (void)foreground;  // the call is the GNU C library's; elsewhere the group stays behind
#endif
  sigset_t stop;
  sigset_t old;
  sigemptyset(&stop);
  AddStopSignals(stop);
  // A signal that comes while the command starts waits until its group is
  // known.
  sigprocmask(SIG_BLOCK, &stop, &old);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setsigmask(&attr, &old);
  pid_t pid = 0;
  // The run is ending already: the command is not started at all.
  const int err =
      CommandSignal() != 0 ? EINTR : posix_spawn(&pid, hostPath.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return DosErrorOfSpawn(err);
  }
  SetCommandGroup(pid);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  const bool observed = WaitForCommand(pid, foreground);
  SetCommandGroup(0);
  // A signal ended the command: whatever of its group is left goes too
  // (the group stands until its leader is reaped).
  if (CommandSignal() != 0) kill(-pid, SIGKILL);
  int status = 0;
  pid_t reaped = -1;
  if (observed) {
    do {
      reaped = waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
  }
  if (foreground) GiveTerminalTo(getpgrp());
  if (reaped != pid) return 0;  // it started; its end could not be observed
  childExitCode_ = WIFEXITED(status) ? static_cast<uint16_t>(WEXITSTATUS(status) & 0xFF)
                                     : static_cast<uint16_t>(0x100 | (WTERMSIG(status) & 0xFF));
  return 0;
}

int Exec::DosExec(Addr programName, Addr paramBlock) {
  ExecRecord& r = last_;
  int starts = r.starts + 1;
  r = ExecRecord{};
  r.starts = starts;
  if (programName >= kImageSize || paramBlock + kExecBlockSize > kImageSize) return (r.result = 9);
  r.programName = ReadAsciiz(programName, 127);
  const ExecParamBlockView block(s_.memory.Region<kExecBlockSize>(paramBlock));
  r.environmentSegment = block.environmentSegment();
  Addr tail = LinearAddr(block.tailPointer());
  if (tail + 1 < kImageSize) {
    uint8_t len = Get8(s_.memory.Region(tail, 1), 0);
    if (len > 126) len = 126;
    if (tail + 1 + len <= kImageSize) {
      const std::span<const uint8_t> text = s_.memory.Region(tail + 1, len);
      r.tail.assign(text.begin(), text.end());
    }
  }
  Addr fcb1 = LinearAddr(block.fcb1Pointer());
  Addr fcb2 = LinearAddr(block.fcb2Pointer());
  if (fcb1 + kFcbSize <= kImageSize) CopyBytes(s_.memory.Region<kFcbSize>(fcb1), r.fcb1);
  if (fcb2 + kFcbSize <= kImageSize) CopyBytes(s_.memory.Region<kFcbSize>(fcb2), r.fcb2);
  r.blockParagraphs = s_.memory.BlockParagraphs();
  r.ctrlBreakVector = s_.memory.GetIntVec(kCtrlBreakVector);
  r.ctrlCVector = s_.memory.GetIntVec(kCtrlCVector);
  r.startupVectors = s_.vectors.StartupVectorsInForce();
  r.arguments = SplitTail(TailToUtf8(r.tail));

  int resolved = ResolveProgram(r.programName, r.hostPath);
  if (resolved != 0) return (r.result = resolved);

  GiveMemoryToChild();
  if (switches_.atStart) switches_.atStart();
  s_.video.PresentScreen();
  s_.host.StepAside();
  int result = RunChild(r.hostPath, r.arguments);
  s_.host.ComeBack();
  return (r.result = result);
}

Addr Exec::DosParseFcb(Addr text, Addr fcb, uint8_t flags, uint8_t& result) {
  result = 0;
  if (fcb + kFcbSize > kImageSize) {
    result = 0xFF;
    return text;
  }
  const std::span<uint8_t, kFcbSize> f = s_.memory.Region<kFcbSize>(fcb);
  std::fill(f.begin(), f.end(), 0);
  std::fill(f.begin() + 1, f.begin() + 12, ' ');
  auto ch = [&](Addr a) -> uint8_t { return a < kImageSize ? s_.memory.Image()[a] : 0; };
  Addr p = text;
  while (ch(p) == ' ' || ch(p) == '\t') ++p;
  if (flags & 0x01) {
    if (IsFcbSeparator(ch(p))) ++p;
    while (ch(p) == ' ' || ch(p) == '\t') ++p;
  }
  uint8_t d = ch(p);
  d = UpperAscii(d);
  if (d >= 'A' && d <= 'Z' && ch(p + 1) == ':') {
    AllocationInfo info;
    if (!s_.drives.DosAllocationInfo(static_cast<uint8_t>(d - 'A' + 1), info)) result = 0xFF;
    f[0] = static_cast<uint8_t>(d - 'A' + 1);
    p += 2;
  }
  auto field = [&](int at, int width) {
    int n = 0;
    while (!IsFcbTerminator(ch(p))) {
      uint8_t c = ch(p);
      if (c == '*') {
        while (n < width) f[at + n++] = '?';
        if (result == 0) result = 1;
      } else if (n < width) {
        c = UpperAscii(c);
        if (c == '?' && result == 0) result = 1;
        f[at + n++] = c;
      }
      ++p;
    }
  };
  field(1, 8);
  if (ch(p) == '.') {
    ++p;
    field(9, 3);
  }
  return p;
}

int Exec::DosSetBlock(uint16_t paragraphs) {
  int& fail = switches_.failSetBlockAfter;
  if (fail == 0) return 8;
  if (fail > 0) --fail;
  return s_.memory.ResizeBlock(paragraphs);
}

}  // namespace pc
