// A readable table of every frame of a runtime file set.
#pragma once
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "loomer/runtime/runtime_set.h"
#include "pc/screen_geometry.h"

namespace loomer {

// One row per frame (position, type, effect, waits, links, hot key, text),
// with menus, choices and tunes on lines of their own; withScreens adds each
// decoded screen as 25 lines of text.
// labels, when the source is known, puts each frame's label beside its
// position.
using FrameLabels = std::map<std::pair<int, int32_t>, std::string>;  // (section, position) -> label
void ListRuntimeSet(const RuntimeSet& set, bool withScreens, std::ostream& out, const FrameLabels* labels = nullptr);
// The same, reading the files frame by frame; false with a message when a
// file cannot be read.
struct SetFiles;
bool ListSet(const SetFiles& set, bool withScreens, std::ostream& out, std::string& error,
             const FrameLabels* labels = nullptr);

// The screen as 25 lines of UTF-8 glyphs.
std::string ScreenText(const std::array<uint8_t, pc::kScreenBytes>& screen);

}  // namespace loomer
