// Taking a runtime file set apart into source: every frame with every field,
// each screen as it shows when the frames are read in file order, positions
// as labels. Building the result plays the same.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "loomer/runtime/runtime_set.h"
#include "pc/screen_geometry.h"

namespace loomer {

// The source text for the set. Warnings tell what could not be carried
// over (a section whose walk stopped early, fields that still differ).
std::string UnbuildSource(const RuntimeSet& set, std::vector<std::string>& warnings);

// A screen as source keys: attr (the most used colour), legend, screen and
// colours blocks, and cells for characters no glyph stands for.
void WriteScreenSource(const std::array<uint8_t, pc::kScreenBytes>& screen, std::ostream& out);

// The same for a set's files, read frame by frame and written to out as
// they are taken apart; false with a message when a file cannot be read.
struct SetFiles;
bool UnbuildSet(const SetFiles& set, std::ostream& out, std::vector<std::string>& warnings, std::string& error);

// The label unbuild gives the frame at a position of a section.
std::string FrameLabel(int section, int32_t position);

}  // namespace loomer
