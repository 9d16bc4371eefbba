// A readable table of every frame of a runtime file set.
#pragma once
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "loomer/runtime/runtime_set.h"
#include "pc/screen_geometry.h"

namespace loomer {

// One row per frame (position, type, effect, waits, links, hot key, text),
// with menus, choices and tunes on lines of their own; withScreens adds each
// decoded screen as 25 lines of text.
// labels, when the source is known, puts each frame's label beside its
// position.
// The labels of a built source by place (section number, position), kept
// close together: a million of them take some 30 MB.
class FrameLabels {
 public:
  void Add(std::string_view label, int section, int32_t position);
  // The label of the frame at the place, "" for none. Sorted when first asked.
  std::string_view Find(int section, int32_t position) const;
  bool Empty() const { return entries_.empty(); }
  size_t WidestLabel() const { return widest_; }  // in characters

 private:
  struct Entry {
    int32_t section, position;
    uint32_t at, size;
  };
  mutable std::vector<Entry> entries_;
  mutable bool sorted_ = true;
  std::string text_;
  size_t widest_ = 0;
};
void ListRuntimeSet(const RuntimeSet& set, bool withScreens, std::ostream& out, const FrameLabels* labels = nullptr);
// The same, reading the files frame by frame; false with a message when a
// file cannot be read.
struct SetFiles;
bool ListSet(const SetFiles& set, bool withScreens, std::ostream& out, std::string& error,
             const FrameLabels* labels = nullptr);

// The screen as 25 lines of UTF-8 glyphs.
std::string ScreenText(const std::array<uint8_t, pc::kScreenBytes>& screen);

}  // namespace loomer
