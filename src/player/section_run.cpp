// Placeholder until this routine family is built.
#include "player/section_run.h"

void RunPresentation() {}
void RunSection(std::string&, bool&) {}
