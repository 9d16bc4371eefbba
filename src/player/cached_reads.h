// The run's reads through its section cache (runfile/section_cache.h): the
// running section file and section number of the context's section run, and
// the player's own answer to a shortage of heap.
#pragma once
#include <cstdint>

struct Context;
struct RunState;

void ReadAt(Context& cx, int32_t& position, uint8_t* destination, int16_t count);
// ReadAt without the copy where the bytes lie in one block: a pointer into
// the block (valid until the next read), else the bytes copied to scratch.
// The cache sees exactly what ReadAt of the same bytes does.
const uint8_t* ViewAt(Context& cx, int32_t& position, uint8_t* scratch, int16_t count);
int FindBlock(Context& cx, int32_t position);  // entry number 1..40
void PreloadSection(Context& cx, bool& ok);
void EmptySectionCache(RunState& s);     // SectionCount := 0, all entries cleared
void GiveBackSectionCache(Context& cx);  // buffers back to the heap
