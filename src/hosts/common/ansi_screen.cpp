/*
 * Compares a new screen with what the terminal last received and returns the escape bytes for the
 * difference. RenderUpdate walks the cells, gets colours through SgrFor and AnsiColour, and copies
 * what it sends into the caller's ShownScreen. The returned bytes must therefore all reach the
 * terminal, in order, or the two drift apart until valid is cleared. Attributes are read as colour
 * ones here, so monochrome ones go through MonoAsColour beforehand.
 */
#include "hosts/common/ansi_screen.h"

#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace ansiscreen {
namespace {

// PC colour order (blue before red) to ANSI order (red before blue).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int col, int row) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

int AnsiColour(int pcColour) {
  const int c = pcColour & 15;
  // The table reorders the low three bits and bit 3 (bright) is carried over: PC 9 gives 4 + 8 =
  // 12.
  return kAnsiOfPc[c & 7] + (c & 8);
}

std::string SgrFor(uint8_t attr) {
  const int fg = AnsiColour(attr & 15);
  const int bg = AnsiColour((attr >> 4) & 7);
  // The leading 0 clears a blink left by the attribute before. Attribute 1Eh gives 0;93;44.
  std::string sgr = "\x1b[0;";
  sgr += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
  sgr += ";" + std::to_string(40 + bg);
  if (attr & 0x80) sgr += ";5";
  return sgr + "m";
}

uint8_t MonoAsColour(uint8_t attr) {
  const uint8_t blink = attr & 0x80;
  // Blink and intensity are masked out, so 78h and F0h also count as reverse video.
  const uint8_t look = attr & 0x77;
  if (look == 0x00) return 0x00;  // 00h, 08h, 80h, 88h: nothing shows
  if (look == 0x70) return static_cast<uint8_t>(0x70 | blink);
  return static_cast<uint8_t>(((attr & 0x08) ? 0x0F : 0x07) | blink);
}

bool CursorShown(const pc::CursorState& cursor) {
  return (cursor.startLine & 0x20) == 0 && cursor.startLine <= cursor.endLine;
}

std::string RenderUpdate(ShownScreen& shown, const uint8_t* cells, const pc::CursorState& cursor) {
  std::string out;
  const bool whole = !shown.valid;
  if (whole) out += "\x1b[0m\x1b[H\x1b[2J";
  // No real attribute equals -1, so the first cell sent in each call brings its own SGR.
  int attrSent = -1;
  bool placed = false;  // the terminal's cursor stands just after the last cell sent
  int nextCol = 0;
  int nextRow = 0;
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    for (int col = 1; col <= pc::kScreenCols; ++col) {
      const int at = pc::CellOffset(col, row);
      const uint8_t ch = cells[at];
      const uint8_t attr = cells[at + 1];
      if (!whole && shown.cells[at] == ch && shown.cells[at + 1] == attr) continue;
      if (!placed || nextCol != col || nextRow != row) out += MoveTo(col, row);
      if (attr != attrSent) {
        out += SgrFor(attr);
        attrSent = attr;
      }
      pc::AppendUtf8(out, pc::Cp437ToUnicode(ch));
      // After the last column the terminal waits to wrap: the next cell is
      // always placed explicitly.
      placed = col < pc::kScreenCols;
      nextCol = col + 1;
      nextRow = row;
      shown.cells[at] = ch;
      shown.cells[at + 1] = attr;
    }
  }
  const bool wroteCells = attrSent >= 0;
  const int col = Clamp(cursor.col, 1, pc::kScreenCols);
  const int row = Clamp(cursor.row, 1, pc::kScreenRows);
  const bool visible = CursorShown(cursor);
  if (whole || visible != shown.cursorShown) out += visible ? "\x1b[?25h" : "\x1b[?25l";
  // Writing cells drags the terminal's cursor along, so it is put back even when its own position
  // is unchanged.
  if (whole || wroteCells || col != shown.cursorCol || row != shown.cursorRow) out += MoveTo(col, row);
  shown.valid = true;
  shown.cursorCol = col;
  shown.cursorRow = row;
  shown.cursorShown = visible;
  return out;
}

}  // namespace ansiscreen
