// Painting changes of the 80x25 screen onto the terminal with as few bytes
// as it takes: cells in reading order, the shortest cursor motion between
// them (or the cells in between written again when that is shorter), and
// only the parts of the rendition that change.
#include "hosts/terminal/terminal_paint.h"

#include <cstring>

#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace termhost {
namespace {

// Unchanged cells written again instead of a motion: only a few ever pay.
constexpr int kMaxGapFill = 8;

std::string Csi(int n, char final) { return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final; }

// The parts of a look the terminal's rendition holds.
bool SameRendition(const CellLook& a, const CellLook& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.blink == b.blink && a.underline == b.underline &&
         a.reverse == b.reverse;
}

// What one cell puts on the terminal.
struct Drawn {
  CellLook look;
  char32_t glyph = U' ';
  char acsChar = 0;  // the line-drawing character, when drawn from that set
};

Drawn DrawnCell(const PaintStyle& style, uint8_t ch, uint8_t attr) {
  Drawn d;
  d.look = LookFor(attr, style.mono, style.colours);
  if (d.look.blank) return d;
  if (style.glyphs == GlyphSet::kLineDrawing) {
    const char letter = LineDrawingLetter(ch);
    if (letter != 0 && style.acsChars[static_cast<unsigned char>(letter)] != 0) {
      d.acsChar = style.acsChars[static_cast<unsigned char>(letter)];
      return d;
    }
  }
  d.glyph = style.glyphTable != nullptr ? style.glyphTable[ch] : static_cast<char32_t>(pc::Cp437ToAscii(ch));
  return d;
}

// A blank shows only its background (and an underline or reverse video
// through it): any rendition with those serves.
bool ServesBlank(const CellLook& shown, const CellLook& wanted) {
  return !shown.reverse && !wanted.reverse && shown.underline == wanted.underline && shown.bg == wanted.bg;
}

}  // namespace

std::string SgrChange(bool fromKnown, const CellLook& from, const CellLook& to, int colours) {
  const bool switchesOff = (from.bold && !to.bold) || (from.blink && !to.blink) || (from.underline && !to.underline) ||
                           (from.reverse && !to.reverse) || (from.fg >= 0 && to.fg < 0) || (from.bg >= 0 && to.bg < 0);
  if (!fromKnown || switchesOff) return SgrFor(to, colours);
  std::string params;
  auto add = [&params](const std::string& p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  if (to.bold && !from.bold) add("1");
  if (to.underline && !from.underline) add("4");
  if (to.blink && !from.blink) add("5");
  if (to.reverse && !from.reverse) add("7");
  if (to.fg != from.fg) add(ColourParam(to.fg, false, colours));
  if (to.bg != from.bg) add(ColourParam(to.bg, true, colours));
  if (params.empty()) return "";
  return "\x1b[" + params + "m";
}

std::string CursorMotion(bool fromKnown, bool pendingWrap, int fromRow, int fromCol, int row, int col,
                         bool lineFeedMovesDown) {
  std::string best = "\x1b[" + std::to_string(row + 1) + (col > 0 ? ";" + std::to_string(col + 1) : "") + "H";
  if (row == 0 && col == 0) best = "\x1b[H";
  if (!fromKnown) return best;
  auto consider = [&best](const std::string& way) {
    if (way.size() < best.size()) best = way;
  };
  auto vertical = [&](int from) {
    if (row == from) return std::string();
    if (row < from) return Csi(from - row, 'A');
    const int down = row - from;
    const std::string csi = Csi(down, 'B');
    if (lineFeedMovesDown && down <= static_cast<int>(csi.size())) return std::string(static_cast<size_t>(down), '\n');
    return csi;
  };
  auto horizontal = [&](int from) {
    if (col == from) return std::string();
    if (col > from) return Csi(col - from, 'C');
    const int back = from - col;
    const std::string csi = Csi(back, 'D');
    return back <= static_cast<int>(csi.size()) ? std::string(static_cast<size_t>(back), '\b') : csi;
  };
  // After the last column the terminal holds the cursor there until the
  // next character: only a carriage return (or an absolute move) is sure.
  if (!pendingWrap) consider(vertical(fromRow) + horizontal(fromCol));
  consider("\r" + vertical(fromRow) + horizontal(0));
  return best;
}

namespace {

// Writes cell i of `cells` where the pen stands.
void AppendCell(const PaintStyle& style, const uint8_t* cells, int i, Pen& pen, std::string& out) {
  const Drawn d = DrawnCell(style, cells[i * 2], cells[i * 2 + 1]);
  const bool blank = d.acsChar == 0 && d.glyph == U' ';
  if (!pen.lookKnown || (!SameRendition(pen.look, d.look) && !(blank && ServesBlank(pen.look, d.look)))) {
    out += SgrChange(pen.lookKnown, pen.look, d.look, style.colours);
    pen.look = d.look;
    pen.lookKnown = true;
  }
  if (d.acsChar != 0) {
    if (!pen.acs) out += style.acsOn;
    pen.acs = true;
    out += d.acsChar;
  } else {
    if (pen.acs) out += style.acsOff;
    pen.acs = false;
    pc::AppendUtf8(out, d.glyph);
  }
  ++pen.col;
  // The screen's last column may be the terminal's: the cursor then waits
  // there for the next character, and only a carriage return is sure.
  pen.pendingWrap = i % pc::kScreenCols == pc::kScreenCols - 1;
}

}  // namespace

std::string TerminalPainter::Paint(const PaintStyle& style, const uint8_t* cells, int cursorRow, int cursorCol) {
  std::string out;
  const bool whole = !screenKnown_;
  if (whole) {
    // Cleared in the default rendition, from the top-left corner.
    out += Reset(style);
    out += "\x1b[H\x1b[2J";
    pen_.placed = true;
    pen_.row = pen_.col = 0;
    pen_.pendingWrap = false;
  }
  for (int i = 0; i < pc::kScreenCells; ++i) {
    const int row = i / pc::kScreenCols;
    if (row < style.firstRow || row >= style.firstRow + style.shownRows) continue;
    if (!whole && shown_[i * 2] == cells[i * 2] && shown_[i * 2 + 1] == cells[i * 2 + 1]) continue;
    MoveTo(style, style.originRow + row - style.firstRow, style.originCol + i % pc::kScreenCols, out);
    AppendCell(style, cells, i, pen_, out);
  }
  std::memcpy(shown_, cells, sizeof shown_);
  screenKnown_ = true;
  if (cursorRow > style.firstRow && cursorRow <= style.firstRow + style.shownRows && cursorCol >= 1)
    MoveTo(style, style.originRow + cursorRow - 1 - style.firstRow, style.originCol + cursorCol - 1, out);
  return out;
}

void TerminalPainter::MoveTo(const PaintStyle& style, int row, int col, std::string& out) {
  if (pen_.placed && !pen_.pendingWrap && pen_.row == row && pen_.col == col) return;
  const std::string motion =
      CursorMotion(pen_.placed, pen_.pendingWrap, pen_.row, pen_.col, row, col, style.lineFeedMovesDown);
  // On the same row a little ahead, writing the cells in between again (as
  // they are shown) may take fewer bytes than the motion.
  const int gap = col - pen_.col;
  const int screenCol = pen_.col - style.originCol;
  if (pen_.placed && !pen_.pendingWrap && pen_.row == row && gap > 0 && gap <= kMaxGapFill && screenCol >= 0 &&
      screenCol + gap <= pc::kScreenCols) {
    Pen trial = pen_;
    std::string fill;
    const int first = (row - style.originRow + style.firstRow) * pc::kScreenCols + screenCol;
    for (int k = 0; k < gap; ++k) AppendCell(style, shown_, first + k, trial, fill);
    if (fill.size() < motion.size()) {
      out += fill;
      pen_ = trial;
      return;
    }
  }
  out += motion;
  pen_.placed = true;
  pen_.row = row;
  pen_.col = col;
  pen_.pendingWrap = false;
}

std::string TerminalPainter::Reset(const PaintStyle& style) {
  std::string out = "\x1b[0m";
  if (pen_.acs || !pen_.lookKnown) out += style.acsOff;
  pen_.look = CellLook{};
  pen_.lookKnown = true;
  pen_.acs = false;
  return out;
}

}  // namespace termhost
