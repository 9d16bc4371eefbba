// Placeholder until this routine family is built.
#include "frames/waits.h"

void WaitTimed() {}
void WaitAnyKey() {}
void WaitSpecificKey() {}
