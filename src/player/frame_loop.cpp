// Placeholder until this routine family is built.
#include "player/frame_loop.h"

void RunFrameLoop(int32_t) {}
