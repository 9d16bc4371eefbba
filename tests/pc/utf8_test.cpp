// The one UTF-8 decoder: what each byte sequence decodes to and how many
// bytes it takes, including the forms its callers take as they come
// (overlong, surrogates, past U+10FFFF) and the ones they skip or refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/utf8.h"

namespace {

using pc::kNotUtf8;

TEST(Utf8Decoder, EachFormDecodesToItsValueAndLength) {
  const struct {
    const char* what;
    std::string bytes;
    size_t at;
    char32_t cp;
    size_t length;
  } cases[] = {
      {"ASCII", "A", 0, U'A', 1},
      {"NUL", std::string(1, '\0'), 0, 0, 1},
      {"two bytes", "\xC3\xA9", 0, 0xE9, 2},
      {"three bytes", "\xE2\x82\xAC", 0, 0x20AC, 3},
      {"four bytes", "\xF0\x9F\x98\x80", 0, 0x1F600, 4},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"only the character at `at`", "x\xC3\xA9y", 1, 0xE9, 2},
      {"bytes after it are left", "\xC3\xA9\xC3\xA9", 0, 0xE9, 2},
      // Taken as their bits give them: fonts, key scripts and sources
      // have always been read so.
      {"overlong NUL", "\xC0\x80", 0, 0, 2},
      {"overlong slash", "\xE0\x80\xAF", 0, 0x2F, 3},
      {"high surrogate", "\xED\xA0\x80", 0, 0xD800, 3},
      {"low surrogate", "\xED\xBF\xBF", 0, 0xDFFF, 3},
      {"past U+10FFFF", "\xF7\xBF\xBF\xBF", 0, 0x1FFFFF, 4},
      // Malformed: the lead byte and the continuation bytes before the fault.
      {"a lone continuation byte", "\x80", 0, kNotUtf8, 1},
      {"a continuation byte after a character", "A\xBF", 1, kNotUtf8, 1},
      {"a five-byte lead", "\xF8\x88\x80\x80\x80", 0, kNotUtf8, 1},
      {"FE", "\xFE", 0, kNotUtf8, 1},
      {"FF", "\xFF", 0, kNotUtf8, 1},
      {"cut short by the end", "\xE2\x82", 0, kNotUtf8, 2},
      {"a lead byte at the end", "ab\xC3", 2, kNotUtf8, 1},
      {"four-byte cut after three", "\xF0\x9F\x98", 0, kNotUtf8, 3},
      {"broken by ASCII",
       "\xE2"
       "A",
       0, kNotUtf8, 1},
      {"broken by ASCII after one continuation",
       "\xE2\x82"
       "A",
       0, kNotUtf8, 2},
      {"broken by a new lead", "\xC3\xC3\xA9", 0, kNotUtf8, 1},
  };
  for (const auto& c : cases) {
    const pc::Utf8Char got = pc::DecodeUtf8(std::string_view(c.bytes), c.at);
    EXPECT_EQ(static_cast<uint32_t>(got.cp), static_cast<uint32_t>(c.cp)) << c.what;
    EXPECT_EQ(got.length, c.length) << c.what;
    // The same over bytes, as the font reader hands them.
    const std::vector<uint8_t> raw(c.bytes.begin(), c.bytes.end());
    const pc::Utf8Char same = pc::DecodeUtf8(std::span<const uint8_t>(raw), c.at);
    EXPECT_EQ(static_cast<uint32_t>(same.cp), static_cast<uint32_t>(c.cp)) << c.what << " (bytes)";
    EXPECT_EQ(same.length, c.length) << c.what << " (bytes)";
  }
}

TEST(Utf8Decoder, TheEndOfAShorterViewEndsTheCharacter) {
  // A font table's characters end where its sequences begin: a character
  // reaching past that end is cut short, whatever bytes lie beyond.
  const std::vector<uint8_t> bytes = {0x41, 0xE2, 0x82, 0xAC};
  const std::span<const uint8_t> whole(bytes);
  EXPECT_EQ(pc::DecodeUtf8(whole, 1).cp, 0x20ACu);
  const pc::Utf8Char cut = pc::DecodeUtf8(whole.first(3), 1);
  EXPECT_EQ(static_cast<uint32_t>(cut.cp), static_cast<uint32_t>(kNotUtf8));
  EXPECT_EQ(cut.length, 2u);
}

}  // namespace
