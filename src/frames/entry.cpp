// Placeholder until this routine family is built.
#include "frames/entry.h"

void RunEntryFrame() {}
void ShowEditText(uint8_t, uint8_t, const std::string&) {}
bool MatchesSpecialKey(uint8_t, uint8_t, uint8_t) { return false; }
