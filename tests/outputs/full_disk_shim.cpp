// A disk that fills up, for the player's output tests: preloaded into the
// player (LD_PRELOAD), it makes writes to files below $LL_FULL_DIR fail with
// ENOSPC once $LL_FULL_AFTER bytes have gone to them in all (a write that
// crosses the line is cut short there). With LL_FULL_AT=close every write
// succeeds and the close of such a file fails instead, as a disk that
// reports late does. Everything else is written as usual.
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using CloseFn = int (*)(int);

long long gWritten = 0;
constexpr int kMaxFd = 4096;
bool gTouched[kMaxFd];  // written to since opened (for a failing close)

bool Watched(int fd) {
  const char* dir = getenv("LL_FULL_DIR");
  if (dir == nullptr || *dir == '\0' || fd < 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return strncmp(path, dir, strlen(dir)) == 0;
}

bool FailAtClose() {
  const char* at = getenv("LL_FULL_AT");
  return at != nullptr && strcmp(at, "close") == 0;
}

// How much of n may be written now; -1 (errno ENOSPC) when nothing may.
ssize_t Allowed(int fd, size_t n) {
  if (!Watched(fd)) return static_cast<ssize_t>(n);
  if (fd < kMaxFd) gTouched[fd] = true;
  if (FailAtClose()) return static_cast<ssize_t>(n);
  const char* after = getenv("LL_FULL_AFTER");
  const long long budget = after != nullptr ? atoll(after) : 0;
  if (gWritten >= budget) {
    errno = ENOSPC;
    return -1;
  }
  const long long room = budget - gWritten;
  return static_cast<ssize_t>(static_cast<long long>(n) < room ? static_cast<long long>(n) : room);
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t n) {
  static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  const ssize_t allowed = Allowed(fd, n);
  if (allowed < 0) return -1;
  const ssize_t done = real(fd, buffer, static_cast<size_t>(allowed));
  if (done > 0 && Watched(fd)) gWritten += done;
  return done;
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t n, off_t at) {
  static PwriteFn real = reinterpret_cast<PwriteFn>(dlsym(RTLD_NEXT, "pwrite"));
  const ssize_t allowed = Allowed(fd, n);
  if (allowed < 0) return -1;
  const ssize_t done = real(fd, buffer, static_cast<size_t>(allowed), at);
  if (done > 0 && Watched(fd)) gWritten += done;
  return done;
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t n, off_t at) { return pwrite(fd, buffer, n, at); }

extern "C" int close(int fd) {
  static CloseFn real = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
  const bool fail = FailAtClose() && fd >= 0 && fd < kMaxFd && gTouched[fd] && Watched(fd);
  if (fd >= 0 && fd < kMaxFd) gTouched[fd] = false;
  const int result = real(fd);
  if (fail && result == 0) {
    errno = ENOSPC;
    return -1;
  }
  return result;
}
