// Per-run scratch names: unpredictable, exclusive, cleaned after dead runs.
#include "pc/run_scratch.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

namespace pc {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// IsRunScratchName demands exactly this many, so after a change files left under the old length
// are no longer recognised.
constexpr int kRandomLetters = 12;

// Random bytes from the system; should it give none, a generator seeded
// from the clock and the process (still a name no other run uses at once).
void RandomBytes(uint8_t* out, size_t count) {
  if (::getentropy(out, count) == 0) return;
  std::seed_seq seed{static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()),
                     static_cast<unsigned>(::getpid())};
  std::mt19937 generator(seed);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(generator());
}

// Signal 0 is not delivered; it only tests for the process. EPERM means that it exists under
// another user, so only ESRCH counts as gone.
bool ProcessIsGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

std::string RunScratchName(const std::string& base) {
  uint8_t bytes[kRandomLetters];
  RandomBytes(bytes, sizeof bytes);
  std::string name = base + "." + std::to_string(::getpid()) + "-";
  // The terminating zero is left out of the 62 choices: byte 65 gives 65 % 62 = 3, the letter D.
  for (const uint8_t b : bytes) name.push_back(kLetters[b % (sizeof kLetters - 1)]);
  return name;
}

// With base ".t.jsonl", the entry ".t.jsonl.4711-AbCdEfGhIjKl" gives pid 4711. On false, pid stays
// 0.
bool IsRunScratchName(const std::string& entry, const std::string& base, pid_t& pid) {
  pid = 0;
  if (entry.size() <= base.size() + 1 || entry.compare(0, base.size(), base) != 0 || entry[base.size()] != '.')
    return false;
  size_t at = base.size() + 1;
  int64_t number = 0;
  const size_t digitsFrom = at;
  // Stops after ten digits, so number cannot overflow; an eleventh is then found where the dash
  // must be, and the name is refused.
  while (at < entry.size() && entry[at] >= '0' && entry[at] <= '9' && at - digitsFrom < 10)
    number = number * 10 + (entry[at++] - '0');
  if (at == digitsFrom || at >= entry.size() || entry[at] != '-') return false;
  const size_t letters = entry.size() - at - 1;
  if (letters != static_cast<size_t>(kRandomLetters)) return false;
  for (size_t i = at + 1; i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  // Ten digits can still exceed a 32-bit pid: 4294967297 would be cut to 1, another process.
  if (number <= 0 || number > INT32_MAX) return false;
  pid = static_cast<pid_t>(number);
  return true;
}

int CreateScratchFile(const std::string& hostPath) {
  return ::open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
}

void RemoveStaleScratch(const std::string& dir, const std::string& base) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // Cleaning is optional: a folder that cannot be read is left for the caller's own open to
  // report.
  if (d == nullptr) return;
  const int dirFd = ::dirfd(d);
  while (dirent* entry = ::readdir(d)) {
    pid_t pid = 0;
    // Files of runs still alive, this one included, are kept.
    if (!IsRunScratchName(entry->d_name, base, pid) || !ProcessIsGone(pid)) continue;
    struct stat st {};
    // Judges a link as itself, not its target, so the regular-file test below passes over it.
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    (void)::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(d);
}

}  // namespace pc
