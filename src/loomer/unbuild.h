// Taking a runtime file set apart into source: every frame with every field,
// each screen as it shows when the frames are read in file order, positions
// as labels. Building the result plays the same.
#pragma once
#include <string>
#include <vector>

#include "loomer/runtime_set.h"

namespace loomer {

// The source text for the set. Warnings tell what could not be carried
// over (a section whose walk stopped early, fields that still differ).
std::string UnbuildSource(const RuntimeSet& set, std::vector<std::string>& warnings);

// The label unbuild gives the frame at a position of a section.
std::string FrameLabel(int section, int32_t position);

}  // namespace loomer
