// How a PC text cell looks on a terminal: colours, attributes, glyphs and
// the cursor's shape. Pure decisions, so tables of cases test them without
// a terminal.
#pragma once
#include <cstdint>
#include <string>

namespace termhost {

// The terminal's colour numbers for one cell, with the attributes that
// stand in for what the palette cannot show.
struct CellLook {
  int fg = -1;  // terminal colour number, -1 when the terminal has no colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool blank = false;  // invisible: draw a blank whatever the character
  // The PC colours the cell's colour pair is made of (the foreground
  // reduced to 0..7 where bold brightens it).
  int pcFg = 7;
  int pcBg = 0;
  bool operator==(const CellLook&) const = default;
};

// The colour count of a terminal that takes any colour by its red, green
// and blue (COLORTERM=truecolor or 24bit).
inline constexpr int kTrueColours = 1 << 24;
// The colours a terminal is written in: its description's count, or true
// colour when COLORTERM says so (and it has colours at all).
int ColoursFor(int describedColours, const char* colorterm);

// The terminal colour for PC colour pcColour (0..15) on a terminal with
// `terminalColours` colours. In true colour the PC's own colours
// (0xRRGGBB); with 256 colours the nearest of its palette (brown, not dark
// yellow); with 16 the ANSI order; with 8 the dark colour, and `needsBold`
// tells that bold must brighten it.
int TerminalColour(int pcColour, int terminalColours, bool& needsBold);

// A colour-text attribute: low nibble foreground, bits 4..6 background,
// bit 7 blink; a foreground equal to the background is a blank.
CellLook ColourLook(uint8_t attr, int terminalColours);
// A monochrome-adapter attribute (video mode 7): 00h/08h/80h/88h invisible,
// 70h-style reverse, foreground 1 underline, bit 3 intense, bit 7 blink.
CellLook MonoLook(uint8_t attr);
CellLook LookFor(uint8_t attr, bool mono, int terminalColours);

// The colour-pair number for (fg, bg) among the combinations the terminal
// needs; pair 0 (the terminal's default pair) is not used when the terminal
// has room for all of them, else black on black takes pair 0. Returns -1
// for no colour.
int PairNumber(int pcFg, int pcBg, int terminalColours, int colourPairs);
// The number of colour combinations (pairs) the look can need.
int PairCombinations(int terminalColours);

// The shape the hardware cursor's scan lines give.
enum class CursorLook { kHidden, kUnderline, kBlock };
// Bit 5 of the start line hides the cursor, as does a start below the end;
// a shape covering half the character cell or more is a block.
CursorLook CursorLookFor(uint8_t startLine, uint8_t endLine, bool mono);
// The DECSCUSR number for a visible shape (blinking, as the PC's cursor).
int CursorStyleNumber(CursorLook look);

// How glyphs are written: as Unicode (a UTF-8 locale), through the
// terminal's line-drawing set, or as plain ASCII.
enum class GlyphSet { kUnicode, kLineDrawing, kAscii };

// The letter of the terminal's alternate character set (the ACS_ letters:
// 'q' horizontal line, 'x' vertical, 'l' top-left corner, ...) that stands
// for code ch, or 0 when none does. Double lines fall back to single ones.
char LineDrawingLetter(uint8_t ch);

// The code point to draw for code ch: its code page 437 glyph in a UTF-8
// terminal when that glyph takes exactly one column (`unicodeWidth`, the
// locale's wcwidth of it), else the ASCII stand-in. Codes 0, 32 and 255
// are plain blanks.
char32_t GlyphFor(uint8_t ch, GlyphSet glyphs, int unicodeWidth);

// The SGR parameter of a terminal colour number as foreground or
// background (-1: the terminal's default).
std::string ColourParam(int number, bool background, int terminalColours);

// The SGR escape that selects a look (from the default rendition).
std::string SgrFor(const CellLook& look, int terminalColours);

// How many rows of the last screen stay on the terminal after the run:
// down to the lowest row that shows anything (more than blanks in the
// normal attribute), or to the cursor's row when that is lower and the
// cursor stands past column 1 (1-based cursor); the prompt comes below.
int RowsToLeave(const uint8_t* cells, int cursorRow, int cursorCol, bool mono, int terminalColours,
                const char32_t* glyphs);

// The first `rows` rows of the screen as text with SGR escapes, one line
// per row, for the normal screen after the run: trailing plain blanks are
// left out of each row, and every row ends with a reset and CR LF.
// `glyphs` holds the code point drawn for each of the 256 codes.
std::string ScreenAsText(const uint8_t* cells, int rows, bool mono, int terminalColours, const char32_t* glyphs);

}  // namespace termhost
