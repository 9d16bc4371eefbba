// Video memory, the BIOS video mode byte and the cursor. The cursor's
// position and shape live in the BIOS data area of the image, where the
// console and the BIOS services both find them.
#include "pc/video.h"

#include "pc/machine.h"
#include "pc/memory.h"

namespace pc {
namespace {

// The adapter's memory lies outside conventional memory.
uint8_t gVideo[kScreenBytes];

constexpr Addr kBiosColumnsAddr = 0x44A;
constexpr Addr kBiosCursorPosAddr = 0x450;    // column, row of page 0 (0-based)
constexpr Addr kBiosCursorShapeAddr = 0x460;  // end line, then start line

}  // namespace

uint8_t* VideoMemory() { return gVideo; }

uint8_t BiosVideoMode() { return *At(kBiosVideoModeAddr); }

void SetCursorPos(int col, int row) {
  // The BIOS keeps the cursor on the screen.
  if (col < 1) col = 1;
  if (col > 80) col = 80;
  if (row < 1) row = 1;
  if (row > 25) row = 25;
  *At(kBiosCursorPosAddr) = static_cast<uint8_t>(col - 1);
  *At(kBiosCursorPosAddr + 1) = static_cast<uint8_t>(row - 1);
}

int CursorCol() { return *At(kBiosCursorPosAddr) + 1; }
int CursorRow() { return *At(kBiosCursorPosAddr + 1) + 1; }

void SetCursorLines(uint8_t startLine, uint8_t endLine) {
  *At(kBiosCursorShapeAddr) = endLine;
  *At(kBiosCursorShapeAddr + 1) = startLine;
}

void GetCursorLines(uint8_t& startLine, uint8_t& endLine) {
  endLine = *At(kBiosCursorShapeAddr);
  startLine = *At(kBiosCursorShapeAddr + 1);
}

CursorState Cursor() {
  CursorState c;
  c.col = CursorCol();
  c.row = CursorRow();
  GetCursorLines(c.startLine, c.endLine);
  return c;
}

void PresentScreen() { AttachedHost().Present(gVideo, Cursor(), BiosVideoMode()); }

void InitVideo(bool mono) {
  // The PC starts with a blank screen in light grey on black.
  for (int i = 0; i < kScreenBytes; i += 2) {
    gVideo[i] = ' ';
    gVideo[i + 1] = 0x07;
  }
  *At(kBiosVideoModeAddr) = mono ? 7 : 3;
  *At(kBiosColumnsAddr) = 80;
  SetCursorPos(1, 1);
  if (mono)
    SetCursorLines(11, 12);
  else
    SetCursorLines(6, 7);
}

}  // namespace pc
