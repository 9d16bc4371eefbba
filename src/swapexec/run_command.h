// Running a DOS command with the player swapped out.
#pragma once
#include <cstdint>
#include <string>

#include "swapexec/swap_space.h"

int16_t RunCommandSwapped(SwapStateRecord& swap, const std::string& command, const std::string& swapName);
