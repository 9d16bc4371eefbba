/*
 * Loads a numbered set of section files into memory and decodes their frames in file order.
 * LoadRuntimeSet checks the name, cuts off its extension and tries the numbers 0 to 99;
 * WalkSection then decodes each file it has read. One screen buffer runs through all the walks, so
 * a section's first frame draws on what the section before it left. An unreadable file fails the
 * whole load, while damaged frame data only ends that section's walk, with the reason and position
 * kept in the SectionFile.
 */
#include "loomer/runtime/runtime_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "pc/dos_files.h"
#include "pc/host_files.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"

namespace loomer {

// Only positions where the walk began a frame are found; one inside a frame gives null. The
// pointer leads into `frames` and lasts only while that vector is unchanged.
const DecodedFrame* SectionFile::FrameAt(int32_t position) const {
  auto it = framesAt.find(position);
  return it == framesAt.end() ? nullptr : &frames[it->second];
}

const SectionFile* RuntimeSet::Section(int number) const {
  for (const SectionFile& s : sections)
    if (s.number == number) return &s;
  return nullptr;
}

std::string RuntimeSet::FileNameFor(int32_t n) const { return runfile::SectionFileNameFor(base, n); }

std::array<uint8_t, pc::kScreenBytes> BlankScreen() {
  std::array<uint8_t, pc::kScreenBytes> s{};
  for (int i = 0; i < pc::kScreenCells; ++i) {
    s[i * 2] = ' ';
    s[i * 2 + 1] = 0x07;
  }
  return s;
}

void WalkSection(SectionFile& section, std::array<uint8_t, pc::kScreenBytes>& screen) {
  const int32_t size = static_cast<int32_t>(section.bytes.size());
  int32_t pos = 0;
  while (pos < size) {
    DecodedFrame f;
    f.position = pos;
    int32_t readPos = pos;
    runfile::ByteSource src = runfile::MemorySource(section.bytes.data(), section.bytes.size(), readPos);
    // The decoder draws on the running screen, so the copy taken next is the screen after this
    // frame.
    f.result = runfile::DecodeFrame(src, f.parts, screen.data());
    f.screen = screen;
    const int32_t end = pos + f.result.frameBytes;
    // With partsBytes 100 and frameBytes 160, these are the bytes pos+100 to pos+159. The bound on
    // size matters because a frame running past the file is only refused further down.
    for (int32_t i = pos + f.result.partsBytes; i < end && i < size; ++i) f.screenBytes.push_back(section.bytes[i]);
    for (int32_t i = pos + runfile::kFrameRecordSize;
         i < pos + runfile::kFrameRecordSize + f.parts.textBytes && i < size; ++i)
      f.storedText.push_back(section.bytes[i]);
    // Entered before the checks below, so the frame that stops the walk can be looked up too.
    section.framesAt[pos] = static_cast<int>(section.frames.size());
    section.frames.push_back(std::move(f));
    if (section.frames.back().result.damaged) {
      section.stopReason = "damaged screen data";
      section.stopPosition = pos;
      return;
    }
    // A frame that ends exactly at the file's end is whole: with size 500, end 500 finishes the
    // walk and end 501 stops it.
    if (end > size) {
      section.stopReason = "the frame runs past the end of the file";
      section.stopPosition = pos;
      return;
    }
    pos = end;
  }
}

namespace {

// Reads a section file that is there; false with the reason in words when
// it cannot be read (a FIFO, a directory, a loop of links: never a wait).
bool ReadSectionFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(path, O_RDONLY, reason, err);
  if (fd < 0) {
    error = path + ": " + reason;
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Put into words before close, which may change errno.
      error = path + ": " + pc::OpenFailureWords(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return true;
}

}  // namespace

std::string SetNameProblem(const std::string& name) {
  const size_t dot = runfile::NameDotPlace(name);
  if (dot == std::string::npos) return "";
  const std::string extension = name.substr(dot);
  // "DEMO.!07" passes with the four characters ".!07"; "DEMO.!7" has only three and is refused.
  const bool section = extension.size() == 4 && extension[1] == '!' && std::isdigit(static_cast<unsigned char>(extension[2])) &&
                       std::isdigit(static_cast<unsigned char>(extension[3]));
  if (section || extension == ".") return "";
  return name + ": " + extension + " is no section file's extension (a runtime file is named NAME, or NAME.!NN for " +
         "one of its files: " + name.substr(0, dot) + ")";
}

bool LoadRuntimeSet(const std::string& name, RuntimeSet& set, std::string& error) {
  set = RuntimeSet{};
  if (error = SetNameProblem(name); !error.empty()) return false;
  std::string base = name;
  const size_t dot = runfile::NameDotPlace(name);
  // A number in the name is dropped: "DEMO.!07" loads the whole DEMO set, from 0 on.
  if (dot != std::string::npos) base = name.substr(0, dot);
  set.base = base;
  std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
  for (int n = 0; n <= 99; ++n) {
    const std::string path = runfile::SectionFileNameFor(base, n);
    // Only a name that is not there at all is a number the set skips; one
    // that is there and cannot be read is told with its reason.
    // The player's names: "\\" or "/", any case where the exact name is not
    // there.
    const std::string found = pc::HostPathOfName(path);
    const std::string hostPath = found.empty() ? path : found;
    struct stat st {};
    // Other stat failures, such as a folder without search permission, go on to ReadSectionFile,
    // which reports the reason.
    if (::stat(hostPath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
    SectionFile s;
    s.number = n;
    // The name as built from the base, not the host's spelling of it that is opened.
    s.path = path;
    // On this failure the set still holds the sections read before it.
    if (!ReadSectionFile(hostPath, s.bytes, error)) return false;
    WalkSection(s, screen);
    set.sections.push_back(std::move(s));
  }
  if (set.sections.empty()) {
    error = NoSectionFileFound(base);
    return false;
  }
  return true;
}

std::string NoSectionFileFound(const std::string& base) {
  std::string message = "no section file " + runfile::SectionFileNameFor(base, 0) + " (nor any other of the set) found";
  struct stat st {};
  const std::string source = base + ".toml";
  if (::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    message += "; " + source + " is a source: give that name to list, check or export it, or build the set with " +
               "loomer build " + source;
  return message;
}

}  // namespace loomer
