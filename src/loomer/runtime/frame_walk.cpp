/*
 * Finds a set's section files by probing numbers 0 to 99, then reads a file through a 64 KB window
 * and decodes it frame by frame. Open must succeed before Next yields anything. Next moves next_
 * on by the size the decoder reports, so a frame's start depends on the frames before it. The
 * screen array belongs to the caller and carries over from one Next to the following one.
 * IndexSection runs a whole walk and keeps positions and hot-key links in walk order, which the
 * binary searches of SectionIndex rely on.
 */
#include "loomer/runtime/frame_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "pc/dos_files.h"
#include "pc/host_files.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"

namespace loomer {
namespace {

constexpr size_t kWindowBytes = 1 << 16;

bool IsHotKeyKind(uint8_t kind) { return kind == 'N' || kind == 'R'; }

}  // namespace

// The pointer leads into sections, so it is lost when that vector changes or the SetFiles goes
// away.
const SectionRef* SetFiles::Section(int number) const {
  for (const SectionRef& s : sections)
    if (s.number == number) return &s;
  return nullptr;
}

std::string SetFiles::FileNameFor(int32_t n) const { return runfile::SectionFileNameFor(base, n); }

namespace {

// Opens a section file that is there; -1 with the reason in words when it
// cannot be read (a FIFO, a directory, a loop of links: never a wait).
int OpenSection(const std::string& path, std::string& error) {
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(path, O_RDONLY, reason, err);
  if (fd < 0) error = path + ": " + reason;
  return fd;
}

}  // namespace

bool FindRuntimeSet(const std::string& name, SetFiles& set, std::string& error) {
  set = SetFiles{};
  if (error = SetNameProblem(name); !error.empty()) return false;
  const size_t dot = runfile::NameDotPlace(name);
  // A name given as SHOW.!03 is cut to SHOW, so the loop below looks for the whole set and not for
  // that one file.
  set.base = dot == std::string::npos ? name : name.substr(0, dot);
  for (int n = 0; n <= 99; ++n) {
    const std::string path = runfile::SectionFileNameFor(set.base, n);
    // Only a name that is not there at all is a number the set skips; one
    // that is there and cannot be read is told with its reason.
    // The player's names: "\\" or "/", any case where the exact name is not
    // there.
    const std::string found = pc::HostPathOfName(path);
    const std::string hostPath = found.empty() ? path : found;
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
    const int fd = OpenSection(hostPath, error);
    if (fd < 0) return false;
    // The size comes from the open descriptor and not from the stat above, so it belongs to the
    // file that was really opened.
    struct stat opened {};
    const bool sized = ::fstat(fd, &opened) == 0;
    ::close(fd);
    if (!sized) {
      error = path + ": cannot be read";
      return false;
    }
    set.sections.push_back({n, path, static_cast<int64_t>(opened.st_size), hostPath == path ? "" : hostPath});
  }
  if (set.sections.empty()) {
    error = NoSectionFileFound(set.base);
    return false;
  }
  return true;
}

SetFiles FilesOf(const RuntimeSet& set) {
  SetFiles files;
  files.base = set.base;
  for (const SectionFile& s : set.sections) {
    const std::string found = pc::HostPathOfName(s.path);
    // The size is that of the bytes in memory, and a later walk ends there even if the file has
    // grown since. An empty found leaves hostPath empty, so OpenPath falls back on path.
    files.sections.push_back({s.number, s.path, static_cast<int64_t>(s.bytes.size()), found == s.path ? "" : found});
  }
  return files;
}

FrameWalk::~FrameWalk() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FrameWalk::Open(const SectionRef& section, std::string& error) {
  const int fd = OpenSection(section.OpenPath(), error);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "rb");
  // Once fdopen succeeds the stream owns fd and the destructor's fclose closes it; when it fails,
  // fd is still ours to close.
  if (file_ == nullptr) {
    ::close(fd);
    error = section.path + ": cannot be read";
    return false;
  }
  size_ = section.sizeBytes;
  window_.resize(kWindowBytes);
  return true;
}

// Bytes outside the file read as 0, as the decoder over memory has them.
void FrameWalk::Read(int64_t position, uint8_t* destination, int count) {
  // Each pass writes one zero or copies what the window holds, refilling it first where needed.
  // With bytes 0..65535 in the window, a request for 10 bytes at 65530 copies 6, refills at 65536
  // and copies the other 4.
  while (count > 0) {
    if (position < 0 || position >= size_) {
      *destination++ = 0;
      ++position;
      --count;
      continue;
    }
    if (position < windowStart_ || position >= windowStart_ + windowBytes_) {
      windowStart_ = position;
      windowBytes_ = 0;
      if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0)
        windowBytes_ = static_cast<int64_t>(std::fread(window_.data(), 1, window_.size(), file_));
      if (windowBytes_ == 0) {  // the file shrank under us: the rest reads as 0
        size_ = position;
        continue;
      }
    }
    const int64_t take = std::min<int64_t>(count, windowStart_ + windowBytes_ - position);
    std::memcpy(destination, window_.data() + (position - windowStart_), static_cast<size_t>(take));
    destination += take;
    position += take;
    count -= static_cast<int>(take);
  }
}

bool FrameWalk::Next(DecodedFrame& f, std::array<uint8_t, pc::kScreenBytes>& screen) {
  if (file_ == nullptr || stopped_ || next_ >= size_) return false;
  if (next_ > INT32_MAX) {
    // Positions are 32-bit: no link of the file can lead here.
    stopReason = "the file goes on past the 2 GB that positions reach";
    stopPosition = INT32_MAX;
    stopped_ = true;
    return false;
  }
  f = DecodedFrame{};
  f.position = static_cast<int32_t>(next_);
  int64_t at = next_;
  std::vector<uint8_t> bytes;
  // The decoder gets a pointer straight into the window when the whole request lies there, and a
  // copy in scratch otherwise. The window pointer holds only until the next refill overwrites
  // those bytes.
  const runfile::ByteSource source = runfile::ByteSource::Viewing([&](uint8_t* scratch, int count) {
    const uint8_t* taken = scratch;
    if (at >= windowStart_ && at + count <= std::min(windowStart_ + windowBytes_, size_))
      taken = window_.data() + (at - windowStart_);
    else
      Read(at, scratch, count);
    // Worked out after Read, which may have lowered size_. With 4 bytes left in the file, a
    // request for 10 gives the decoder 6 zeros at the end but adds just 4 to bytes.
    const int64_t real = std::max<int64_t>(0, std::min<int64_t>(count, size_ - at));
    bytes.insert(bytes.end(), taken, taken + real);
    at += count;
    return taken;
  });
  f.result = runfile::DecodeFrame(source, f.parts, screen.data());
  f.screen = screen;
  if (static_cast<int64_t>(f.result.partsBytes) < static_cast<int64_t>(bytes.size()))
    f.screenBytes.assign(bytes.begin() + f.result.partsBytes, bytes.end());
  // Both ends are clamped because a frame cut off by the end of the file may have fewer bytes than
  // its record and text ask for.
  f.storedText.assign(bytes.begin() + std::min<size_t>(bytes.size(), runfile::kFrameRecordSize),
                      bytes.begin() + std::min<size_t>(bytes.size(), runfile::kFrameRecordSize + f.parts.textBytes));
  const int64_t end = next_ + f.result.frameBytes;
  if (f.result.damaged) {
    stopReason = "damaged screen data";
  } else if (end > size_) {
    stopReason = "the frame runs past the end of the file";
  }
  // The frame that stops the walk is still handed out with true; it is the following call that
  // returns false.
  if (!stopReason.empty()) {
    stopPosition = f.position;
    stopped_ = true;
  }
  next_ = end;
  return true;
}

bool SectionIndex::Has(int32_t position) const {
  return std::binary_search(positions.begin(), positions.end(), position);
}

int32_t SectionIndex::NextHotKeyPos(int32_t position) const {
  // INT32_MIN is the lowest possible link, so the search lands on the first pair of this position,
  // even one with a negative link.
  auto it = std::lower_bound(hotKeyLinks.begin(), hotKeyLinks.end(), std::make_pair(position, INT32_MIN));
  return it != hotKeyLinks.end() && it->first == position ? it->second : 0;
}

bool IndexSection(const SectionRef& section, SectionIndex& index, std::string& error) {
  index = SectionIndex{};
  FrameWalk walk;
  if (!walk.Open(section, error)) return false;
  std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
  DecodedFrame f;
  while (walk.Next(f, screen)) {
    const runfile::FrameRecordView r = f.Record();
    if (index.positions.empty()) index.firstHotKeyKind = r.hotKeyKind();
    index.positions.push_back(f.position);
    // Links of 0 can be left out because NextHotKeyPos gives 0 for a position it does not find.
    if (const int32_t link = r.nextHotKeyPos(); link != 0) index.hotKeyLinks.push_back({f.position, link});
    if (IsHotKeyKind(r.hotKeyKind())) index.hotKeyFrames.push_back(f.position);
  }
  // A walk cut short still counts as success: the index then holds the frames up to and including
  // the one that stopped it.
  index.stopReason = walk.stopReason;
  index.stopPosition = walk.stopPosition;
  return true;
}

}  // namespace loomer
