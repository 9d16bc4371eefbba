// The frame interpreter.
#pragma once
#include <cstdint>

#include "state/outcome.h"

struct Context;

// Plays frames from startPos on in the section run of outer, in a frame
// loop of its own, until a frame's outcome ends the loop, and hands back how
// the loop ended (kGoOn when play ran past the section's frames).
Outcome RunFrameLoop(Context& outer, int32_t startPos);
