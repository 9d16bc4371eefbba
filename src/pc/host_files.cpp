// Regular files only: the file is opened without blocking (a FIFO with no
// writer would hold an ordinary open for ever), checked, and only then used.
#include "pc/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace pc {
namespace {

// What a file that is not regular is, for the message.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return nullptr;
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a file";
}

}  // namespace

std::string OpenFailureWords(int err) {
  switch (err) {
    case ENOENT: return "not found";
    case ENOTDIR: return "not found (a part of the path is not a directory)";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ELOOP: return "too many symbolic links";
    case ENAMETOOLONG: return "the name is too long";
    case EROFS: return "read-only file system";
    case ENXIO:
    case ENODEV: return "not a regular file (a device)";
    default: return std::strerror(err);
  }
}

int OpenRegularFile(const std::string& hostPath, int flags, std::string& reason, int& err) {
  reason.clear();
  err = 0;
  const int fd = ::open(hostPath.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    err = errno;
    reason = OpenFailureWords(err);
    // A socket (or a device without its driver) refuses the open itself:
    // say what it is.
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      err = EINVAL;
      reason = std::string("not a regular file (") + KindOf(st.st_mode) + ")";
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    reason = OpenFailureWords(err);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = KindOf(st.st_mode);
    err = kind == nullptr ? EISDIR : EINVAL;
    reason = kind == nullptr ? "is a directory" : std::string("not a regular file (") + kind + ")";
    ::close(fd);
    return -1;
  }
  // The status flags are the ones given to open (F_SETFL changes only
  // O_NONBLOCK among them), so there is no need to ask for them first.
  (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string SizeWords(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + " bytes";
}

bool ReadRegularFile(const std::string& hostPath, size_t limit, std::string& bytes, std::string& reason) {
  bytes.clear();
  int err = 0;
  const int fd = OpenRegularFile(hostPath, O_RDONLY, reason, err);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    reason = "larger than " + SizeWords(limit);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      reason = "larger than " + SizeWords(limit);
      ::close(fd);
      bytes.clear();
      return false;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace pc
