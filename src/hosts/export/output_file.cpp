/*
 * Writes a file under a temporary name and moves it into place at the end. Create opens the
 * temporary file, WriteAll fills it and Commit syncs, closes and renames it. fd_ and temporary_
 * record what is still to be cleaned up, and Abandon, also run by the destructor, acts on just
 * those two.
 */
#include "hosts/export/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ctime>

namespace exporthost {
namespace {

// Twelve base 36 digits, two for each byte: 200 gives 200 % 36 = 20 and 200 / 36 = 5, so "k5".
std::string UniquePart() {
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Used when the system gives too few random bytes. The name need not be unique for certain, as
    // Create opens with O_EXCL and tries again.
    const unsigned long mix = static_cast<unsigned long>(::getpid()) * 2654435761UL ^ static_cast<unsigned long>(time(nullptr));
    std::memcpy(bytes, &mix, std::min(sizeof bytes, sizeof mix));
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b % 36];
    out += kDigits[(b / 36) % 36];
  }
  return out;
}

std::string Why() { return std::strerror(errno); }

}  // namespace

// For "out/a.pdf" and "x1" this gives "out/.a.pdf.x1.part".
std::string TemporaryNameFor(const std::string& path, const std::string& unique) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + "." + unique + ".part";
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Create(const std::string& path, std::string& error) {
  // An output still open from an earlier Create is dropped first, so its descriptor and file don't
  // leak.
  Abandon();
  if (path.empty() || path.back() == '/') {
    error = "'" + path + "' is not a file name";
    return false;
  }
  struct stat st{};
  // Caught before any work is done; the rename in Commit could not replace a directory with a
  // file.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    error = path + " is a directory";
    return false;
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = TemporaryNameFor(path, UniquePart());
    // Made new: never an existing file, never through a link someone left.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = temporary;
      final_ = path;
      return true;
    }
    // Only a name already taken is worth another try.
    if (errno != EEXIST) {
      error = "cannot write " + path + ": " + Why();
      return false;
    }
  }
  error = "cannot write " + path + ": no free temporary name beside it";
  return false;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool OutputFile::WriteAll(const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, at, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      // A write of 0 bytes sets no errno, and trying again could loop forever.
      errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool OutputFile::Commit(std::string& error) {
  if (fd_ < 0) {
    error = "cannot write " + final_ + ": the file is not open";
    return false;
  }
  // EINVAL and EROFS mean that the target can't be synced, which is not a failed write.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    error = "cannot write " + final_ + ": " + Why();
    Abandon();
    return false;
  }
  const int fd = fd_;
  // Cleared before the close, because the descriptor must not be closed a second time by Abandon,
  // even when close fails.
  fd_ = -1;
  if (::close(fd) != 0) {
    error = "cannot write " + final_ + ": " + Why();
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
    error = "cannot write " + final_ + ": " + Why();
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  // The temporary name no longer exists, so Abandon must have nothing to unlink.
  temporary_.clear();
  return true;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

}  // namespace exporthost
