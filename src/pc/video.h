// Video memory, the BIOS video mode byte and the hardware cursor.
#pragma once
#include <cstdint>
#include "pc/host.h"

namespace pc {

constexpr int kScreenBytes = 4000;
constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;

// The 4,000 bytes of the text screen (character, attribute per cell).
uint8_t* VideoMemory();

// The byte at 0040h:0049h: 7 = monochrome, 3 = colour text.
uint8_t BiosVideoMode();

// The cursor: position (1-based, the console and BIOS share it) and shape.
// A start line with bit 5 set (0x20) is the adapter's "hidden" value.
void SetCursorPos(int col, int row);
int CursorCol();
int CursorRow();
void SetCursorLines(uint8_t startLine, uint8_t endLine);
void GetCursorLines(uint8_t& startLine, uint8_t& endLine);
CursorState Cursor();

// Hands the screen and cursor to the host (done before every wait).
void PresentScreen();

void InitVideo(bool mono);

}  // namespace pc
