// The text console on video memory: output at the cursor in the current
// attribute with wrap and scroll, and line input with echo.
#include "pc/console.h"

#include <cstring>

#include "pc/screen_geometry.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "pc/video.h"

namespace pc {
Console::Console(Host& host, Video& video, Speaker& speaker, Timer& timer)
    : host_(host), video_(video), speaker_(speaker), timer_(timer) {
  // The attribute found at the cursor when the player starts.
  normalAttr_ = video_.VideoMemory()[CellOffset(video_.CursorCol(), video_.CursorRow()) + 1];
  textAttr_ = normalAttr_;
}

void Console::PutCell(int col, int row, uint8_t ch, uint8_t attr) {
  uint8_t* cell = video_.VideoMemory() + CellOffset(col, row);
  cell[0] = ch;
  cell[1] = attr;
}

// Moves every row up by one and blanks the bottom row in the current
// attribute.
void Console::ScrollUp() {
  uint8_t* video = video_.VideoMemory();
  std::memmove(video, video + kScreenCols * 2, (kScreenRows - 1) * kScreenCols * 2);
  for (int col = 1; col <= kScreenCols; ++col) PutCell(col, kScreenRows, ' ', textAttr_);
}

void Console::LineFeed(int& row) {
  if (row < kScreenRows) {
    ++row;
  } else {
    ScrollUp();
  }
}

void Console::TextColor(uint8_t fg) { textAttr_ = static_cast<uint8_t>((textAttr_ & 0x70) | (fg & 0x8F)); }
void Console::TextBackground(uint8_t bg) { textAttr_ = static_cast<uint8_t>((textAttr_ & 0x8F) | ((bg & 0x07) << 4)); }

void Console::ClrScr() {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) PutCell(col, row, ' ', textAttr_);
  video_.SetCursorPos(1, 1);
}

// Coordinates off the screen leave the cursor where it is.
void Console::GotoXY(int col, int row) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  video_.SetCursorPos(col, row);
}

int Console::WhereX() const { return video_.CursorCol(); }
int Console::WhereY() const { return video_.CursorRow(); }

void Console::WriteChar(uint8_t ch) {
  int col = video_.CursorCol();
  int row = video_.CursorRow();
  switch (ch) {
    case 7: speaker_.Beep(); return;
    case 8:
      if (col > 1) --col;
      break;
    case 10: LineFeed(row); break;
    case 13: col = 1; break;
    default:
      PutCell(col, row, ch, textAttr_);
      if (++col > kScreenCols) {
        col = 1;
        LineFeed(row);
      }
      break;
  }
  video_.SetCursorPos(col, row);
}

void Console::Write(const std::string& text) {
  for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void Console::WriteLn(const std::string& text) {
  Write(text);
  WriteChar(13);
  WriteChar(10);
}

std::string Console::ReadLn(int maxLen) {
  if (maxLen < 0) maxLen = 0;
  if (maxLen > 255) maxLen = 255;
  video_.PresentScreen();
  Note begin;
  begin.ev = "line_input";
  begin.numbers.push_back({"max", maxLen});
  host_.Observe(begin);
  std::string line;
  for (;;) {
    const KeyStroke key = host_.TakeKey(true);
    if (key.ch == 0) continue;  // extended keys have no place in a line
    if (key.ch == 13) break;
    if (key.ch == 8) {
      if (line.empty()) continue;
      line.pop_back();
      // Step back (over a wrapped line end too), blank the cell, stay there.
      int col = video_.CursorCol();
      int row = video_.CursorRow();
      if (col > 1) {
        --col;
      } else if (row > 1) {
        col = kScreenCols;
        --row;
      }
      PutCell(col, row, ' ', textAttr_);
      video_.SetCursorPos(col, row);
    } else if (key.ch >= 32 && static_cast<int>(line.size()) < maxLen) {
      line.push_back(static_cast<char>(key.ch));
      WriteChar(key.ch);
    }
    video_.PresentScreen();
  }
  timer_.RestartDeadlines();
  WriteChar(13);
  WriteChar(10);
  return line;
}

}  // namespace pc
