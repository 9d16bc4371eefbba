// The nearest of some names to a misspelt one, for "did you mean" in the
// programs' own messages (options, commands, key names).
#pragma once
#include <string>
#include <vector>

namespace hostcommon {

// The candidate that is a near miss of word (one letter wrong in 3, two in
// 7, three in longer words; a swap of neighbours counts as one; case
// ignored), the nearest first; "" when none is.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace hostcommon
