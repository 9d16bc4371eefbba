// Placeholder until this routine family is built.
#include "frames/signals.h"

void PlayTune() {}
void TypeFrameText() {}
void PlayFrameSignal() {}
