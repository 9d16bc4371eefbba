// The terminal's bytes for a change of screen: only the cells that changed,
// with the cheapest cursor moves and the fewest attribute changes, as one
// string the host writes at once (so a step never reaches the terminal in
// pieces). Pure: the terminal's state is tracked here, and tests read the
// bytes back through a terminal emulator.
#pragma once
#include <cstdint>
#include <string>

#include "hosts/terminal/terminal_look.h"
#include "pc/screen_geometry.h"

namespace termhost {

// How the terminal is written to.
struct PaintStyle {
  bool mono = false;
  int colours = 256;
  GlyphSet glyphs = GlyphSet::kUnicode;
  const char32_t* glyphTable = nullptr;  // the code point drawn for each of the 256 codes
  // The line-drawing set (GlyphSet::kLineDrawing): the strings that enter
  // and leave it, and the terminal's character for each of its letters
  // (0 where it has none).
  std::string acsOn;
  std::string acsOff;
  char acsChars[128] = {};
  // A line feed moves straight down (the terminal adds no carriage return).
  bool lineFeedMovesDown = false;
  // Where the 80x25 screen's top-left cell sits on the terminal, from 0.
  int originRow = 0;
  int originCol = 0;
  // The screen's rows drawn, from 0: shownRows of them from firstRow, the
  // first at originRow (a 24-row terminal shows 24 of the 25).
  int firstRow = 0;
  int shownRows = pc::kScreenRows;
};

// The SGR escape that changes the terminal's rendition from `from` to `to`:
// only the colours and attributes that differ, or a reset and all of `to`
// when something must be switched off. `fromKnown` false: from scratch.
std::string SgrChange(bool fromKnown, const CellLook& from, const CellLook& to, int colours);

// The shortest ANSI cursor motion from (fromRow, fromCol) to (row, col) on
// the terminal (all from 0). `fromKnown` false or `pendingWrap` (the last
// column was just written, where terminals hold the cursor until the next
// character) limits the choice to what needs no known column.
std::string CursorMotion(bool fromKnown, bool pendingWrap, int fromRow, int fromCol, int row, int col,
                         bool lineFeedMovesDown);

// Where the terminal's cursor is and what rendition it writes in.
struct Pen {
  bool placed = false;       // row and col are known
  bool pendingWrap = false;  // just wrote the screen's last column
  int row = 0;
  int col = 0;
  bool lookKnown = false;
  CellLook look;
  bool acs = false;  // in the line-drawing set
};

// On a terminal that shows shownRows of the screen's rows, the first one
// shown (from 0): the top, or as far down as puts the cursor's row
// (1-based; 0 for a hidden cursor) on view.
inline int FirstRowShown(int shownRows, int cursorRow) {
  if (shownRows >= pc::kScreenRows || cursorRow <= shownRows) return 0;
  return cursorRow - shownRows;
}

class TerminalPainter {
 public:
  // What the terminal shows is unknown (at the start, after a resize, a
  // child program, a change of style): the next paint clears and draws
  // every cell.
  void Forget() {
    screenKnown_ = false;
    pen_ = Pen{};
  }

  // The bytes that bring the terminal to `cells` (4000 bytes) with the
  // cursor at (cursorRow, cursorCol) of the screen (1-based; 0 leaves it
  // after the last cell); "" when nothing changed and the cursor is where
  // it should be.
  std::string Paint(const PaintStyle& style, const uint8_t* cells, int cursorRow, int cursorCol);

  // The terminal's rendition and character set back to their defaults, for
  // text written by others (the screen left at the end, a child program).
  std::string Reset(const PaintStyle& style);

  bool ScreenKnown() const { return screenKnown_; }

 private:
  void MoveTo(const PaintStyle& style, int row, int col, std::string& out);

  uint8_t shown_[pc::kScreenBytes] = {};
  bool screenKnown_ = false;
  Pen pen_;
};

}  // namespace termhost
