// Drawing straight into video memory. Every routine writes whole bytes at
// CellOffset; nothing goes through the console's character output, so screens
// and effects are drawn at memory speed.
//
// Writes that would fall outside the 4,000-byte screen are dropped cell by
// cell: positions are taken linearly, as the adapter lays them out (text past
// column 80 goes on in the next row), and any cell before the first byte or
// after the last byte of video memory is simply not written.
#include "screen/screen.h"

#include "pc/machine.h"
#include "pc/screen_geometry.h"

namespace {

// Linear cell number of (col, row), possibly outside 0..1999.
void StoreCell(pc::Machine& machine, int cell, uint8_t ch, uint8_t attr) {
  if (cell < 0 || cell >= pc::kScreenCells) return;
  uint8_t* v = machine.video.VideoMemory();
  v[cell * 2] = ch;
  v[cell * 2 + 1] = attr;
}

void StoreChar(pc::Machine& machine, int cell, uint8_t ch) {
  if (cell < 0 || cell >= pc::kScreenCells) return;
  machine.video.VideoMemory()[cell * 2] = ch;
}

void StoreAttr(pc::Machine& machine, int cell, uint8_t attr) {
  if (cell < 0 || cell >= pc::kScreenCells) return;
  machine.video.VideoMemory()[cell * 2 + 1] = attr;
}

// A one-character PutText at a position that may lie off the screen.
void PutCharAt(pc::Machine& machine, int col, int row, uint8_t ch) {
  StoreCell(machine, pc::CellIndex(col, row), ch, machine.console.TextAttr());
}

struct FrameChars {
  uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
};

FrameChars FrameCharsOf(int16_t style) {
  switch (style) {
    case 1: return {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
    case 2: return {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC};
    case 3: return {0xDB, 0xDF, 0xDB, 0xDB, 0xDB, 0xDC, 0xDB};
    default: {
      // Any other style draws the whole border with its own character code.
      uint8_t c = static_cast<uint8_t>(style & 0xFF);
      return {c, c, c, c, c, c, c};
    }
  }
}

}  // namespace

void SetAttr(pc::Machine& machine, uint8_t attr) { machine.console.SetTextAttr(attr); }

uint8_t CurrentAttr(pc::Machine& machine) { return machine.console.TextAttr(); }

uint8_t BitMask(uint8_t bit) { return bit < 8 ? static_cast<uint8_t>(1u << bit) : uint8_t{0}; }

bool BitSet(uint8_t bit, uint8_t flags) { return (flags & BitMask(bit)) != 0; }

uint8_t* VideoMem(pc::Machine& machine) { return machine.video.VideoMemory(); }

void PutText(pc::Machine& machine, uint8_t col, uint8_t row, const std::string& s) {
  const int count = s.size() < 80 ? static_cast<int>(s.size()) : 80;
  const int first = pc::CellIndex(col, row);
  const uint8_t attr = machine.console.TextAttr();
  for (int i = 0; i < count; ++i) StoreCell(machine, first + i, static_cast<uint8_t>(s[i]), attr);
}

void PutChars(pc::Machine& machine, uint8_t col, uint8_t row, const std::string& s) {
  const int count = s.size() < 80 ? static_cast<int>(s.size()) : 80;
  const int first = pc::CellIndex(col, row);
  for (int i = 0; i < count; ++i) StoreChar(machine, first + i, static_cast<uint8_t>(s[i]));
}

void PutAttrs(pc::Machine& machine, uint8_t col, uint8_t row, int16_t count, uint8_t attr) {
  const int first = pc::CellIndex(col, row);
  // Cells past the screen's end are dropped, so no need to walk them.
  const int last = first + count - 1 < pc::kScreenCells ? first + count - 1 : pc::kScreenCells - 1;
  for (int cell = first < 0 ? 0 : first; cell <= last; ++cell) StoreAttr(machine, cell, attr);
}

void ClearBlock(pc::Machine& machine, uint8_t col, int16_t top, int16_t bottom, int16_t width) {
  if (bottom < top || width < 1) return;
  const uint8_t attr = machine.console.TextAttr();
  // Rows far above or below the screen cannot reach it even with the widest
  // block, so the row loop stays short whatever the arguments.
  const int firstRow = top < -420 ? -420 : top;
  const int lastRow = bottom > 26 ? 26 : bottom;
  for (int row = firstRow; row <= lastRow; ++row) {
    const int first = pc::CellIndex(col, row);
    int from = first < 0 ? 0 : first;
    int to = first + width - 1;
    if (to >= pc::kScreenCells) to = pc::kScreenCells - 1;
    for (int cell = from; cell <= to; ++cell) StoreCell(machine, cell, 0x20, attr);
  }
}

void DrawFrame(pc::Machine& machine, int16_t style, int16_t col, int16_t row, int16_t width, int16_t height) {
  const FrameChars f = FrameCharsOf(style);
  const int right = col + width;
  const int bottom = row + height;
  PutCharAt(machine, col, row, f.topLeft);
  for (int i = 1; i <= width - 1; ++i) PutCharAt(machine, col + i, row, f.top);
  PutCharAt(machine, right, row, f.topRight);
  for (int r = row + 1; r <= bottom - 1; ++r) {
    PutCharAt(machine, col, r, f.side);
    PutCharAt(machine, right, r, f.side);
  }
  PutCharAt(machine, col, bottom, f.bottomLeft);
  for (int i = 1; i <= width - 1; ++i) PutCharAt(machine, col + i, bottom, f.bottom);
  PutCharAt(machine, right, bottom, f.bottomRight);
}

void DrawBox(pc::Machine& machine, int16_t style, int16_t col, int16_t row, int16_t width, int16_t height) {
  ClearBlock(machine, static_cast<uint8_t>(col), row, static_cast<int16_t>(row + height),
             static_cast<int16_t>(width + 1));
  DrawFrame(machine, style, col, row, width, height);
}

void DrawPanel(pc::Machine& machine, uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr, uint8_t borderColour,
               bool mono) {
  int16_t style;
  if (!mono) {
    SetAttr(machine, static_cast<uint8_t>((attr / 16) * 16 + borderColour));
    style = 3;
  } else {
    machine.console.NormVideo();
    style = 2;
  }
  DrawFrame(machine, style, x1, y1, static_cast<int16_t>(x2 - x1), static_cast<int16_t>(y2 - y1));
  if (!mono) SetAttr(machine, attr);
  ClearBlock(machine, static_cast<uint8_t>(x1 + 1), static_cast<int16_t>(y1 + 1), static_cast<int16_t>(y2 - 1),
             static_cast<int16_t>(x2 - x1 - 1));
}

void GetCursorShape(pc::Machine& machine, uint8_t& startLine, uint8_t& endLine) {
  machine.video.GetCursorLines(startLine, endLine);
}

void SetCursorShape(pc::Machine& machine, uint8_t startLine, uint8_t endLine) {
  machine.video.SetCursorLines(startLine, endLine);
}
