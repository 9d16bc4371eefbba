// Placeholder until this routine family is built.
#include "screen/boxes.h"

void ShowProblemBox(char) {}
void ShowShortageBox(char) {}
void KeyClick() {}
void RingBell() {}
