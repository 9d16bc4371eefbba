#include "loomer/sources/recording/pc_mapping.h"

#include <cmath>

#include "pc/cp437.h"

namespace recording {
namespace {

constexpr Rgb kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Lab {
  double l, a, b;
};

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB to OKLab (the published matrices of the space).
Lab ToOkLab(Rgb rgb) {
  const double r = Linear(static_cast<int>((rgb >> 16) & 0xFF));
  const double g = Linear(static_cast<int>((rgb >> 8) & 0xFF));
  const double b = Linear(static_cast<int>(rgb & 0xFF));
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return Lab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
             1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
             0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Characters the PC has no glyph for, and the glyph nearest to each.
struct Near {
  char32_t from;
  char32_t to;
};
constexpr Near kNear[] = {
    // Rounded corners as square ones.
    {U'╭', U'┌'}, {U'╮', U'┐'}, {U'╯', U'┘'}, {U'╰', U'└'},
    // Heavy lines as the double ones, the PC's heaviest.
    {U'━', U'═'}, {U'┃', U'║'}, {U'┏', U'╔'}, {U'┓', U'╗'}, {U'┗', U'╚'}, {U'┛', U'╝'},
    {U'┣', U'╠'}, {U'┫', U'╣'}, {U'┳', U'╦'}, {U'┻', U'╩'}, {U'╋', U'╬'},
    // Half-heavy joints as thin ones.
    {U'┍', U'┌'}, {U'┎', U'┌'}, {U'┑', U'┐'}, {U'┒', U'┐'}, {U'┕', U'└'}, {U'┖', U'└'},
    {U'┙', U'┘'}, {U'┚', U'┘'}, {U'┝', U'├'}, {U'┠', U'├'}, {U'┥', U'┤'}, {U'┨', U'┤'},
    {U'┯', U'┬'}, {U'┰', U'┬'}, {U'┷', U'┴'}, {U'┸', U'┴'}, {U'┿', U'┼'}, {U'╂', U'┼'},
    // Dashed and half lines as whole ones.
    {U'┄', U'─'}, {U'┅', U'═'}, {U'┈', U'─'}, {U'┉', U'═'}, {U'╌', U'─'}, {U'╍', U'═'},
    {U'┆', U'│'}, {U'┇', U'║'}, {U'┊', U'│'}, {U'┋', U'║'}, {U'╎', U'│'}, {U'╏', U'║'},
    {U'╴', U'─'}, {U'╶', U'─'}, {U'╸', U'─'}, {U'╺', U'─'}, {U'╼', U'─'}, {U'╾', U'─'},
    {U'╵', U'│'}, {U'╷', U'│'}, {U'╹', U'│'}, {U'╻', U'│'}, {U'╽', U'│'}, {U'╿', U'│'},
    {U'╱', U'/'}, {U'╲', U'\\'}, {U'╳', U'X'},
    // Partial blocks as the half and whole ones.
    {U'▁', U'▄'}, {U'▂', U'▄'}, {U'▃', U'▄'}, {U'▅', U'▄'}, {U'▆', U'█'}, {U'▇', U'█'},
    {U'▉', U'█'}, {U'▊', U'▌'}, {U'▋', U'▌'}, {U'▍', U'▌'}, {U'▎', U'▌'}, {U'▏', U'▌'},
    {U'▔', U'▀'}, {U'▕', U'▐'},
    {U'▖', U'▄'}, {U'▗', U'▄'}, {U'▘', U'▀'}, {U'▝', U'▀'}, {U'▚', U'▒'}, {U'▞', U'▒'},
    {U'▙', U'█'}, {U'▛', U'█'}, {U'▜', U'█'}, {U'▟', U'█'},
    // Geometric shapes and marks.
    {U'●', U'•'}, {U'◆', U'♦'}, {U'◇', U'○'}, {U'■', U'■'}, {U'□', U'○'}, {U'▪', U'■'}, {U'▫', U'∙'},
    {U'▶', U'►'}, {U'◀', U'◄'}, {U'▸', U'►'}, {U'◂', U'◄'}, {U'▴', U'▲'}, {U'▾', U'▼'},
    {U'✓', U'√'}, {U'✔', U'√'}, {U'✗', U'x'}, {U'✘', U'x'}, {U'×', U'x'}, {U'…', U'.'},
    {U'⇐', U'←'}, {U'⇒', U'→'}, {U'⇑', U'↑'}, {U'⇓', U'↓'}, {U'⟵', U'←'}, {U'⟶', U'→'},
    // Typography as plain text.
    {U'‘', U'\''}, {U'’', U'\''}, {U'‚', U','}, {U'‛', U'\''}, {U'“', U'"'}, {U'”', U'"'}, {U'„', U'"'},
    {U'‹', U'<'}, {U'›', U'>'}, {U'–', U'-'}, {U'—', U'-'}, {U'―', U'-'}, {U'‐', U'-'}, {U'‑', U'-'},
    {U'−', U'-'}, {U'′', U'\''}, {U'″', U'"'}, {U'‣', U'►'}, {U'⁃', U'-'}, {U'€', U'E'}, {U'©', U'c'},
    {U'®', U'r'}, {U'™', U'T'}, {U'\u00A0', U' '}, {U'\u2002', U' '}, {U'\u2003', U' '}, {U'\u2009', U' '},
    {U'\u200B', U' '}, {U'¹', U'1'}, {U'³', U'3'}, {U'¸', U','}, {U'´', U'\''}, {U'`', U'`'},
    {U'¨', U'"'}, {U'¯', U'-'}, {U'¦', U'|'}, {U'§', U'S'}, {U'¤', U'o'}, {U'¾', U'3'},
    // Accented letters the PC lacks as their letters.
    {U'À', U'A'}, {U'Á', U'A'}, {U'Â', U'A'}, {U'Ã', U'A'}, {U'Ā', U'A'}, {U'Ă', U'A'}, {U'Ą', U'A'},
    {U'ã', U'a'}, {U'ā', U'a'}, {U'ă', U'a'}, {U'ą', U'a'}, {U'Ç', U'Ç'}, {U'Ć', U'C'}, {U'Č', U'C'},
    {U'ć', U'c'}, {U'č', U'c'}, {U'Ď', U'D'}, {U'ď', U'd'}, {U'Đ', U'D'}, {U'đ', U'd'}, {U'È', U'E'},
    {U'Ê', U'E'}, {U'Ë', U'E'}, {U'Ē', U'E'}, {U'Ę', U'E'}, {U'Ě', U'E'}, {U'ē', U'e'}, {U'ę', U'e'},
    {U'ě', U'e'}, {U'Ğ', U'G'}, {U'ğ', U'g'}, {U'Ì', U'I'}, {U'Í', U'I'}, {U'Î', U'I'}, {U'Ï', U'I'},
    {U'İ', U'I'}, {U'ı', U'i'}, {U'Ł', U'L'}, {U'ł', U'l'}, {U'Ń', U'N'}, {U'Ň', U'N'}, {U'ń', U'n'},
    {U'ň', U'n'}, {U'Ò', U'O'}, {U'Ó', U'O'}, {U'Ô', U'O'}, {U'Õ', U'O'}, {U'Ø', U'O'}, {U'Ő', U'Ö'},
    {U'õ', U'o'}, {U'ø', U'o'}, {U'ő', U'ö'}, {U'Œ', U'O'}, {U'œ', U'o'}, {U'Ř', U'R'}, {U'ř', U'r'},
    {U'Ś', U'S'}, {U'Š', U'S'}, {U'Ş', U'S'}, {U'ś', U's'}, {U'š', U's'}, {U'ş', U's'}, {U'Ť', U'T'},
    {U'ť', U't'}, {U'Ù', U'U'}, {U'Ú', U'U'}, {U'Û', U'U'}, {U'Ů', U'U'}, {U'Ű', U'Ü'}, {U'ů', U'u'},
    {U'ű', U'ü'}, {U'Ý', U'Y'}, {U'ý', U'y'}, {U'Ÿ', U'Y'}, {U'Ź', U'Z'}, {U'Ż', U'Z'}, {U'Ž', U'Z'},
    {U'ź', U'z'}, {U'ż', U'z'}, {U'ž', U'z'}, {U'Þ', U'P'}, {U'þ', U'p'}, {U'Ð', U'D'}, {U'ð', U'd'},
};

}  // namespace

Rgb PcRgb(int pcColour) { return kPcRgb[pcColour & 15]; }

int PcColourOfAnsi(int ansi) { return ansi < 8 ? kAnsiToPc[ansi & 7] : kAnsiToPc[ansi & 7] + 8; }

Rgb PaletteRgb(int index) {
  index &= 0xFF;
  if (index < 16) return kPcRgb[PcColourOfAnsi(index)];
  if (index >= 232) {
    const Rgb level = static_cast<Rgb>(8 + 10 * (index - 232));
    return level << 16 | level << 8 | level;
  }
  const int cube = index - 16;
  auto level = [](int step) { return static_cast<Rgb>(step == 0 ? 0 : 55 + 40 * step); };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

int NearestPcColour(Rgb rgb, int count) {
  // A background is the dark half of the nearest of all sixteen, as a
  // bright ANSI colour is as a background.
  if (count <= 8) return NearestPcColour(rgb, 16) & 7;
  const Lab want = ToOkLab(rgb);
  int best = 0;
  double bestDistance = 1e9;
  for (int c = 0; c < count && c < 16; ++c) {
    const Lab have = ToOkLab(kPcRgb[c]);
    // The PC's sixteen are few and far apart: a colour of another hue looks
    // more wrong than one of another lightness, so the colour axes count
    // twice.
    const double dl = want.l - have.l, da = 2 * (want.a - have.a), db = 2 * (want.b - have.b);
    const double d = dl * dl + da * da + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = c;
    }
  }
  return best;
}

int PcColourOfIndex(int index, int count) {
  index &= 0xFF;
  if (index < 16) {
    const int pc = PcColourOfAnsi(index);
    return count <= 8 ? pc & 7 : pc;
  }
  return NearestPcColour(PaletteRgb(index), count);
}

int NearPcCharacter(char32_t cp) {
  if (cp == 0) return ' ';
  // Control characters are nothing a terminal shows.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return ' ';
  const int direct = pc::UnicodeToCp437(cp);
  if (direct >= 0) return direct;
  for (const Near& n : kNear)
    if (n.from == cp) {
      const int code = pc::UnicodeToCp437(n.to);
      if (code >= 0) return code;
    }
  return -1;
}

}  // namespace recording
