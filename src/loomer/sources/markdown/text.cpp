/*
 * Indexes the source by line so that faults can name a place, turns UTF-8 into code page 437
 * bytes, and wraps coloured bytes into lines of a width. The converter takes one code point at a
 * time and asks the line index for a place only when the PC has no glyph for it. Places come in
 * with byte columns and go out with character columns. Wrapping works on converted text, where one
 * byte is one screen cell, so sizes there are plain counts.
 */
#include "loomer/sources/markdown/text.h"

#include "pc/cp437.h"

namespace loomer::markdown {

void FailAt(Place at, const std::string& message) { throw DeckFault{at, message}; }

// The lines are views into the given text, which must outlive this object and whatever Line
// returns. A text that ends in a line feed gives no extra empty line: "a\nb\n" and "a\nb" both
// have two.
SourceLines::SourceLines(std::string_view text) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t e = text.find('\n', pos);
    if (e == std::string_view::npos) {
      if (pos < text.size()) lines_.push_back(text.substr(pos));
      break;
    }
    std::string_view l = text.substr(pos, e - pos);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines_.push_back(l);
    pos = e + 1;
  }
}

std::string_view SourceLines::Line(int line) const {
  if (line < 1 || line > Count()) return {};
  return lines_[line - 1];
}

// UTF-8 continuation bytes (10xxxxxx) are not counted, so a sequence adds one column however long
// it is. In "aéb" the b is at byte column 4: a and the first byte of é raise col to 3, the second
// byte of é leaves it there.
int SourceLines::CharColumn(int line, int byteColumn) const {
  const std::string_view l = Line(line);
  int col = 1;
  for (int i = 0; i < byteColumn - 1 && i < static_cast<int>(l.size()); ++i)
    if ((static_cast<unsigned char>(l[i]) & 0xC0) != 0x80) ++col;
  if (byteColumn - 1 > static_cast<int>(l.size())) col += byteColumn - 1 - static_cast<int>(l.size());
  return col;
}

Place SourceLines::Find(Place near, std::string_view what) const {
  if (near.line < 1) return near;
  for (int line = near.line; line <= Count() && line < near.line + 400; ++line) {
    const std::string_view l = Line(line);
    // Only the first line is searched from near's column; the lines after it are searched from
    // their start.
    const size_t from = line == near.line && near.column > 1 ? static_cast<size_t>(near.column - 1) : 0;
    if (from > l.size()) continue;
    const size_t at = l.find(what, from);
    if (at != std::string_view::npos) return {line, CharColumn(line, static_cast<int>(at) + 1)};
  }
  // The byte column is converted here too, so the caller gets character columns whether or not the
  // search succeeds.
  return {near.line, CharColumn(near.line, near.column)};
}

namespace {

// The length of the UTF-8 sequence starting at text[i], and its code
// point; 0 when the bytes there are not UTF-8.
int DecodeOne(std::string_view text, size_t i, char32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int n = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and bytes above F4 only code points past U+10FFFF,
  // so they are refused as first bytes. For E2 80 99, cp goes 0x02, 0x80, 0x2019.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (int k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Refuses what the first byte alone does not rule out: overlong forms such as E0 80 80, values
  // past U+10FFFF, and surrogates.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

// What stands in for a character the PC lacks: typographic quotes and
// dashes, marks and arrows, letters with accents it has no glyph for.
struct Nearest {
  char32_t cp;
  const char* text;  // UTF-8, every character shown by the PC
};
constexpr Nearest kNearest[] = {
    {U'\u2018', "'"},  {U'\u2019', "'"},  {U'\u201A', "'"},  {U'\u201B', "'"},  {U'\u201C', "\""},
    {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u2033', "\""}, {U'\u2032', "'"},  {U'\u2010', "-"},
    {U'\u2011', "-"},  {U'\u2012', "-"},  {U'\u2013', "-"},  {U'\u2014', "--"}, {U'\u2015', "--"},
    {U'\u2026', "..."}, {U'\u2212', "-"}, {U'\u00D7', "x"},  {U'\u2713', "√"},  {U'\u2714', "√"},
    {U'\u2717', "x"},  {U'\u2718', "x"},  {U'\u00A9', "(c)"}, {U'\u00AE', "(R)"}, {U'\u2122', "TM"},
    {U'\u2192', "→"},  {U'\u2190', "←"},  {U'\u21D2', "=>"}, {U'\u2264', "≤"},  {U'\u2265', "≥"},
    {U'\u2009', " "},  {U'\u200A', " "},  {U'\u202F', " "},  {U'\u2002', " "},  {U'\u2003', " "},
    {U'\u00C0', "A"},  {U'\u00C1', "A"},  {U'\u00C2', "A"},  {U'\u00C3', "A"},  {U'\u00C8', "E"},
    {U'\u00CA', "E"},  {U'\u00CB', "E"},  {U'\u00CC', "I"},  {U'\u00CD', "I"},  {U'\u00CE', "I"},
    {U'\u00CF', "I"},  {U'\u00D2', "O"},  {U'\u00D3', "O"},  {U'\u00D4', "O"},  {U'\u00D5', "O"},
    {U'\u00D8', "O"},  {U'\u00D9', "U"},  {U'\u00DA', "U"},  {U'\u00DB', "U"},  {U'\u00DD', "Y"},
    {U'\u00E3', "a"},  {U'\u00F5', "o"},  {U'\u00F8', "o"},  {U'\u00FD', "y"},  {U'\u0161', "s"},
    {U'\u0160', "S"},  {U'\u017E', "z"},  {U'\u017D', "Z"},  {U'\u0153', "oe"}, {U'\u0152', "OE"},
    {U'\u20AC', "EUR"}, {U'\u2022', "•"},
};

}  // namespace

Note TextProblem(std::string_view text) {
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    // Rescans the line from its start, so it is called only once a fault is found and not for each
    // character.
    auto column = [&] {
      int col = 1;
      for (size_t k = lineStart; k < i; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) ++col;
      return col;
    };
    if (c == '\0')
      return {{line, column()}, "this is no text file (a NUL byte): a Markdown deck is UTF-8 text"};
    if (c == '\n') {
      ++line;
      lineStart = ++i;
      continue;
    }
    char32_t cp = 0;
    const int n = DecodeOne(text, i, cp);
    if (n == 0) return {{line, column()}, "the deck is not UTF-8 here: save it as UTF-8"};
    i += n;
  }
  return {};
}

std::string PcText::Convert(std::string_view utf8, Place near) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    int n = DecodeOne(utf8, i, cp);
    // A byte that is not UTF-8 counts as one character, U+FFFD, and is stepped over alone; with n
    // left at 0 the loop would not advance.
    if (n == 0) {
      n = 1;
      cp = 0xFFFD;
    }
    const std::string_view seq = utf8.substr(i, n);
    i += n;
    // A tab becomes four blanks wherever it stands; there are no tab stops.
    if (cp == U'\t') {
      out += "    ";
      continue;
    }
    if (cp == U'\u00A0') {
      out += ' ';
      continue;
    }
    const int code = cp < 0x20 || cp == 0x7F ? -1 : pc::UnicodeToCp437(cp);
    if (code > 0) {
      out += static_cast<char>(code);
      continue;
    }
    const Place at = lines_.Find(near, seq);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    if (!nearest_)
      FailAt(at, "the PC cannot show \"" + std::string(seq) + "\" (" + hex +
                     "): write another character, or use a theme with unknown_characters = \"nearest\"");
    std::string stand = "?";
    for (const Nearest& nr : kNearest)
      if (nr.cp == cp) stand = nr.text;
    warnings_.push_back({at, "the PC cannot show \"" + std::string(seq) + "\" (" + hex + "): shown as \"" + stand + "\""});
    for (size_t k = 0; k < stand.size();) {
      char32_t s = 0;
      const int m = DecodeOne(stand, k, s);
      out += static_cast<char>(pc::UnicodeToCp437(s));
      k += m;
    }
  }
  return out;
}

void Append(StyledText& text, const std::string& bytes, uint8_t attr) {
  for (char c : bytes) text.push_back({static_cast<uint8_t>(c), attr});
}

// Words gather in word and move to line once a blank, a hard break or the end closes them. "ab cd"
// at width 4 needs 2 + 1 + 2 = 5 cells, so it gives "ab" and "cd"; at width 5 it stays whole. Runs
// of blanks shrink to one, with the colour of the last.
std::vector<StyledText> Wrap(const StyledText& text, int width) {
  std::vector<StyledText> lines;
  StyledText line;
  StyledText word;
  bool pendingSpace = false;
  StyledChar space{' ', 0};
  auto flushWord = [&] {
    if (word.empty()) return;
    const size_t need = line.size() + (pendingSpace && !line.empty() ? 1 : 0) + word.size();
    if (!line.empty() && need > static_cast<size_t>(width)) {
      lines.push_back(line);
      line.clear();
      pendingSpace = false;
    }
    // The blank is written only between two words of one line, so no line begins or ends with one.
    if (pendingSpace && !line.empty()) line.push_back(space);
    pendingSpace = false;
    for (const StyledChar& c : word) {
      // Reached with a full line only when the word alone exceeds the width: "abcdef" at width 4
      // gives "abcd" and "ef".
      if (static_cast<int>(line.size()) >= width) {
        lines.push_back(line);
        line.clear();
      }
      line.push_back(c);
    }
    word.clear();
  };
  for (const StyledChar& c : text) {
    if (c.ch == kLineBreak) {
      flushWord();
      lines.push_back(line);
      line.clear();
      pendingSpace = false;
    } else if (c.ch == ' ') {
      flushWord();
      pendingSpace = true;
      space = c;
    } else {
      word.push_back(c);
    }
  }
  flushWord();
  // Empty text still gives one empty line, while a hard break at the very end adds none after it.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// Splits at the same two characters as Wrap, so a width of at least this result means Wrap breaks
// no word.
int WidestWord(const StyledText& text) {
  int widest = 0;
  int cur = 0;
  for (const StyledChar& c : text) {
    if (c.ch == ' ' || c.ch == kLineBreak) {
      cur = 0;
    } else {
      widest = std::max(widest, ++cur);
    }
  }
  return widest;
}

}  // namespace loomer::markdown
