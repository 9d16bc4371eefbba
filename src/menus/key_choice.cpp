// Placeholder until this routine family is built.
#include "menus/key_choice.h"

void RunKeyChoiceFrame() {}
