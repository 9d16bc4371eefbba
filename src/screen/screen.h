// Drawing straight into video memory: text, attributes, blocks, frames and
// panels, flag bits and the cursor's shape.
#pragma once
#include <cstdint>
#include <string>
#include "pc/screen_geometry.h"

namespace pc {
class Machine;
}

void SetAttr(pc::Machine& machine, uint8_t attr);
uint8_t CurrentAttr(pc::Machine& machine);
uint8_t BitMask(uint8_t bit);
bool BitSet(uint8_t bit, uint8_t flags);
using pc::CellOffset;  // the screen's cell addressing (pc/screen_geometry.h)
// The screen the viewer sees: 4,000 bytes at VideoSegment.
uint8_t* VideoMem(pc::Machine& machine);

void PutText(pc::Machine& machine, uint8_t col, uint8_t row, const std::string& s);
void PutChars(pc::Machine& machine, uint8_t col, uint8_t row, const std::string& s);
void PutAttrs(pc::Machine& machine, uint8_t col, uint8_t row, int16_t count, uint8_t attr);
void ClearBlock(pc::Machine& machine, uint8_t col, int16_t top, int16_t bottom, int16_t width);
void DrawFrame(pc::Machine& machine, int16_t style, int16_t col, int16_t row, int16_t width, int16_t height);
void DrawBox(pc::Machine& machine, int16_t style, int16_t col, int16_t row, int16_t width, int16_t height);
// A monochrome display draws it in the normal attribute with a double line.
void DrawPanel(pc::Machine& machine, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t borderColour,
               bool mono);
void GetCursorShape(pc::Machine& machine, uint8_t& startLine, uint8_t& endLine);
void SetCursorShape(pc::Machine& machine, uint8_t startLine, uint8_t endLine);
