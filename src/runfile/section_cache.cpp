// Placeholder until this routine family is built.
#include "runfile/section_cache.h"

void ReadAt(int32_t&, uint8_t*, int16_t) {}
int FindBlock(int32_t) { return 1; }
void PreloadSection(bool& ok) { ok = false; }
void EmptySectionCache() {}
void GiveBackSectionCache() {}
