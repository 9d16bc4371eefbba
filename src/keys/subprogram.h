// Running a stretch of section file 00 as a subprogram.
#pragma once
#include <string>

struct Context;

void RunSubprogram(Context& cx);
std::string SectionFileName(const Context& cx);
