// Placeholder until this routine family is built.
#include "menus/vertical_menu.h"

void PrepareMenuFrame() {}
void RunMenuFrame() {}
