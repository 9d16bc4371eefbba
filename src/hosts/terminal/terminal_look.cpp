#include "hosts/terminal/terminal_look.h"

#include <algorithm>
#include <cstring>

#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace termhost {
namespace {

// The PC's palette as xterm 256-colour numbers (the 6x6x6 cube and the
// grey ramp come within a few percent of the adapter's 00/55/AA/FF levels).
constexpr int kPalette256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// The PC's palette itself, as 0xRRGGBB: the adapter's 00/55/AA/FF levels,
// with brown's green at 55.
constexpr int kPaletteRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// PC colour order (blue before red) to ANSI order (red before blue).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool IsBlankCode(uint8_t ch) { return ch == 0 || ch == ' ' || ch == 0xFF; }

}  // namespace

int ColoursFor(int describedColours, const char* colorterm) {
  if (describedColours >= 8 && colorterm != nullptr &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return kTrueColours;
  return describedColours;
}

int TerminalColour(int pcColour, int terminalColours, bool& needsBold) {
  needsBold = false;
  pcColour &= 15;
  if (terminalColours >= kTrueColours) return kPaletteRgb[pcColour];
  if (terminalColours >= 256) return kPalette256[pcColour];
  if (terminalColours >= 16) return kPcToAnsi[pcColour & 7] + (pcColour & 8);
  if (terminalColours >= 8) {
    needsBold = (pcColour & 8) != 0;
    return kPcToAnsi[pcColour & 7];
  }
  return -1;
}

CellLook ColourLook(uint8_t attr, int terminalColours) {
  CellLook look;
  const int fg = attr & 15;
  const int bg = (attr >> 4) & 7;
  look.blink = (attr & 0x80) != 0;
  // Text in its own background colour cannot be seen: a blank says so on
  // every terminal, whatever its palette makes of the two colours.
  look.blank = fg == bg;
  if (terminalColours < 8) {
    // No colour at all: light on dark or dark on light, intensity as bold.
    look.reverse = bg != 0;
    look.bold = (fg & 8) != 0;
    return look;
  }
  bool bold = false;
  bool unused = false;
  look.fg = TerminalColour(fg, terminalColours, bold);
  look.bg = TerminalColour(bg, terminalColours, unused);
  look.bold = bold;
  look.pcFg = terminalColours >= 16 ? fg : (fg & 7);
  look.pcBg = bg;
  return look;
}

CellLook MonoLook(uint8_t attr) {
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  if ((attr & 0x77) == 0) {
    look.blank = true;
    return look;
  }
  if ((attr & 0x77) == 0x70) {
    look.reverse = true;
    return look;
  }
  look.underline = (attr & 0x07) == 0x01;
  look.bold = (attr & 0x08) != 0;
  return look;
}

CellLook LookFor(uint8_t attr, bool mono, int terminalColours) {
  if (!mono) return ColourLook(attr, terminalColours);
  CellLook look = MonoLook(attr);
  // The monochrome screen is light grey on black, whatever the terminal's
  // own default colours.
  bool unused = false;
  look.fg = TerminalColour(7, terminalColours, unused);
  look.bg = TerminalColour(0, terminalColours, unused);
  return look;
}

int PairCombinations(int terminalColours) {
  if (terminalColours >= 16) return 16 * 8;
  if (terminalColours >= 8) return 8 * 8;
  return 0;
}

int PairNumber(int pcFg, int pcBg, int terminalColours, int colourPairs) {
  const int combos = PairCombinations(terminalColours);
  if (combos == 0) return -1;
  const int width = combos / 8;
  const int index = (pcBg & 7) * width + (pcFg & (width - 1));
  if (combos < colourPairs) return index + 1;
  // Too few pairs to leave pair 0 alone: black on black (index 0) takes the
  // terminal's default pair. Its cells are mostly blanks, whereas light grey
  // on black, the commonest of all, must not depend on the terminal's theme.
  return index < colourPairs ? index : 0;
}

CursorLook CursorLookFor(uint8_t startLine, uint8_t endLine, bool mono) {
  if (startLine & 0x20) return CursorLook::kHidden;
  const int cellLines = mono ? 14 : 8;
  const int start = startLine & 0x1F;
  int end = endLine & 0x1F;
  // The adapter draws nothing when the shape starts below its end or below
  // the character cell.
  if (start > end || start >= cellLines) return CursorLook::kHidden;
  end = std::min(end, cellLines - 1);
  const int covered = end - start + 1;
  return covered * 2 >= cellLines ? CursorLook::kBlock : CursorLook::kUnderline;
}

int CursorStyleNumber(CursorLook look) {
  switch (look) {
    case CursorLook::kBlock: return 1;      // blinking block
    case CursorLook::kUnderline: return 3;  // blinking underline
    case CursorLook::kHidden: break;
  }
  return 0;
}

char LineDrawingLetter(uint8_t ch) {
  switch (ch) {
    case 0xC4:
    case 0xCD: return 'q';
    case 0xB3:
    case 0xBA: return 'x';
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6: return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7: return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3: return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD: return 'j';
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7: return 't';
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6: return 'u';
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0: return 'v';
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2: return 'w';
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7: return 'n';
    case 0xDB: return '0';  // solid block
    case 0xB0:
    case 0xB1:
    case 0xB2: return 'a';  // shades as the checker board
    case 0xF8: return 'f';  // degree
    case 0xF1: return 'g';  // plus/minus
    case 0xF3: return 'y';  // less or equal
    case 0xF2: return 'z';  // greater or equal
    case 0xE3: return '{';  // pi
    case 0x9C: return '}';  // pound
    case 0x07:
    case 0xF9:
    case 0xFA: return '~';  // bullet
    case 0x04: return '`';  // diamond
    case 0x18:
    case 0x1E: return '-';  // up arrow
    case 0x19:
    case 0x1F: return '.';  // down arrow
    case 0x1A:
    case 0x10: return '+';  // right arrow
    case 0x1B:
    case 0x11: return ',';  // left arrow
    default: return 0;
  }
}

char32_t GlyphFor(uint8_t ch, GlyphSet glyphs, int unicodeWidth) {
  if (IsBlankCode(ch)) return U' ';
  if (glyphs == GlyphSet::kUnicode && unicodeWidth == 1) return pc::Cp437ToUnicode(ch);
  return static_cast<unsigned char>(pc::Cp437ToAscii(ch));
}

std::string ColourParam(int number, bool background, int terminalColours) {
  const int base = background ? 40 : 30;
  if (number < 0) return std::to_string(base + 9);  // the terminal's default colour
  if (terminalColours >= kTrueColours)
    return std::to_string(base + 8) + ";2;" + std::to_string(number >> 16) + ";" + std::to_string((number >> 8) & 255) +
           ";" + std::to_string(number & 255);
  if (terminalColours >= 256) return std::to_string(base + 8) + ";5;" + std::to_string(number);
  if (number >= 8) return std::to_string(base + 60 + number - 8);
  return std::to_string(base + number);
}

std::string SgrFor(const CellLook& look, int terminalColours) {
  std::string sgr = "\x1b[0";
  if (look.bold) sgr += ";1";
  if (look.underline) sgr += ";4";
  if (look.blink) sgr += ";5";
  if (look.reverse) sgr += ";7";
  if (look.fg >= 0) sgr += ";" + ColourParam(look.fg, false, terminalColours);
  if (look.bg >= 0) sgr += ";" + ColourParam(look.bg, true, terminalColours);
  sgr += "m";
  return sgr;
}

namespace {

// How many cells of a row show anything: up to its last cell with a
// character, a background that is not black, an underline or reverse.
int UsedWidth(const uint8_t* line, bool mono, int terminalColours, const char32_t* glyphs) {
  int used = 0;
  for (int col = 0; col < pc::kScreenCols; ++col) {
    const uint8_t ch = line[col * 2];
    const uint8_t attr = line[col * 2 + 1];
    const CellLook look = LookFor(attr, mono, terminalColours);
    const bool shown = !look.blank && glyphs[ch] != U' ';
    const bool ground = mono ? (look.reverse || (look.underline && !look.blank))
                             : ((attr & 0x70) != 0 || (terminalColours < 8 && look.reverse));
    if (shown || ground) used = col + 1;
  }
  return used;
}

}  // namespace

int RowsToLeave(const uint8_t* cells, int cursorRow, int cursorCol, bool mono, int terminalColours,
                const char32_t* glyphs) {
  int rows = 0;
  for (int row = 0; row < pc::kScreenRows; ++row)
    if (UsedWidth(cells + row * pc::kScreenCols * pc::kCellBytes, mono, terminalColours, glyphs) > 0) rows = row + 1;
  // The cursor's row counts once something stands left of it; at column 1
  // the prompt comes where the cursor is, as after a program on the PC.
  const int cursorRows = cursorCol > 1 ? cursorRow : cursorRow - 1;
  if (cursorRows > rows) rows = cursorRows > pc::kScreenRows ? pc::kScreenRows : cursorRows;
  return rows;
}

std::string ScreenAsText(const uint8_t* cells, int rows, bool mono, int terminalColours, const char32_t* glyphs) {
  std::string out;
  for (int row = 0; row < rows && row < pc::kScreenRows; ++row) {
    const uint8_t* line = cells + row * pc::kScreenCols * pc::kCellBytes;
    const int used = UsedWidth(line, mono, terminalColours, glyphs);
    std::string current;
    for (int col = 0; col < used; ++col) {
      const uint8_t ch = line[col * 2];
      const CellLook look = LookFor(line[col * 2 + 1], mono, terminalColours);
      const std::string sgr = SgrFor(look, terminalColours);
      if (sgr != current) {
        out += sgr;
        current = sgr;
      }
      pc::AppendUtf8(out, look.blank ? U' ' : glyphs[ch]);
    }
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace termhost
