// Placeholder until this routine family is built.
#include "menus/horizontal_menu.h"

void RunHorizontalMenuFrame() {}
void HighlightBarItem(int16_t) {}
void UnhighlightBarItem(int16_t) {}
