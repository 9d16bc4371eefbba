// DOS files on the host's file system: DOS names mapped onto host paths
// (drive C: is the host's current directory or --drive-c), a handle table as
// a process has it, DOS error codes, and the attributes DOS keeps.
#include "pc/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "pc/cp437.h"
#include "pc/host_files.h"
#include "pc/machine.h"
#include "pc/run_scratch.h"
#include "pc/utf8.h"

namespace pc {

// What a resolve learnt of the host path it gave: whether it looked at it
// (a stat of that very path), and what the look said (0, or its errno).
struct PathLook {
  bool looked = false;
  int err = 0;
};

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kSeekError = 25;
constexpr int kWriteFault = 29;
constexpr int kReadFault = 30;
constexpr int kGeneralFailure = 31;
// The run time's own numbers for misuse of a file variable.
constexpr int kFileNotOpen = 103;

constexpr uint16_t kFirstFileHandle = 5;  // 0..4 are the standard devices
constexpr uint8_t kAttrDirectory = 0x10;

int DosErrorOf(int err, int ioFault) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case EIO: return ioFault;
    default: return kGeneralFailure;
  }
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The entry of dir whose name matches without regard to case (the first in
// name order when several do), or "" when none does.
// A name typed on the PC's keyboard (at the player's prompt) holds the code
// page 437 codes of its letters beyond ASCII, where the host's names are
// UTF-8: the same name in UTF-8, or "" when it is already UTF-8 (a name from
// the command line) or plain ASCII.
std::string Cp437NameInUtf8(const std::string& name) {
  bool utf8 = true;
  for (size_t at = 0; at < name.size() && utf8;) {
    const Utf8Char c = DecodeUtf8(name, at);
    utf8 = c.cp != kNotUtf8;
    at += c.length;
  }
  if (utf8) return "";
  std::string out;
  for (const char ch : name) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(ch)));
  return out;
}

std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  const std::string typed = Cp437NameInUtf8(name);
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(d)) {
    const std::string candidate = entry->d_name;
    if (SameIgnoringAsciiCase(candidate, name) || (!typed.empty() && SameIgnoringAsciiCase(candidate, typed)))
      matches.push_back(candidate);
  }
  ::closedir(d);
  if (matches.empty()) return "";
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

using DriveCPlace = DosFiles::DriveCPlace;

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  return parts;
}

// By default C:'s root is the host's "/" and its current directory the
// host's, so that every name the shell gives (absolute, relative, with
// "..") means what the user means; --drive-c DIR makes DIR both the root
// and the current directory.
DriveCPlace DriveCFor(const std::string& driveC) {
  DriveCPlace place;
  if (!driveC.empty()) {
    place.root = driveC;
    return place;
  }
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return place;  // no current directory: the root
    buffer.resize(buffer.size() * 2);
  }
  place.current = Components(buffer.data());
  return place;
}

// Maps a DOS name to a host path. The last component may name a file that
// does not exist yet (it is kept as written); every directory on the way
// must exist. Returns 0 or a DOS error code; `look` tells what the last
// component's stat said, when it was of the path given.
int ResolveIn(const DriveCPlace& driveC, const std::string& dosName, std::string& hostPath, PathLook* look = nullptr) {
  hostPath.clear();
  if (look != nullptr) *look = PathLook{};
  if (dosName.empty() || dosName.find('\0') != std::string::npos) return kFileNotFound;
  std::string rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char drive = rest[0];
    if (drive != 'C' && drive != 'c') return kPathNotFound;  // only C: is mapped
    rest = rest.substr(2);
  }
  // A rooted name starts from C:'s root, any other from its current
  // directory; ".." never climbs above the root.
  const bool rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  std::vector<std::string> parts = rooted ? std::vector<std::string>{} : driveC.current;
  std::string part;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (part == "..") {
        if (parts.empty()) return kPathNotFound;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    } else {
      part.push_back(rest[i]);
    }
  }
  if (parts.empty()) return kFileNotFound;

  std::string path = driveC.root;
  // A path that is there as written is its own answer: one look at the whole
  // says that every directory on the way is there as written, which is what
  // the walk below would find one look at a time. Otherwise the walk looks
  // component by component and matches in any case where it must.
  std::string whole = path;
  for (const std::string& component : parts) whole = Join(whole, component);
  PathLook wholeLook;
  if (parts.size() > 1) {
    struct stat st;
    wholeLook = PathLook{true, ::stat(whole.c_str(), &st) == 0 ? 0 : errno};
    if (wholeLook.err == 0) {
      if (look != nullptr) *look = wholeLook;
      hostPath = whole;
      return 0;
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string next = Join(path, parts[i]);
    // One look at a name that is there as written tells both that it is and
    // whether it is a directory; the whole path was looked at already.
    struct stat st;
    const bool lookedAt = last && wholeLook.looked && next == whole;
    const int err = lookedAt ? wholeLook.err : ::stat(next.c_str(), &st) == 0 ? 0 : errno;
    bool known = err == 0;
    if (last && look != nullptr) *look = PathLook{true, err};
    if (!known) {
      const std::string match = MatchInDirectory(path, parts[i]);
      if (!match.empty()) {
        if (last && look != nullptr) *look = PathLook{};  // the match is another path, not looked at
        next = Join(path, match);
        known = !last && ::stat(next.c_str(), &st) == 0;
      } else if (!last) {
        return kPathNotFound;
      }
    }
    if (!last && !(known && S_ISDIR(st.st_mode))) return kPathNotFound;
    path = next;
  }
  hostPath = path;
  return 0;
}

bool IsDevice(uint16_t handle) { return handle < kFirstFileHandle; }

std::string ErrorText(int dosError) {
  switch (dosError) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kInvalidHandle: return "invalid handle";
    case kSeekError: return "seek error";
    case kWriteFault: return "write fault";
    case kReadFault: return "read fault";
    case kFileNotOpen: return "file not open";
    default: return "general failure";
  }
}

}  // namespace

DosFiles::DosFiles(const std::string& driveC) : driveC_(DriveCFor(driveC)) {}

void DosFiles::CloseAll() {
  for (auto& file : handles_) {
    if (file.fd >= 0) ::close(file.fd);
    file = OpenFile{};
  }
}

int DosFiles::Resolve(const std::string& dosName, std::string& hostPath, PathLook* look) const {
  const auto scratch = scratch_.find(dosName);
  if (scratch != scratch_.end()) {
    if (look != nullptr) *look = PathLook{};
    hostPath = scratch->second.hostPath;
    return 0;
  }
  return ResolveIn(driveC_, dosName, hostPath, look);
}

void DosFiles::KeepPrivate(const std::string& dosName) {
  if (scratch_.count(dosName) != 0) return;
  std::string path;
  if (ResolveIn(driveC_, dosName, path) != 0) return;
  ScratchFile scratch;
  const size_t slash = path.rfind('/');
  scratch.dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The name as the program wrote it, not a file of another case that is
  // there.
  const size_t cut = dosName.find_last_of("\\/:");
  scratch.base = cut == std::string::npos ? dosName : dosName.substr(cut + 1);
  if (scratch.base.empty()) return;
  RemoveStaleScratch(scratch.dir, scratch.base);
  scratch.hostPath = scratch.dir + RunScratchName(scratch.base);
  scratch_[dosName] = scratch;
}

// A new name is drawn until one is free: a name in the way is somebody
// else's (or a link planted there), never opened.
int DosFiles::CreateScratch(ScratchFile& scratch, uint16_t& handle) {
  uint16_t slot = 0;
  if (int err = FreeHandle(slot)) {
    lastOpenFailure_ = "too many open files";
    return err;
  }
  if (scratch.made) {
    // This run's file of an earlier create that was not deleted: made anew.
    struct stat st {};
    if (::lstat(scratch.hostPath.c_str(), &st) == 0 && st.st_dev == scratch.device && st.st_ino == scratch.inode)
      (void)::unlink(scratch.hostPath.c_str());
    scratch.made = false;
  }
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    if (attempt > 0) scratch.hostPath = scratch.dir + RunScratchName(scratch.base);
    fd = CreateScratchFile(scratch.hostPath);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    lastOpenFailure_ = OpenFailureWords(err);
    return err == EEXIST ? kAccessDenied : DosErrorOf(err, kGeneralFailure);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    scratch.device = st.st_dev;
    scratch.inode = st.st_ino;
  }
  scratch.made = true;
  handles_[slot] = OpenFile{fd, scratch.hostPath};
  handle = slot;
  return 0;
}

void DosFiles::RemoveScratch() {
  for (auto& [name, scratch] : scratch_) {
    if (!scratch.made) continue;
    struct stat st {};
    if (::lstat(scratch.hostPath.c_str(), &st) == 0 && st.st_dev == scratch.device && st.st_ino == scratch.inode)
      (void)::unlink(scratch.hostPath.c_str());
    scratch.made = false;
  }
}

uint8_t DosFiles::StoredAttributes(const std::string& hostPath) const {
  auto it = attributes_.find(hostPath);
  uint8_t attributes = it == attributes_.end() ? kAttrNormal : it->second;
  if (::access(hostPath.c_str(), W_OK) != 0) attributes |= kAttrReadOnly;
  if (IsDirectory(hostPath)) attributes |= kAttrDirectory;
  return attributes;
}

DosFiles::OpenFile* DosFiles::FileOf(uint16_t handle) {
  if (handle < kFirstFileHandle || handle >= kHandleCount || handles_[handle].fd < 0) return nullptr;
  return &handles_[handle];
}

int DosFiles::FreeHandle(uint16_t& handle) const {
  for (uint16_t h = kFirstFileHandle; h < kHandleCount; ++h) {
    if (handles_[h].fd < 0) {
      handle = h;
      return 0;
    }
  }
  return kTooManyOpenFiles;
}

// Only regular files open: a FIFO, a device or a socket under a file's name
// is refused as a directory is (access denied), without waiting on it.
int DosFiles::OpenHost(const std::string& hostPath, int flags, uint16_t& handle) {
  uint16_t slot = 0;
  if (int err = FreeHandle(slot)) {
    lastOpenFailure_ = "too many open files";
    return err;
  }
  std::string reason;
  int err = 0;
  const int fd = OpenRegularFile(hostPath, flags, reason, err);
  if (fd < 0) {
    lastOpenFailure_ = reason;
    return err == EINVAL ? kAccessDenied : DosErrorOf(err, kGeneralFailure);
  }
  handles_[slot] = OpenFile{fd, hostPath};
  handle = slot;
  return 0;
}

std::string HostPathOfName(const std::string& name) {
  std::string path;
  return ResolveIn(DriveCFor(""), name, path) == 0 ? path : "";
}

std::string DosFiles::HostPathOf(const std::string& dosName) const {
  std::string path;
  return Resolve(dosName, path) == 0 ? path : "";
}

int DosFiles::DosOpen(const std::string& name, OpenMode mode, uint16_t& handle) {
  std::string path;
  lastOpenFailure_ = "not found";
  PathLook look;
  if (int err = Resolve(name, path, &look)) return err;
  // The resolve's own look at the path, when it had one, says whether it is
  // there: a second stat of the same path would only repeat it.
  if (!look.looked) {
    struct stat st;
    look.err = ::stat(path.c_str(), &st) == 0 ? 0 : errno;
  }
  if (look.err != 0) {
    lastOpenFailure_ = OpenFailureWords(look.err);
    return kFileNotFound;  // to DOS a name that leads nowhere is not there
  }
  if (mode != OpenMode::Read && (StoredAttributes(path) & kAttrReadOnly)) {
    lastOpenFailure_ = "read-only";
    return kAccessDenied;
  }
  const int flags = mode == OpenMode::Read ? O_RDONLY : mode == OpenMode::Write ? O_WRONLY : O_RDWR;
  return OpenHost(path, flags, handle);
}

int DosFiles::DosCreate(const std::string& name, uint8_t attributes, uint16_t& handle) {
  std::string path;
  lastOpenFailure_ = "not found";
  const auto scratch = scratch_.find(name);
  if (scratch != scratch_.end()) {
    // DOS will not replace a read-only, hidden or system file: this run's
    // own file of that name is made anew only once the program has set it
    // normal, as it would for DOS.
    if (scratch->second.made && Exists(scratch->second.hostPath) &&
        (StoredAttributes(scratch->second.hostPath) & (kAttrReadOnly | kAttrHidden | kAttrSystem)))
      return kAccessDenied;
    attributes_.erase(scratch->second.hostPath);
    if (int err = CreateScratch(scratch->second, handle)) return err;
    path = scratch->second.hostPath;
  } else {
    if (int err = Resolve(name, path)) return err;
    // DOS will not replace a read-only, hidden or system file, nor a directory.
    if (Exists(path) && (StoredAttributes(path) & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory)))
      return kAccessDenied;
    if (int err = OpenHost(path, O_RDWR | O_CREAT | O_TRUNC, handle)) return err;
  }
  const uint8_t kept = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem);
  if (kept)
    attributes_[path] = kept;
  else
    attributes_.erase(path);
  return 0;
}

namespace {

// Reads until `count` bytes or the end of the file: from the file's position
// (which moves on), or from `position` when it is not below 0 (the file's
// position left where it was).
int ReadWhole(int fd, int64_t position, void* buffer, uint32_t count, uint32_t& got) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (got < count) {
    const ssize_t n = position < 0 ? ::read(fd, out + got, count - got)
                                   : ::pread(fd, out + got, count - got, static_cast<off_t>(position + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorOf(errno, kReadFault);
    }
    if (n == 0) break;
    got += static_cast<uint32_t>(n);
  }
  return 0;
}

}  // namespace

int DosFiles::DosRead(uint16_t handle, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (IsDevice(handle)) return 0;  // the standard devices give no input here
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  const int err = ReadWhole(file->fd, -1, buffer, count, got);
  file->position += got;  // what was read moved the file on, even before an error
  return err;
}

int DosFiles::DosReadAt(uint16_t handle, int32_t position, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (IsDevice(handle)) return 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  if (position < 0) return kSeekError;
  return ReadWhole(file->fd, position, buffer, count, got);
}

int DosFiles::DosWrite(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  if (IsDevice(handle)) {
    written = count;  // the standard devices swallow output
    return 0;
  }
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (written < count) {
    const ssize_t n = ::write(file->fd, in + written, count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC) return 0;  // a full disk is a short write, not an error
      return DosErrorOf(errno, kWriteFault);
    }
    if (n == 0) break;
    written += static_cast<uint32_t>(n);
    file->position += n;
  }
  return 0;
}

int DosFiles::DosSeek(uint16_t handle, int32_t position) {
  if (IsDevice(handle)) return 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  if (position < 0) return kSeekError;
  if (::lseek(file->fd, position, SEEK_SET) < 0) return kSeekError;
  file->position = position;
  return 0;
}

int DosFiles::DosTell(uint16_t handle, int32_t& position) {
  position = 0;
  if (IsDevice(handle)) return 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  position = static_cast<int32_t>(std::min<int64_t>(file->position, INT32_MAX));
  return 0;
}

int DosFiles::DosFileSize(uint16_t handle, int32_t& size) {
  size = 0;
  if (IsDevice(handle)) return 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) return DosErrorOf(errno, kReadFault);
  size = static_cast<int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
  return 0;
}

int DosFiles::DosClose(uint16_t handle) {
  if (IsDevice(handle)) return 0;
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return kInvalidHandle;
  ::close(file->fd);
  *file = OpenFile{};
  return 0;
}

int DosFiles::DosDelete(const std::string& name) {
  std::string path;
  if (int err = Resolve(name, path)) return err;
  if (!Exists(path)) return kFileNotFound;
  if (StoredAttributes(path) & (kAttrReadOnly | kAttrDirectory)) return kAccessDenied;
  if (::unlink(path.c_str()) != 0) return DosErrorOf(errno, kGeneralFailure);
  attributes_.erase(path);
  const auto scratch = scratch_.find(name);
  if (scratch != scratch_.end()) scratch->second.made = false;
  return 0;
}

int DosFiles::DosGetAttributes(const std::string& name, uint8_t& attributes) {
  attributes = 0;
  std::string path;
  if (int err = Resolve(name, path)) return err;
  if (!Exists(path)) return kFileNotFound;
  attributes = StoredAttributes(path);
  return 0;
}

int DosFiles::DosSetAttributes(const std::string& name, uint8_t attributes) {
  std::string path;
  if (int err = Resolve(name, path)) return err;
  if (!Exists(path)) return kFileNotFound;
  const uint8_t kept = attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem);
  if (kept)
    attributes_[path] = kept;
  else
    attributes_.erase(path);
  return 0;
}

// ---- file variables -------------------------------------------------------

int RecordFile::Reset() {
  if (open) Close();
  // An empty name is the standard input, as the run time has it: it opens.
  if (name.empty()) {
    handle = 0;
    open = true;
    return 0;
  }
  uint16_t h = 0;
  if (int err = Files().DosOpen(name, OpenMode::Read, h)) return err;
  handle = h;
  open = true;
  return 0;
}

int RecordFile::Rewrite() {
  if (open) Close();
  if (name.empty()) {
    handle = 1;  // the standard output
    open = true;
    return 0;
  }
  uint16_t h = 0;
  if (int err = Files().DosCreate(name, kAttrNormal, h)) return err;
  handle = h;
  open = true;
  return 0;
}

int RecordFile::Close() {
  if (!open) return kFileNotOpen;
  open = false;
  const int err = Files().DosClose(handle);
  handle = 0;
  return err;
}

int RecordFile::Seek(int32_t position) {
  if (!open) return kFileNotOpen;
  return Files().DosSeek(handle, position);
}

int RecordFile::BlockRead(void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (!open) return kFileNotOpen;
  return Files().DosRead(handle, buffer, count, got);
}

int RecordFile::BlockReadAt(int32_t position, void* buffer, uint32_t count, uint32_t& got) {
  got = 0;
  if (!open) return kFileNotOpen;
  return Files().DosReadAt(handle, position, buffer, count, got);
}

int RecordFile::BlockWrite(const void* buffer, uint32_t count, uint32_t& written) {
  written = 0;
  if (!open) return kFileNotOpen;
  return Files().DosWrite(handle, buffer, count, written);
}

bool RecordFile::Eof() {
  if (!open) return true;
  int32_t at = 0;
  int32_t size = 0;
  if (Files().DosTell(handle, at) != 0 || FileSize(size) != 0) return true;
  return at >= size;
}

int RecordFile::FileSize(int32_t& size) {
  size = 0;
  if (!open) return kFileNotOpen;
  return Files().DosFileSize(handle, size);
}

int32_t RecordFile::FilePos() {
  int32_t at = 0;
  if (open) Files().DosTell(handle, at);
  return at;
}

int RecordFile::Erase() {
  if (open) return kAccessDenied;  // DOS will not delete a file held open here
  return Files().DosDelete(name);
}

void MustSucceed(int dosError) {
  if (dosError == 0) return;
  Halt(dosError, "input/output error " + std::to_string(dosError) + " (" + ErrorText(dosError) + ")");
}

}  // namespace pc
