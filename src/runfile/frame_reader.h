// Reading one frame of the running section file and decoding its screen.
#pragma once
#include <cstdint>

void ReadFrame(int32_t position);
