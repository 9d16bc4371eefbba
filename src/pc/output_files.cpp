// Outputs: temporaries renamed into place, streams never through a link,
// and every failure kept until the end says it.
#include "pc/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/run_scratch.h"

namespace pc {
namespace {

// Keeps the slash, so "out/t.jsonl" gives "out/" and a file name can be appended directly. A bare
// name gives "", which leaves the temporary relative to the current folder.
std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A device or a FIFO at the name (after links): written into as it is.
bool IsSpecial(const struct stat& st) { return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode); }

// EISDIR and EMLINK are set by Open's own checks; ELOOP comes from O_NOFOLLOW, and ENXIO from the
// non-blocking open of a FIFO.
std::string Words(int err) {
  switch (err) {
    case ELOOP: return "it is a symbolic link (not written through)";
    case EMLINK: return "it has other hard links (not written through)";
    case EISDIR: return "is a directory";
    case ENXIO: return "a FIFO that nobody reads";
    default: return std::strerror(err);
  }
}

// A negative offset writes at the descriptor's own position; otherwise pwrite is used, which
// leaves that position alone. Short writes are continued: if 4 of 10 bytes are taken at offset
// 100, the next call writes 6 at 104.
bool WriteAll(int fd, const char* data, size_t n, int64_t offset, int& err) {
  while (n > 0) {
    const ssize_t w = offset < 0 ? ::write(fd, data, n) : ::pwrite(fd, data, n, static_cast<off_t>(offset));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A return of zero sets no errno and would repeat forever, so it counts as a full disk.
      err = w < 0 ? errno : ENOSPC;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
    if (offset >= 0) offset += w;
  }
  return true;
}

}  // namespace

std::string OutputNameProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "is a directory";
  const std::string dir = DirOf(path);
  if (!dir.empty() && (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return "its folder " + dir + " is not there";
  return "";
}

bool OutputFile::Open(const std::string& path, OutputKind kind, const std::string& what, std::string& error) {
  // Drops any earlier output while temp_ still names its temporary.
  Abandon();
  path_ = path;
  kind_ = kind;
  what_ = what;
  err_ = 0;
  inPlace_ = false;
  replaces_ = false;
  // Takes the error by value, so the close below cannot change it through errno.
  auto refuse = [&](int err) {
    err_ = err;
    error = "cannot write " + what_ + " " + path_ + ": " + Words(err);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  struct stat st {};
  // stat follows links, so a link to a device counts as the device. If stat fails, the opens below
  // find the reason.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
    if (IsSpecial(st)) {
      // No reader on a FIFO: refused at once rather than waited for.
      fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
      if (fd_ < 0) return refuse(errno);
      (void)::fcntl(fd_, F_SETFL, 0);
      inPlace_ = true;
      return true;
    }
    replaces_ = true;
  }
  if (kind == OutputKind::kStream) {
    // There is no O_TRUNC: an existing file must keep its contents until the checks below have
    // passed.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) return refuse(errno);
    // Looks at the descriptor, not the name, which may lead elsewhere since the stat above.
    if (::fstat(fd_, &st) != 0) return refuse(errno);
    if (!S_ISREG(st.st_mode)) return refuse(EINVAL);
    if (st.st_nlink > 1) return refuse(EMLINK);
    (void)::fcntl(fd_, F_SETFL, 0);
    if (::ftruncate(fd_, 0) != 0) return refuse(errno);
    inPlace_ = true;
    return true;
  }
  const std::string dir = DirOf(path);
  // For "out/t.jsonl" the temporary is "out/.t.jsonl.PID-RANDOM": in the same folder, so that the
  // rename stays within one file system.
  const std::string base = "." + BaseOf(path);
  RemoveStaleScratch(dir, base);
  for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
    temp_ = dir + RunScratchName(base);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    // Only a name already taken is worth another try with new letters.
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    // No file was made, so Abandon must have no name to unlink.
    temp_.clear();
    return refuse(errno);
  }
  return true;
}

void OutputFile::Fail(int err) {
  if (err_ == 0) err_ = err;
}

bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0 || err_ != 0) return false;
  int err = 0;
  if (!WriteAll(fd_, bytes.data(), bytes.size(), -1, err)) Fail(err);
  return err_ == 0;
}

bool OutputFile::WriteAt(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0 || err_ != 0) return false;
  int err = 0;
  if (!WriteAll(fd_, bytes.data(), bytes.size(), static_cast<int64_t>(offset), err)) Fail(err);
  return err_ == 0;
}

// After fdopen the stream owns the descriptor: fclose closes both, so Finish and Abandon close one
// or the other, never both.
FILE* OutputFile::Stdio() {
  if (stdio_ == nullptr && fd_ >= 0) stdio_ = ::fdopen(fd_, "wb");
  return stdio_;
}

bool OutputFile::Finish(std::string& error) {
  if (fd_ < 0) return true;
  if (stdio_ != nullptr) {
    // Buffered bytes must reach the descriptor before the fsync below can cover them.
    if (std::fflush(stdio_) != 0 || std::ferror(stdio_)) Fail(errno != 0 ? errno : EIO);
  }
  // Flushed to the disk before it takes the place of a file that is there,
  // so that a crash leaves the old file or the new one, never an empty one.
  if (err_ == 0 && !inPlace_ && replaces_ && ::fsync(fd_) != 0) Fail(errno);
  const int closed = stdio_ != nullptr ? std::fclose(stdio_) : ::close(fd_);
  if (closed != 0) Fail(errno);
  stdio_ = nullptr;
  fd_ = -1;
  // Comes after the close, whose failure also keeps an incomplete result from taking the name.
  if (err_ == 0 && !inPlace_ && ::rename(temp_.c_str(), path_.c_str()) != 0) Fail(errno);
  // A failed rename also ends here, with the temporary removed.
  if (!temp_.empty() && err_ != 0) (void)::unlink(temp_.c_str());
  temp_.clear();
  if (err_ == 0) return true;
  error = what_ + " " + path_ + " could not be written: " + Words(err_);
  return false;
}

// Also run by the destructor; after Finish it finds nothing left to close or unlink.
void OutputFile::Abandon() {
  if (stdio_ != nullptr) {
    std::fclose(stdio_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  stdio_ = nullptr;
  fd_ = -1;
  if (!temp_.empty()) (void)::unlink(temp_.c_str());
  temp_.clear();
}

std::string WriteOutputFile(const std::string& path, std::string_view bytes, const std::string& what) {
  OutputFile file;
  std::string error;
  if (!file.Open(path, OutputKind::kWhole, what, error)) return error;
  // The result can be ignored, because Finish reports the failure kept in err_.
  file.Write(bytes);
  return file.Finish(error) ? "" : error;
}

}  // namespace pc
