// A library the tests preload into a loomer they run (LD_PRELOAD) to make
// the file system fail where they say, as a full disk or a broken rename
// would:
//
//   LL_FAIL_WRITE_AFTER=N   writes to regular files (but for standard output
//                           and errors) fail with ENOSPC once N
//                           bytes have been written to them (write, pwrite,
//                           fwrite; fclose of a stream that failed fails too)
//   LL_FAIL_RENAME_TO=NAME  the first rename onto a name ending in /NAME (or
//                           NAME itself) fails with EIO
//   LL_SIGNAL_AFTER=N:SIG   once N bytes have been written to regular
//                           files, the process sends itself signal SIG
//                           (an interruption or a kill in the middle)
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long Setting(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0 ? std::atoll(v) : -1;
}

long long gWritten = 0;
bool gSignalled = false;
bool gRenameFailed = false;

// A regular file other than the standard ones (which tell the test what
// happened).
bool IsRegular(int fd) {
  if (fd <= 2) return false;
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// How many of `size` bytes may be written now: all, some, or none (-1 and
// ENOSPC).
long long Allowed(int fd, size_t size) {
  if (!IsRegular(fd)) return static_cast<long long>(size);
  const long long limit = Setting("LL_FAIL_WRITE_AFTER");
  long long allowed = static_cast<long long>(size);
  if (limit >= 0) {
    allowed = limit - gWritten;
    if (allowed <= 0) {
      errno = ENOSPC;
      return -1;
    }
    if (allowed > static_cast<long long>(size)) allowed = static_cast<long long>(size);
  }
  return allowed;
}

void Wrote(long long n) {
  if (n <= 0) return;
  gWritten += n;
  if (const char* s = std::getenv("LL_SIGNAL_AFTER"); s != nullptr && !gSignalled) {
    const long long after = std::atoll(s);
    const char* colon = std::strchr(s, ':');
    if (gWritten >= after && colon != nullptr) {
      gSignalled = true;
      raise(std::atoi(colon + 1));
    }
  }
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool NamesTarget(const char* path) {
  const char* target = std::getenv("LL_FAIL_RENAME_TO");
  if (target == nullptr || *target == 0 || gRenameFailed) return false;
  const char* slash = std::strrchr(path, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : path, target) == 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const long long allowed = Allowed(fd, size);
  if (allowed < 0) return -1;
  const ssize_t n = next(fd, data, static_cast<size_t>(allowed));
  if (IsRegular(fd)) Wrote(n);
  return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  const long long allowed = Allowed(fd, size);
  if (allowed < 0) return -1;
  const ssize_t n = next(fd, data, static_cast<size_t>(allowed), offset);
  if (IsRegular(fd)) Wrote(n);
  return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) { return pwrite(fd, data, size, offset); }

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static auto next = Next<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  const int fd = fileno(stream);
  if (size == 0 || fd < 0 || !IsRegular(fd)) return next(data, size, count, stream);
  const long long allowed = Allowed(fd, size * count);
  if (allowed < 0) {
    // The stream remembers it, as it would a write that failed.
    next(data, 0, 0, stream);
    errno = ENOSPC;
    return 0;
  }
  // Written through the descriptor, so that the count is exact.
  std::fflush(stream);
  const ssize_t n = write(fd, data, static_cast<size_t>(allowed));
  return n < 0 ? 0 : static_cast<size_t>(n) / size;
}

int fclose(FILE* stream) {
  static auto next = Next<int (*)(FILE*)>("fclose");
  const int fd = fileno(stream);
  const bool failing = fd >= 0 && IsRegular(fd) && Setting("LL_FAIL_WRITE_AFTER") >= 0 &&
                       gWritten >= Setting("LL_FAIL_WRITE_AFTER");
  const int r = next(stream);
  if (failing) {
    errno = ENOSPC;
    return EOF;
  }
  return r;
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  if (NamesTarget(newpath)) {
    gRenameFailed = true;
    errno = EIO;
    return -1;
  }
  return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  static auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  if (NamesTarget(newpath)) {
    gRenameFailed = true;
    errno = EIO;
    return -1;
  }
  return next(olddirfd, oldpath, newdirfd, newpath);
}

int rename(const char* oldpath, const char* newpath) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (NamesTarget(newpath)) {
    gRenameFailed = true;
    errno = EIO;
    return -1;
  }
  return next(oldpath, newpath);
}

}  // extern "C"
