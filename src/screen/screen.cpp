// Placeholder until this routine family is built.
#include "screen/screen.h"

void SetAttr(uint8_t) {}
uint8_t CurrentAttr() { return 0; }
uint8_t BitMask(uint8_t bit) { return bit < 8 ? static_cast<uint8_t>(1u << bit) : 0; }
bool BitSet(uint8_t bit, uint8_t flags) { return (flags & BitMask(bit)) != 0; }
uint16_t CellOffset(uint8_t col, uint8_t row) { return static_cast<uint16_t>(((row - 1) * 80 + col - 1) * 2); }
uint8_t* VideoMem() { return nullptr; }
void PutText(uint8_t, uint8_t, const std::string&) {}
void PutChars(uint8_t, uint8_t, const std::string&) {}
void PutAttrs(uint8_t, uint8_t, int16_t, uint8_t) {}
void ClearBlock(uint8_t, int16_t, int16_t, int16_t) {}
void DrawFrame(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void DrawBox(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void DrawPanel(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void GetCursorShape(uint8_t&, uint8_t&) {}
void SetCursorShape(uint8_t, uint8_t) {}
