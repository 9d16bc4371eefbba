// How loomer writes files: never through a name someone else may have put
// there first, never half.
//
// Everything is written inside a folder of the run's own (RunFolder: made
// with mkdtemp, mode 0700, under an unpredictable name, beside the output)
// with files created exclusively (O_CREAT|O_EXCL|O_NOFOLLOW), then renamed
// into place. A link, hard link or file planted at any of these names is
// never opened for writing: the final names are only ever renamed onto,
// which replaces a planted link instead of following it.
//
// A run folder's .lock is locked (flock) for as long as its run lives, so that the
// next run can tell the folder of a run that died (killed, or the machine
// stopped) from one still at work and removes it; one interrupted by
// SIGINT, SIGTERM or SIGHUP removes its folders on the way out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

namespace loomer {

// The words for an errno, never "Success".
std::string ErrnoWords(int err);

// A folder of this run's own in `parent`, named prefix + six random
// characters, locked while the object lives and removed with its files
// when it goes (unless Keep is called).
class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // "" or why it could not be made. The folders of dead runs with the same
  // prefix in parent are removed first.
  std::string Make(const std::string& parent, const std::string& prefix);
  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  int ParentFd() const;  // the folder it is in
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }  // its name in parent

  // Removes the files in it and the folder.
  void Remove();
  // The folder stays (it was renamed into place): only the lock and its
  // file go.
  void Keep();

 private:
  int parentFd_ = -1;
  int fd_ = -1;
  int lockFd_ = -1;  // its .lock file, locked (flock) while the run lives
  std::string path_, name_;
  int slot_ = -1;  // in the list the signal handler removes
};

// Removes the folders prefix + six characters in parent that belong to
// this user, are folders (never links) and that no run holds locked.
void RemoveDeadRunFolders(int parentFd, const std::string& prefix);

// Creates name in dirFd exclusively (O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC)
// for reading and writing with mode (less the umask); -1 with errno.
int CreateExclusive(int dirFd, const std::string& name, int mode = 0666);
// Writes all the bytes (past short writes and interruptions); false with
// errno.
bool WriteAll(int fd, std::span<const uint8_t> bytes);
bool WriteAllAt(int fd, std::span<const uint8_t> bytes, uint64_t offset);
// fsync (when durable) and close; false with errno. The descriptor is closed either way.
bool CloseWritten(int fd, bool durable);

// A lock on a folder (flock on the folder itself, so nothing is left in
// it): a second loomer writing into the same folder waits for the first,
// telling `notice` once that it waits.
class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // "" or why not.
  std::string Take(int dirFd, const std::string& shownName, std::ostream* notice);
  void Release();

 private:
  int fd_ = -1;
};

// Moves the files `names` of the run folder `from` onto the same names in
// `to`, each one exchanged with the file that is there (the earlier file
// then lies in `from`, to go with it). When a move fails, every move made
// is undone, so that `to` is as it was; "" or what failed. Should an undo
// fail too, earlierKept is set: the earlier files are still in `from`
// (named in the message), which must then stay.
std::string MoveFilesIn(int fromFd, const std::string& fromPath, int toFd, const std::string& toPath,
                        const std::vector<std::string>& names, bool& earlierKept);

// Writes `bytes` as the file `path`, whole or not at all: written in a run
// folder beside it and renamed onto the name. A name that is there and is
// neither a regular file nor a folder (a device such as /dev/null, a named
// pipe) is written into as it is. "" or why not (the words after "cannot
// write PATH: ").
std::string WriteFileWhole(const std::string& path, std::span<const uint8_t> bytes);

// A stream buffer writing to a descriptor, keeping the first failure.
class DescriptorBuffer final : public std::streambuf {
 public:
  DescriptorBuffer();
  void Attach(int fd) { fd_ = fd; }
  int Error() const { return error_; }  // the errno of the first write that failed, or 0
  bool Flush();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  int fd_ = -1;
  int error_ = 0;
  char buffer_[1 << 16];
};

// A stream of a file being written whole: its text goes into a file of a
// run folder beside `path`, moved onto the name by Finish.
class WholeFileStream {
 public:
  explicit WholeFileStream(const std::string& path);
  ~WholeFileStream();
  WholeFileStream(const WholeFileStream&) = delete;
  WholeFileStream& operator=(const WholeFileStream&) = delete;
  // The stream to write into (a stream that fails when a write does).
  std::ostream& Stream();
  // "" when the file is whole in its place; else why not (the words after
  // "cannot write PATH: "), and nothing of it is left.
  std::string Finish();
  // Nothing of it is written (its text could not be made); the reason a
  // write failed, if one did.
  std::string Abandon();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace loomer
