// Placeholder until this routine family is built.
#include "menus/choices.h"

void CarryOutChoice() {}
void TakeChoice() {}
