// Placeholder until this routine family is built.
#include "player/startup.h"

int PlayerMain() { return 0; }
