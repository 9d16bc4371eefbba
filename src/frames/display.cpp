// Placeholder until this routine family is built.
#include "frames/display.h"

void ShowFrameScreen() {}
