// Reading a runtime file set frame by frame, in file order, without holding
// its files: the section files are found first, then each is read through a
// small window, one decoded frame at a time. A first walk gathers the little
// that checks of other frames ask for (where frames start, the hot-key
// chain), so that list, check, export and unbuild need memory of the size
// of one frame, whatever the size of the files.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "loomer/runtime/runtime_set.h"
#include "pc/screen_geometry.h"

namespace loomer {

struct SectionRef {
  int number = 0;
  std::string path;  // the name as the player makes it
  int64_t sizeBytes = 0;
  std::string hostPath;  // the file it names here ("" for path itself)
  const std::string& OpenPath() const { return hostPath.empty() ? path : hostPath; }
};

// The section files of a set, in number order, not yet read.
struct SetFiles {
  std::string base;  // the name the section names are made from
  std::vector<SectionRef> sections;
  const SectionRef* Section(int number) const;
  std::string FileNameFor(int32_t n) const;
};

// NAME, NAME.!nn or a path with one of them: every section file NAME.!00 ..
// NAME.!99 that is there. False with a message when none is.
bool FindRuntimeSet(const std::string& name, SetFiles& set, std::string& error);
// The files of a set already read into memory, to be read again as a walk.
SetFiles FilesOf(const RuntimeSet& set);

// One section file, frame after frame from position 0, each starting where
// the one before it ended.
class FrameWalk {
 public:
  FrameWalk() = default;
  FrameWalk(const FrameWalk&) = delete;
  FrameWalk& operator=(const FrameWalk&) = delete;
  ~FrameWalk();

  bool Open(const SectionRef& section, std::string& error);
  // Decodes the next frame onto `screen` (left as the frame leaves it) into
  // f. False when the walk is over: at the end of the file, or after a
  // frame with damaged screen data or one that runs past the end (then
  // stopReason says which, at stopPosition).
  bool Next(DecodedFrame& f, std::array<uint8_t, pc::kScreenBytes>& screen);

  std::string stopReason;
  int32_t stopPosition = -1;
  // The next frame read is the file's last one.
  bool AtLastFrame() const { return stopped_ || next_ >= size_; }

 private:
  void Read(int64_t position, uint8_t* destination, int count);
  std::FILE* file_ = nullptr;
  int64_t size_ = 0;
  int64_t next_ = 0;  // where the next frame starts
  bool stopped_ = false;
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
  int64_t windowBytes_ = 0;
};

// What a section file's frames hold that the checks of other frames ask
// for, gathered by one walk.
struct SectionIndex {
  std::vector<int32_t> positions;  // where frames start, in order
  // (position, nextHotKeyPos) of every frame with a link in the chain.
  std::vector<std::pair<int32_t, int32_t>> hotKeyLinks;
  std::vector<int32_t> hotKeyFrames;  // positions of hot-key frames
  uint8_t firstHotKeyKind = 0;
  std::string stopReason;
  int32_t stopPosition = -1;

  bool Has(int32_t position) const;
  // The nextHotKeyPos of the frame at position (0 when it has none).
  int32_t NextHotKeyPos(int32_t position) const;
};

// Walks one file for its index. False with a message when it cannot be read.
bool IndexSection(const SectionRef& section, SectionIndex& index, std::string& error);

}  // namespace loomer
