// Running a DOS command with the player swapped out.
#pragma once
#include <cstdint>
#include <string>

#include "swapexec/swap_space.h"

namespace pc {
class Machine;
}

int16_t RunCommandSwapped(pc::Machine& machine, SwapStateRecord& swap, const std::string& command,
                          const std::string& swapName);
