/*
 * Takes section files as a stream of bytes, with patches to sections already begun, into either a
 * caller's vector or files on disk. The disk side writes each file into a run folder under its
 * final name, and Commit closes them all before moving the set in under the folder's lock. The
 * first failure stays in error_ and turns later Begin, Append and Patch calls into nothing, so a
 * caller need only look at what Commit returns. Begin must come before Append, which adds to the
 * section begun last.
 */
#include "loomer/runtime/section_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "loomer/model/names.h"
#include "runfile/format.h"

namespace loomer {
namespace {

// The reason the last call failed, never "Success".
std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

void MemorySink::Begin(int number) {
  sections_.push_back(BuiltSection{});
  sections_.back().number = number;
}

void MemorySink::Append(std::span<const uint8_t> bytes) {
  sections_.back().bytes.insert(sections_.back().bytes.end(), bytes.begin(), bytes.end());
  sections_.back().size += bytes.size();
}

// The patch must lie wholly within bytes already appended; it overwrites and never lengthens the
// section.
void MemorySink::Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), sections_[section].bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

namespace {

// Bytes kept before they are written out.
constexpr size_t kPendingBytes = 1 << 20;

}  // namespace

SectionFiles::SectionFiles(const std::string& dir, const std::string& name, bool durable)
    : name_(name), durable_(durable) {
  namespace fs = std::filesystem;
  if (const std::string problem = PresentationNameProblem(name); !problem.empty()) {
    Failed("cannot name the files \"" + NameSource(name) + "\": " + problem);
    return;
  }
  std::error_code ec;
  base_ = dir.empty() ? fs::path(".") : fs::path(dir);
  // The folders made for this build go again when it fails, so that the
  // output folder is left as it was.
  for (fs::path p = base_; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    // Deepest first, and noted before anything is created: for out/a/b with only out there, made_
    // is out/a/b, out/a. Abandon removes in this order, so each child goes before its parent.
    made_.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (!fs::is_directory(base_, ec)) {
    Failed("cannot make the folder " + base_.string() + (ec ? ": " + ec.message() : ""));
    return;
  }
  if (std::string why = staging_.Make(base_.string(), ".loomer-"); !why.empty()) Failed("cannot write the files: " + why);
}

SectionFiles::~SectionFiles() {
  if (!committed_) Abandon();
}

// An empty message leaves error_ empty, which lets Commit pass on its result without checking it.
void SectionFiles::Failed(const std::string& message) {
  if (error_.empty()) error_ = message;
}

void SectionFiles::WriteFailed(const File& file) {
  Failed("cannot write " + (base_ / file.name).string() + ": " + Reason(errno != 0 ? errno : EIO));
}

// Writes at file.written rather than at the descriptor's own position, so a Patch in between
// cannot shift it. After a failure both written and pending are as they were.
bool SectionFiles::Flush(File& file) {
  errno = 0;
  if (!WriteAllAt(file.fd, file.pending, file.written)) {
    WriteFailed(file);
    return false;
  }
  file.written += file.pending.size();
  file.pending.clear();
  return true;
}

void SectionFiles::Begin(int number) {
  if (!error_.empty()) return;
  File file;
  file.name = runfile::SectionFileNameFor(name_, number);
  const std::string final = (base_ / file.name).string();
  // A name the player would read as another file's is a fault to tell,
  // never a file to write over the first one.
  for (const File& w : files_)
    if (w.name == file.name) return Failed("two section files would both be " + final);
  // A link there is replaced, never followed; a folder or a device stays.
  struct stat there {};
  if (fstatat(staging_.ParentFd(), file.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode))
    return Failed("cannot write " + final + ": it is there and not a file");
  file.number = number;
  errno = 0;
  file.fd = CreateExclusive(staging_.Fd(), file.name);
  if (file.fd < 0) return Failed("cannot write " + final + ": " + Reason(errno));
  files_.push_back(std::move(file));
}

void SectionFiles::Append(std::span<const uint8_t> bytes) {
  if (!error_.empty() || bytes.empty()) return;
  File& file = files_.back();
  file.size += bytes.size();
  file.pending.insert(file.pending.end(), bytes.begin(), bytes.end());
  if (file.pending.size() >= kPendingBytes) Flush(file);
}

void SectionFiles::Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) {
  if (!error_.empty()) return;
  File& file = files_[section];
  // The part already on the disk is written over there, the rest in the
  // bytes still kept.
  size_t onDisk = 0;
  // With 1000 bytes on disk, a 4-byte patch at 998 writes two bytes to the file and puts the other
  // two at pending[0] and pending[1].
  if (offset < file.written) {
    onDisk = std::min(bytes.size(), file.written - offset);
    errno = 0;
    if (!WriteAllAt(file.fd, bytes.first(onDisk), offset)) return WriteFailed(file);
  }
  for (size_t i = onDisk; i < bytes.size(); ++i) file.pending.at(offset + i - file.written) = bytes[i];
}

// The bytes themselves stay empty here. The list is empty after Abandon, so it has to be read
// before that.
std::vector<BuiltSection> SectionFiles::Written() const {
  std::vector<BuiltSection> out;
  for (const File& file : files_) {
    out.push_back(BuiltSection{});
    out.back().number = file.number;
    out.back().size = file.size;
  }
  return out;
}

void SectionFiles::CloseAll() {
  for (File& file : files_) {
    if (file.fd < 0) continue;
    if (error_.empty()) Flush(file);
    const int fd = file.fd;
    // Cleared before the close, since CloseWritten gives up the descriptor even when it fails and
    // Abandon must not close it again.
    file.fd = -1;
    errno = 0;
    if (!CloseWritten(fd, durable_ && error_.empty())) WriteFailed(file);
  }
}

std::string SectionFiles::Commit() {
  CloseAll();
  if (error_.empty()) {
    FolderLock lock;
    std::string why = lock.Take(staging_.ParentFd(), base_.string(), &std::cerr);
    std::vector<std::string> names;
    for (const File& file : files_) names.push_back(file.name);
    bool earlierKept = false;
    if (why.empty())
      why = MoveFilesIn(staging_.Fd(), staging_.Path(), staging_.ParentFd(), base_.string(), names, earlierKept);
    // The run folder now holds the only earlier files, so it is kept, and the folders made for the
    // build are struck off the list Abandon removes.
    if (earlierKept) {
      staging_.Keep();
      made_.clear();
    }
    Failed(why);
  }
  if (!error_.empty()) {
    Abandon();
    return error_;
  }
  // What it holds now is the earlier set's files.
  staging_.Remove();
  committed_ = true;
  return "";
}

void SectionFiles::Abandon() {
  for (File& file : files_)
    if (file.fd >= 0) {
      close(file.fd);
      file.fd = -1;
    }
  // The run folder lies inside base_, so it has to go first or the folders in made_ would not be
  // empty.
  staging_.Remove();
  std::error_code ec;
  for (const std::filesystem::path& p : made_) std::filesystem::remove(p, ec);  // only when empty
  files_.clear();
  made_.clear();
}

}  // namespace loomer
