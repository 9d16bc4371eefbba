// Placeholder until this routine family is built.
#include "runfile/frame_reader.h"

void ReadFrame(int32_t) {}
