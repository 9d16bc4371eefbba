/*
 * Writes files so that they appear under their names only once complete. New content goes into a
 * RunFolder, a locked temporary folder, and is renamed into place by WholeFileStream::Finish or
 * MoveFilesIn; a device or pipe is written directly. A run folder is removed by its owner, by the
 * signal handler through a fixed table of slots, or by a later run that finds its lock free.
 * FolderLock makes runs writing into one folder take turns. The string results are empty on
 * success, and the low-level write helpers leave their reason in errno.
 */
#include "loomer/runtime/safe_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace loomer {
namespace {

// Part of the name's form: IsRunFolderName accepts exactly this many letters after the prefix.
constexpr size_t kRandomLetters = 6;
// The file in a run folder its run holds locked.
constexpr char kLockName[] = ".lock";
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomLetters() {
  unsigned char bytes[kRandomLetters];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  std::string out;
  // The divisor is 62, the letters without the terminating zero: byte 200 gives 200 % 62 = 14, the
  // letter O.
  for (unsigned char b : bytes) out += kLetters[b % (sizeof kLetters - 1)];
  return out;
}

// With the prefix ".loomer-", ".loomer-aB3xY9" is a run folder. ".loomer-aB3xY9~" is one character
// too long, which keeps the cleaner away from a folder still being made.
bool IsRunFolderName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kRandomLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  // strchr also finds the terminating zero of kLetters, so a zero character needs its own test.
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (std::strchr(kLetters, name[i]) == nullptr || name[i] == 0) return false;
  return true;
}

// Removes what the folder holds: its files, and its folders with theirs
// (links are removed, never followed). Async-signal-safe: the signal
// handler calls it too.
void RemoveContents(int fd, int depth = 0) {
  alignas(8) char buffer[4096];
  // Removing entries during a listing can make it miss others, so the folder is listed again from
  // the start until a pass removes nothing. The count bounds the work when entries keep appearing.
  for (int pass = 0; pass < 64; ++pass) {
    if (lseek(fd, 0, SEEK_SET) < 0) return;
    bool removed = false;
    ssize_t n;
    while ((n = getdents64(fd, buffer, sizeof buffer)) > 0)
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
        // Advanced before the tests below, so that a `continue` cannot stay on the same entry.
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (unlinkat(fd, name, 0) == 0) {
          removed = true;
        } else if ((errno == EISDIR || errno == EPERM) && depth < 8) {
          const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (sub >= 0) {
            RemoveContents(sub, depth + 1);
            close(sub);
          }
          if (unlinkat(fd, name, AT_REMOVEDIR) == 0) removed = true;
        }
      }
    if (!removed) return;
  }
}

// The run folders the signal handler removes: a fixed table, since the
// handler may not allocate.
constexpr int kSlots = 16;
// `used` guards the other fields: Register sets it after filling them, and Unregister clears it
// before the owner closes the descriptors. The handler reads only slots where it is set.
struct Slot {
  std::atomic<bool> used{false};
  int parentFd = -1;
  int fd = -1;
  char name[256] = {};
};
Slot gSlots[kSlots];
// A forked child inherits the table and the handler but has another process id, and so leaves its
// parent's folders alone.
std::atomic<pid_t> gOwner{0};
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveFoldersAndEnd(int sig) {
  const int saved = errno;
  // A child between fork and exec (the player about to start) leaves them.
  if (getpid() == gOwner.load())
    for (Slot& s : gSlots)
      if (s.used.load()) {
        RemoveContents(s.fd);
        unlinkat(s.parentFd, s.name, AT_REMOVEDIR);
        s.used.store(false);
      }
  errno = saved;
  // SA_RESETHAND gave the signal its default handling again.
  raise(sig);
}

// Installs the handler where the signals still end the process as they
// would have (a command that handles them itself later gives it back).
void InstallHandlerOnce() {
  static std::atomic<bool> done{false};
  gOwner.store(getpid());
  if (done.exchange(true)) return;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    // A signal that is ignored (SIGHUP under nohup) or already has a handler is left as it is.
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveFoldersAndEnd;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER leaves the signal unblocked inside the handler, so its closing raise takes effect
    // there, with the default handling that SA_RESETHAND restored.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(sig, &action, nullptr);
  }
}

// Gives the slot's index, or -1 when the name does not fit or the table is full. The folder stays
// usable then, and RunFolder::Remove still clears it; only the signal handler does not know it.
int Register(int parentFd, int fd, const std::string& name) {
  if (name.size() >= sizeof gSlots[0].name) return -1;
  InstallHandlerOnce();
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = gSlots[i];
    if (s.used.load()) continue;
    s.parentFd = parentFd;
    s.fd = fd;
    std::memcpy(s.name, name.c_str(), name.size() + 1);
    // Set last: a signal arriving earlier must not find a half-filled slot.
    s.used.store(true);
    return i;
  }
  return -1;
}

void Unregister(int& slot) {
  if (slot >= 0) gSlots[slot].used.store(false);
  slot = -1;
}

// Resetting to -1 makes a second call do nothing, so the clean-up paths may overlap.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string Joined(const std::string& dir, const std::string& name) {
  return dir.empty() || dir == "." ? name : (std::filesystem::path(dir) / name).string();
}

}  // namespace

std::string ErrnoWords(int err) { return err != 0 ? std::strerror(err) : "unknown error"; }

RunFolder::~RunFolder() { Remove(); }

std::string RunFolder::Make(const std::string& parent, const std::string& prefix) {
  // A RunFolder holds one folder at a time; an earlier one is removed first.
  Remove();
  const std::string shown = parent.empty() ? "." : parent;
  parentFd_ = open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd_ < 0) return "cannot open the folder " + shown + ": " + ErrnoWords(errno);
  // What ended runs left under this prefix is cleared before a new folder is added.
  RemoveDeadRunFolders(parentFd_, prefix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomLetters();
    // Made under a name no cleaner takes, locked, then given its own: a run
    // folder is never without its lock.
    const std::string unlocked = name + "~";
    if (mkdirat(parentFd_, unlocked.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      CloseFd(parentFd_);
      return "cannot make a folder in " + shown + ": " + ErrnoWords(err);
    }
    fd_ = openat(parentFd_, unlocked.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0) lockFd_ = CreateExclusive(fd_, kLockName, 0600);
    // The rename comes last, when the lock is held. RENAME_NOREPLACE makes a name taken meanwhile
    // fail with EEXIST, which leads to another attempt with new letters.
    if (lockFd_ < 0 || flock(lockFd_, LOCK_EX | LOCK_NB) != 0 ||
        renameat2(parentFd_, unlocked.c_str(), parentFd_, name.c_str(), RENAME_NOREPLACE) != 0) {
      // Kept now, since the clean-up calls below can change errno.
      const int err = errno;
      if (fd_ >= 0) RemoveContents(fd_);
      CloseFd(lockFd_);
      CloseFd(fd_);
      // On every path into this block the folder still has its "~" name.
      unlinkat(parentFd_, unlocked.c_str(), AT_REMOVEDIR);
      if (err == EEXIST) continue;
      CloseFd(parentFd_);
      return "cannot make a folder in " + shown + ": " + ErrnoWords(err);
    }
    name_ = name;
    path_ = Joined(parent, name);
    slot_ = Register(parentFd_, fd_, name_);
    return "";
  }
  CloseFd(parentFd_);
  return "cannot make a folder in " + shown + ": every name tried is taken";
}

// The slot goes first, so the handler cannot use descriptors that are being closed, and parentFd_
// stays open until the folder's name is unlinked. With no folder made this does nothing, so the
// destructor may call it at any time.
void RunFolder::Remove() {
  Unregister(slot_);
  if (fd_ >= 0) {
    RemoveContents(fd_);
    unlinkat(parentFd_, name_.c_str(), AT_REMOVEDIR);
  }
  CloseFd(lockFd_);
  CloseFd(fd_);
  CloseFd(parentFd_);
  path_.clear();
  name_.clear();
}

// Leaves the folder and its files on disk, taking out only the lock file. With the descriptors
// closed and reset, the destructor's Remove finds nothing to delete.
void RunFolder::Keep() {
  Unregister(slot_);
  if (fd_ >= 0) unlinkat(fd_, kLockName, 0);
  CloseFd(lockFd_);
  CloseFd(fd_);
  CloseFd(parentFd_);
  path_.clear();
  name_.clear();
}

int RunFolder::ParentFd() const { return parentFd_; }

void RemoveDeadRunFolders(int parentFd, const std::string& prefix) {
  // Opened anew because closedir closes the descriptor it was given, while the caller goes on
  // using parentFd. A duplicate would also share its reading position.
  const int listFd = openat(parentFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  // Collected first, so that the removals below do not disturb the listing.
  std::vector<std::string> names;
  while (const struct dirent* e = readdir(dir))
    if (IsRunFolderName(e->d_name, prefix)) names.emplace_back(e->d_name);
  closedir(dir);
  for (const std::string& name : names) {
    struct stat before {};
    // Only real folders of the effective user are considered; a link with a fitting name is passed
    // over.
    if (fstatat(parentFd, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(before.st_mode) ||
        before.st_uid != geteuid())
      continue;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    // The name may have come to mean another folder between fstatat and openat; inode and device
    // show that it is still the one checked.
    if (fstat(fd, &opened) == 0 && opened.st_ino == before.st_ino && opened.st_dev == before.st_dev) {
      // Its lock not held: its run has ended without removing it.
      int lockFd = openat(fd, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      // A living run holds the lock, so the non-blocking flock fails and its folder stays. A
      // folder whose lock file cannot be opened counts as ended.
      if (lockFd < 0 || flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        RemoveContents(fd);
        unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
      }
      CloseFd(lockFd);
    }
    close(fd);
  }
}

int CreateExclusive(int dirFd, const std::string& name, int mode) {
  // O_EXCL fails with EEXIST when the name exists, even as a link, so an existing file is never
  // opened or cut short.
  return openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// A write may take only part: of 10000 bytes with 4096 taken, the next round offers the remaining
// 5904. On false, errno has the reason and the earlier parts are already written.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing sets no errno, so one is supplied for the caller's message.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
}

bool WriteAllAt(int fd, std::span<const uint8_t> bytes, uint64_t offset) {
  while (!bytes.empty()) {
    // pwrite neither uses nor moves the file's own position, so the offset is advanced here along
    // with the span.
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Closes fd whatever happens, and leaves in errno the first failure, or 0 on success.
bool CloseWritten(int fd, bool durable) {
  int err = 0;
  // EINVAL and EROFS mean that this kind of file cannot be synced, which is not a failed write.
  if (durable && fsync(fd) != 0 && errno != EINVAL && errno != EROFS) err = errno;
  // On Linux the descriptor is gone even when close reports EINTR, so that is not counted as a
  // failure.
  if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  errno = err;
  return err == 0;
}

FolderLock::~FolderLock() { Release(); }

std::string FolderLock::Take(int dirFd, const std::string& shownName, std::ostream* notice) {
  Release();
  // The lock is on the folder itself, so no lock file is left in it.
  fd_ = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return "cannot open the folder " + shownName + ": " + ErrnoWords(errno);
  // Tried without waiting first, so the notice appears only when another holder makes this run
  // wait.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return "";
  if (errno == EWOULDBLOCK && notice != nullptr)
    *notice << "loomer: waiting for another loomer writing into " << shownName << std::endl;
  while (flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) {
      const int err = errno;
      Release();
      return "cannot lock the folder " + shownName + ": " + ErrnoWords(err);
    }
  return "";
}

// Closing the descriptor gives up the flock.
void FolderLock::Release() { CloseFd(fd_); }

// Moves all the names in or, on a failure, undoes those already moved. After success the replaced
// files lie in the run folder and go when it is removed. earlierKept tells the caller that
// fromPath still holds files that could not be put back, so that folder must not be deleted.
std::string MoveFilesIn(int fromFd, const std::string& fromPath, int toFd, const std::string& toPath,
                        const std::vector<std::string>& names, bool& earlierKept) {
  earlierKept = false;
  // Each way of moving needs its own undoing. After kExchanged the earlier file lies in the run
  // folder under the same name, after kSetAside under name~, and after kPlaced there was none.
  enum class Move { kExchanged, kPlaced, kSetAside };
  struct Done {
    std::string name;
    Move move;
  };
  std::vector<Done> done;
  std::string error;
  for (const std::string& name : names) {
    const char* n = name.c_str();
    const std::string aside = name + "~";
    if (renameat2(fromFd, n, toFd, n, RENAME_EXCHANGE) == 0) {
      done.push_back({name, Move::kExchanged});
      continue;
    }
    // ENOENT here means that there is no earlier file to exchange with. RENAME_NOREPLACE refuses
    // to overwrite one that has appeared since.
    if (errno == ENOENT && renameat2(fromFd, n, toFd, n, RENAME_NOREPLACE) == 0) {
      done.push_back({name, Move::kPlaced});
      continue;
    }
    // A file system that cannot exchange: the earlier file set aside into
    // the run folder first, then the new one renamed in.
    if ((errno == EINVAL || errno == ENOSYS) && renameat2(toFd, n, fromFd, aside.c_str(), RENAME_NOREPLACE) == 0) {
      if (renameat2(fromFd, n, toFd, n, RENAME_NOREPLACE) == 0) {
        done.push_back({name, Move::kSetAside});
        continue;
      }
      const int err = errno;
      renameat2(fromFd, aside.c_str(), toFd, n, RENAME_NOREPLACE);
      errno = err;
    }
    error = "cannot write " + Joined(toPath, name) + ": " + ErrnoWords(errno);
    break;
  }
  if (error.empty()) return "";
  // Undone newest first: every earlier file goes back to its name.
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    const char* n = it->name.c_str();
    const std::string aside = it->name + "~";
    bool undone = false;
    switch (it->move) {
      case Move::kExchanged: undone = renameat2(fromFd, n, toFd, n, RENAME_EXCHANGE) == 0; break;
      case Move::kPlaced: undone = renameat2(toFd, n, fromFd, n, RENAME_NOREPLACE) == 0; break;
      case Move::kSetAside:
        // The new file goes back first, which frees the name for the earlier one.
        undone = renameat(toFd, n, fromFd, n) == 0 && renameat(fromFd, aside.c_str(), toFd, n) == 0;
        break;
    }
    // One failure does not end the loop; the remaining files are still put back.
    if (!undone) earlierKept = true;
  }
  if (earlierKept) error += "; the earlier files that could not be put back are kept in " + fromPath;
  return error;
}

DescriptorBuffer::DescriptorBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }

// The first error stays: later calls write nothing and return false. The buffer is emptied either
// way, so after an error further output is dropped instead of piling up.
bool DescriptorBuffer::Flush() {
  if (error_ == 0 && pptr() != pbase()) {
    const auto* data = reinterpret_cast<const uint8_t*>(pbase());
    if (fd_ < 0) {
      error_ = EBADF;
    } else if (!WriteAll(fd_, std::span(data, static_cast<size_t>(pptr() - pbase())))) {
      error_ = errno != 0 ? errno : EIO;
    }
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

// Called when the buffer is full: it is written out and `c` becomes the first byte of the empty
// one. An eof argument asks for the flush alone.
DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Flush() ? 0 : -1; }

struct WholeFileStream::Impl {
  std::string path, leaf, error;
  RunFolder folder;
  int fd = -1;
  bool intoDevice = false;
  DescriptorBuffer buffer;
  // Declared after `buffer`, whose address it takes, and so destroyed before it.
  std::ostream stream{&buffer};
};

WholeFileStream::WholeFileStream(const std::string& path) : impl_(new Impl) {
  namespace fs = std::filesystem;
  Impl& m = *impl_;
  m.path = path;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    m.error = "it is a folder";
  } else if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A device or a pipe named on purpose: written into as it is.
    m.intoDevice = true;
    m.fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m.fd < 0) m.error = ErrnoWords(errno);
  } else {
    // The run folder is made in the target's own parent, so the final rename stays within one
    // folder's file system.
    const fs::path p(path);
    m.leaf = p.filename().string();
    // A path ending in "/" has an empty file name.
    if (m.leaf.empty() || m.leaf == "." || m.leaf == "..") {
      m.error = "it names no file";
    } else if (std::string why = m.folder.Make(p.parent_path().string(), ".loomer-"); !why.empty()) {
      m.error = why;
    } else {
      m.fd = CreateExclusive(m.folder.Fd(), m.leaf);
      if (m.fd < 0) m.error = ErrnoWords(errno);
    }
  }
  m.buffer.Attach(m.fd);
  // With badbit set, writes to the stream do nothing, so a caller may write without checking and
  // get the reason from Finish.
  if (!m.error.empty()) m.stream.setstate(std::ios::badbit);
}

// Without Finish the target keeps its earlier content: deleting the Impl removes the run folder
// and the unfinished file in it.
WholeFileStream::~WholeFileStream() {
  if (impl_->fd >= 0) close(impl_->fd);
  delete impl_;
}

std::ostream& WholeFileStream::Stream() { return impl_->stream; }

std::string WholeFileStream::Finish() {
  Impl& m = *impl_;
  if (!m.error.empty()) return m.error;
  m.stream.flush();
  int err = m.buffer.Flush() ? 0 : m.buffer.Error();
  const int fd = m.fd;
  // Taken out of the Impl because CloseWritten closes it; the destructor must not close it again.
  m.fd = -1;
  // Synced and closed before the rename, so the name never leads to content that failed to reach
  // the disk. A device is not synced.
  if (!CloseWritten(fd, !m.intoDevice) && err == 0) err = errno;
  if (err == 0 && !m.intoDevice && renameat(m.folder.Fd(), m.leaf.c_str(), m.folder.ParentFd(), m.leaf.c_str()) != 0)
    err = errno;
  // Comes after the rename, which needs the folder's descriptors; on failure it takes the
  // unfinished file with it.
  m.folder.Remove();
  if (err != 0) m.error = ErrnoWords(err);
  return m.error;
}

// Drops what is still buffered and leaves the target's name untouched. The result is an error met
// earlier, or "" when there was none.
std::string WholeFileStream::Abandon() {
  Impl& m = *impl_;
  if (m.error.empty() && m.buffer.Error() != 0) m.error = ErrnoWords(m.buffer.Error());
  if (m.fd >= 0) close(m.fd);
  m.fd = -1;
  m.folder.Remove();
  return m.error;
}

std::string WriteFileWhole(const std::string& path, std::span<const uint8_t> bytes) {
  WholeFileStream file(path);
  // If the constructor failed, this write does nothing and Finish returns the reason.
  file.Stream().write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file.Finish();
}

}  // namespace loomer
