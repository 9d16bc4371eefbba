// Running a DOS command with the player swapped out.
#pragma once
#include <cstdint>
#include <string>

int16_t RunCommandSwapped(const std::string& command, const std::string& swapName);
