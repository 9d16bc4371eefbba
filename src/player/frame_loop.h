// The frame interpreter.
#pragma once
#include <cstdint>

struct Context;

// Plays frames from startPos on in the section run of outer, in a frame
// loop of its own, until a stop ends the loop.
void RunFrameLoop(Context& outer, int32_t startPos);
