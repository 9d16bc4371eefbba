// What every subcommand takes: its arguments after the subcommand's name,
// and the little readers its options share.
#pragma once
#include <string>
#include <vector>

namespace loomer {

using Args = std::vector<std::string>;

// A whole number of one to three digits, as the commands' options take them.
bool ParseSmallNumber(const std::string& text, int& value);

}  // namespace loomer
