/*
 * Turns text-screen memory, a character byte and then an attribute byte per cell, into pixels. The
 * cell painter asks PaintFor how an attribute looks in the current blink phase and fills the
 * cell's 8 by 16 pixels; the cursor painter then overwrites some lines of one cell. Both write
 * straight into the caller's buffer and keep no state between calls.
 */
#include "hosts/window/screen_paint.h"
#include "pc/screen_geometry.h"

namespace winhost {
namespace {

bool CursorOnScreen(const pc::CursorState& cursor) { return pc::OnScreen(cursor.col, cursor.row); }

// Cell `index` (row * 80 + column) with its glyph and colours.
void PaintCellAt(const uint8_t* cells, int index, bool mono, BlinkPhase phase, const PcFont& font, uint32_t* pixels) {
  const CellPaint paint = PaintFor(cells[index * 2 + 1], mono, phase.textVisible);
  const uint32_t fg = PaletteArgb(paint.fg);
  const uint32_t bg = PaletteArgb(paint.bg);
  const uint8_t ch = cells[index * 2];
  // The division gives the row and the remainder the column, both from 0: index 81 is row 1,
  // column 1, so its first pixel is 1 * 16 * 640 + 8 = 10248.
  uint32_t* topLeft =
      pixels + (index / pc::kScreenCols) * kCellLines * kScreenWidthPx + (index % pc::kScreenCols) * kGlyphWidth;
  for (int line = 0; line < kCellLines; ++line) {
    uint8_t bits = paint.glyph ? font.rows[ch][line] : 0;
    // This replaces the font's bits, so the line is solid across the cell even where the glyph has
    // pixels of its own.
    if (paint.underline && line == kUnderlineRow) bits = 0xFF;
    uint32_t* out = topLeft + line * kScreenWidthPx;
    for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

// The cursor over its cell, in the foreground colour of the cell.
void PaintCursor(const uint8_t* cells, const pc::CursorState& cursor, bool mono, BlinkPhase phase, uint32_t* pixels) {
  const CursorRows rows = CursorRowsFor(cursor.startLine, cursor.endLine, mono);
  if (!rows.shown || !phase.cursorVisible || !CursorOnScreen(cursor)) return;
  const int index = pc::CellIndex(cursor.col, cursor.row);
  // Blinking text does not take the cursor with it: its colour is the
  // attribute's foreground either way.
  const uint32_t colour = PaletteArgb(PaintFor(cells[index * 2 + 1], mono, true).fg);
  uint32_t* topLeft = pixels + (cursor.row - 1) * kCellLines * kScreenWidthPx + (cursor.col - 1) * kGlyphWidth;
  for (int line = rows.top; line <= rows.bottom; ++line)
    for (int x = 0; x < kGlyphWidth; ++x) topLeft[line * kScreenWidthPx + x] = colour;
}

}  // namespace

void PaintScreen(const uint8_t* cells, const pc::CursorState& cursor, bool mono, BlinkPhase phase, const PcFont& font,
                 uint32_t* pixels) {
  // Cells go first: each one fills its whole box, background included, and would wipe out a cursor
  // drawn earlier.
  for (int index = 0; index < pc::kScreenCells; ++index) PaintCellAt(cells, index, mono, phase, font, pixels);
  PaintCursor(cells, cursor, mono, phase, pixels);
}

void PaintCellAndCursor(const uint8_t* cells, const pc::CursorState& cursor, bool mono, BlinkPhase phase,
                        const PcFont& font, uint32_t* pixels, int index) {
  if (index < 0 || index >= pc::kScreenCells) return;
  PaintCellAt(cells, index, mono, phase, font, pixels);
  // Repainting the cell has erased any cursor there, so it is drawn again; in its hidden phase
  // PaintCursor leaves the bare cell.
  if (CursorOnScreen(cursor) && pc::CellIndex(cursor.col, cursor.row) == index)
    PaintCursor(cells, cursor, mono, phase, pixels);
}

bool AnythingBlinks(const uint8_t* cells, const pc::CursorState& cursor, bool mono) {
  // Asks whether the cursor can blink, not whether it is lit now, so the answer does not change
  // with the phase.
  if (CursorRowsFor(cursor.startLine, cursor.endLine, mono).shown && CursorOnScreen(cursor)) return true;
  for (int i = 0; i < pc::kScreenCells; ++i)
    if (cells[i * 2 + 1] & 0x80) return true;
  return false;
}

}  // namespace winhost
