// Running a stretch of section file 00 as a subprogram.
#pragma once
#include <string>

#include "state/outcome.h"

struct Context;

// Plays the subprogram at target (a position in section file 00) and puts
// the caller back as it was; a stop of everything or a jump inside it comes
// back (ForCaller).
Outcome RunSubprogram(Context& cx, int32_t target);
std::string SectionFileName(const Context& cx);
