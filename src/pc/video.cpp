// Video memory, the BIOS video mode byte and the cursor. The cursor's
// position and shape live in the BIOS data area of the image, where the
// console and the BIOS services both find them.
#include "pc/video.h"

#include "pc/memory.h"

namespace pc {
namespace {

constexpr Addr kBiosColumnsAddr = 0x44A;
constexpr Addr kBiosCursorPosAddr = 0x450;    // column, row of page 0 (0-based)
constexpr Addr kBiosCursorShapeAddr = 0x460;  // end line, then start line

}  // namespace

Video::Video(Memory& memory, Host& host, bool mono) : memory_(memory), host_(host) { InitVideo(mono); }

uint8_t Video::BiosVideoMode() const { return memory_.Image()[kBiosVideoModeAddr]; }

void Video::SetCursorPos(int col, int row) {
  // The BIOS keeps the cursor on the screen.
  if (col < 1) col = 1;
  if (col > kScreenCols) col = kScreenCols;
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  *memory_.At(kBiosCursorPosAddr) = static_cast<uint8_t>(col - 1);
  *memory_.At(kBiosCursorPosAddr + 1) = static_cast<uint8_t>(row - 1);
}

int Video::CursorCol() const { return memory_.Image()[kBiosCursorPosAddr] + 1; }
int Video::CursorRow() const { return memory_.Image()[kBiosCursorPosAddr + 1] + 1; }

void Video::SetCursorLines(uint8_t startLine, uint8_t endLine) {
  *memory_.At(kBiosCursorShapeAddr) = endLine;
  *memory_.At(kBiosCursorShapeAddr + 1) = startLine;
}

void Video::GetCursorLines(uint8_t& startLine, uint8_t& endLine) const {
  endLine = memory_.Image()[kBiosCursorShapeAddr];
  startLine = memory_.Image()[kBiosCursorShapeAddr + 1];
}

CursorState Video::Cursor() const {
  CursorState c;
  c.col = CursorCol();
  c.row = CursorRow();
  GetCursorLines(c.startLine, c.endLine);
  return c;
}

void Video::PresentScreen() { host_.Present(cells_, Cursor(), BiosVideoMode()); }

void Video::InitVideo(bool mono) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells_[i] = ' ';
    cells_[i + 1] = 0x07;
  }
  *memory_.At(kBiosVideoModeAddr) = mono ? 7 : 3;
  *memory_.At(kBiosColumnsAddr) = kScreenCols;
  SetCursorPos(1, 1);
  if (mono)
    SetCursorLines(11, 12);
  else
    SetCursorLines(6, 7);
}

}  // namespace pc
