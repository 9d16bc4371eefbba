// Code page 437: the PC's character set, as Unicode and as the nearest plain
// forms for terminals that cannot show it.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// The glyph the PC shows for code ch (codes 1..31 and 127 are the symbols
// the adapter draws; 0, 32 and 255 are blanks).
char32_t Cp437ToUnicode(uint8_t ch);
std::string Cp437ToUtf8(uint8_t ch);
std::string Cp437StringToUtf8(const std::string& bytes);
// The code whose glyph is cp, or -1 when code page 437 has no such glyph.
int UnicodeToCp437(char32_t cp);
// A one-character ASCII stand-in for code ch (line drawing as + - |, blocks
// as #, letters without accents, and so on).
char Cp437ToAscii(uint8_t ch);
// Appends cp as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Upper-cases an ASCII letter and leaves every other code alone: the PC's
// keys, DOS names and the stored keys and names of a presentation all
// compare this way (a letter with an accent keeps its case).
constexpr uint8_t UpperAscii(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - ('a' - 'A')) : ch;
}
constexpr char UpperAscii(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - ('a' - 'A')) : ch; }
// Whether a and b are the same but for the case of ASCII letters.
inline bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

}  // namespace pc
