// Placeholder until this routine family is built.
#include "keys/subprogram.h"

void RunSubprogram() {}
std::string SectionFileName() { return ""; }
