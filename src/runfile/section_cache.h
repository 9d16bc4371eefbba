// The cache of 16,384-byte blocks of section files.
#pragma once
#include <cstdint>

void ReadAt(int32_t& position, uint8_t* destination, int16_t count);
// ReadAt without the copy where the bytes lie in one block: a pointer into
// the block (valid until the next read), else the bytes copied to scratch.
// The cache sees exactly what ReadAt of the same bytes does.
const uint8_t* ViewAt(int32_t& position, uint8_t* scratch, int16_t count);
int FindBlock(int32_t position);  // entry number 1..40
void PreloadSection(bool& ok);
void EmptySectionCache();     // SectionCount := 0, all entries cleared
void GiveBackSectionCache();  // buffers back to the heap
