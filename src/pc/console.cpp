// The text console on video memory: output at the cursor in the current
// attribute with wrap and scroll, and line input with echo.
#include "pc/console.h"

#include <cstring>

#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace pc {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr uint8_t kStartAttr = 0x07;  // the blank screen the PC starts with

uint8_t gTextAttr = kStartAttr;
uint8_t gNormalAttr = kStartAttr;

void PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  uint8_t* cell = VideoMemory() + ((row - 1) * kCols + (col - 1)) * 2;
  cell[0] = ch;
  cell[1] = attr;
}

// Moves every row up by one and blanks the bottom row in the current
// attribute.
void ScrollUp() {
  uint8_t* video = VideoMemory();
  std::memmove(video, video + kCols * 2, (kRows - 1) * kCols * 2);
  for (int col = 1; col <= kCols; ++col) PutCell(col, kRows, ' ', gTextAttr);
}

void LineFeed(int& row) {
  if (row < kRows) {
    ++row;
  } else {
    ScrollUp();
  }
}

}  // namespace

uint8_t TextAttr() { return gTextAttr; }
void SetTextAttr(uint8_t attr) { gTextAttr = attr; }
void TextColor(uint8_t fg) { gTextAttr = static_cast<uint8_t>((gTextAttr & 0x70) | (fg & 0x8F)); }
void TextBackground(uint8_t bg) { gTextAttr = static_cast<uint8_t>((gTextAttr & 0x8F) | ((bg & 0x07) << 4)); }
void NormVideo() { gTextAttr = gNormalAttr; }
uint8_t NormalAttr() { return gNormalAttr; }

void ClrScr() {
  for (int row = 1; row <= kRows; ++row)
    for (int col = 1; col <= kCols; ++col) PutCell(col, row, ' ', gTextAttr);
  SetCursorPos(1, 1);
}

// Coordinates off the screen leave the cursor where it is.
void GotoXY(int col, int row) {
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  SetCursorPos(col, row);
}

int WhereX() { return CursorCol(); }
int WhereY() { return CursorRow(); }

void WriteChar(uint8_t ch) {
  int col = CursorCol();
  int row = CursorRow();
  switch (ch) {
    case 7: Beep(); return;
    case 8:
      if (col > 1) --col;
      break;
    case 10: LineFeed(row); break;
    case 13: col = 1; break;
    default:
      PutCell(col, row, ch, gTextAttr);
      if (++col > kCols) {
        col = 1;
        LineFeed(row);
      }
      break;
  }
  SetCursorPos(col, row);
}

void Write(const std::string& text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void WriteLn(const std::string& text) {
  Write(text);
  WriteChar(13);
  WriteChar(10);
}

std::string ReadLn(int maxLen) {
  if (maxLen < 0) maxLen = 0;
  if (maxLen > 255) maxLen = 255;
  PresentScreen();
  Note begin;
  begin.ev = "line_input";
  begin.numbers.push_back({"max", maxLen});
  Observe(begin);
  std::string line;
  Host& host = AttachedHost();
  for (;;) {
    const KeyStroke key = host.TakeKey(true);
    if (key.ch == 0) continue;  // extended keys have no place in a line
    if (key.ch == 13) break;
    if (key.ch == 8) {
      if (line.empty()) continue;
      line.pop_back();
      // Step back (over a wrapped line end too), blank the cell, stay there.
      int col = CursorCol();
      int row = CursorRow();
      if (col > 1) {
        --col;
      } else if (row > 1) {
        col = kCols;
        --row;
      }
      PutCell(col, row, ' ', gTextAttr);
      SetCursorPos(col, row);
    } else if (key.ch >= 32 && static_cast<int>(line.size()) < maxLen) {
      line.push_back(static_cast<char>(key.ch));
      WriteChar(key.ch);
    }
    PresentScreen();
  }
  RestartDeadlines();
  WriteChar(13);
  WriteChar(10);
  return line;
}

void InitConsole() {
  // The attribute found at the cursor when the player starts.
  gNormalAttr = VideoMemory()[((CursorRow() - 1) * kCols + (CursorCol() - 1)) * 2 + 1];
  gTextAttr = gNormalAttr;
}

}  // namespace pc
