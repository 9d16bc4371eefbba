// The frame interpreter.
#pragma once
#include <cstdint>

void RunFrameLoop(int32_t startPos);
