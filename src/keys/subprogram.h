// Running a stretch of section file 00 as a subprogram.
#pragma once
#include <string>

void RunSubprogram();
std::string SectionFileName();
