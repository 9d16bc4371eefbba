// The code page's two directions: glyph to code answers what a search of
// the table from code 1 would, for every code and for glyphs it lacks.
#include <gtest/gtest.h>

#include "pc/cp437.h"

namespace {

int SearchedCode(char32_t cp) {
  if (cp == U' ') return 32;
  for (int i = 1; i < 256; ++i)
    if (pc::Cp437ToUnicode(static_cast<uint8_t>(i)) == cp && i != 32) return i;
  return cp == 0 ? 0 : -1;
}

TEST(Cp437, EveryGlyphGivesTheFirstCodeThatShowsIt) {
  for (int i = 0; i < 256; ++i) {
    const char32_t cp = pc::Cp437ToUnicode(static_cast<uint8_t>(i));
    EXPECT_EQ(pc::UnicodeToCp437(cp), SearchedCode(cp)) << "code " << i;
  }
}

TEST(Cp437, GlyphsOutsideTheCodePageHaveNoCode) {
  const struct {
    char32_t cp;
    int code;
  } kCases[] = {{U' ', 32},      {0, 0},      {U'A', 65},    {U'\u266B', 14}, {U'\u00A0', 255}, {U'\u266C', -1},
                {U'\u20AC', -1}, {U'\t', -1}, {0x1F600, -1}, {0x10FFFF, -1},  {0xFFFFFFFF, -1}};
  for (const auto& c : kCases) EXPECT_EQ(pc::UnicodeToCp437(c.cp), c.code) << std::hex << static_cast<uint32_t>(c.cp);
}

}  // namespace
