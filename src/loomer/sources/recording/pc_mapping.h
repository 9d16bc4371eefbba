// What a terminal program shows, in the PC's terms: colours of the 256-colour
// and true-colour palettes as the nearest of the PC's sixteen, and Unicode
// characters as code page 437 glyphs.
#pragma once
#include <cstdint>

namespace recording {

// The red, green and blue of a colour, 0..255 each, as 0xRRGGBB.
using Rgb = uint32_t;

// The PC's sixteen colours (0 black, 1 blue, ... 15 white) as RGB.
Rgb PcRgb(int pcColour);
// An entry of the 256-colour palette that terminals share: 0..15 the ANSI
// colours (as the PC shows them), 16..231 the 6 x 6 x 6 cube, 232..255 the
// grey ramp.
Rgb PaletteRgb(int index);
// The ANSI colour number (red = 1, blue = 4) as the PC's (blue = 1, red = 4).
int PcColourOfAnsi(int ansi);

// The PC colour nearest to rgb in the OKLab colour space (where distances
// follow how different colours look; its two colour axes weigh twice its
// lightness, as the PC's colours are few), among the first `count` PC colours:
// 16 for a foreground; 8 for a background, which takes the dark half of the
// nearest of the sixteen (the bright half of a background is the blink bit).
int NearestPcColour(Rgb rgb, int count = 16);
// The same for an entry of the 256-colour palette: 0..15 are the ANSI
// colours themselves (a bright one as a background is its dark half).
int PcColourOfIndex(int index, int count = 16);

// A Unicode character as a code page 437 code: the glyph itself where the
// PC has it, else the nearest one the PC has (rounded and heavy box drawing
// as the PC's thin and double lines, partial blocks and quadrants as the
// half and whole blocks, accented letters as the letter, typographic quotes
// and dashes as plain ones); -1 when there is nothing near.
int NearPcCharacter(char32_t cp);

// The mark shown for a character that the PC has nothing near to: the
// filled square, as fonts show a glyph they lack.
constexpr uint8_t kReplacementMark = 254;

}  // namespace recording
