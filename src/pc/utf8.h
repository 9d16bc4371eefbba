// Decoding UTF-8 one character at a time: the one decoder of the hosts
// (typed text, key scripts, font tables) and loomer (source text).
//
// A character is a lead byte and the continuation bytes its form calls for,
// nothing more is asked of it: an overlong form, a surrogate or a value past
// U+10FFFF decodes to what its bits give, as fonts, key scripts and sources
// have always been read. Each caller decides what to do with a malformed
// one (skip it, show U+FFFD, refuse the token).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

struct Utf8Char {
  char32_t cp = kNotUtf8;  // kNotUtf8: a byte that starts no character, or a character cut short
  // The bytes it took: a whole character's; of a malformed one, its first
  // byte and the continuation bytes that came before the fault.
  size_t length = 0;
};

namespace utf8_detail {
template <class Bytes>
constexpr Utf8Char DecodeAt(const Bytes& b, size_t at) {
  const auto lead = static_cast<uint8_t>(b[at]);
  if (lead < 0x80) return {lead, 1};
  int more = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    cp = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    cp = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    cp = lead & 0x07u;
  } else {
    return {kNotUtf8, 1};
  }
  size_t length = 1;
  for (int i = 0; i < more; ++i, ++length) {
    if (at + length >= b.size()) return {kNotUtf8, length};
    const auto next = static_cast<uint8_t>(b[at + length]);
    if ((next & 0xC0) != 0x80) return {kNotUtf8, length};
    cp = (cp << 6) | (next & 0x3Fu);
  }
  return {cp, length};
}
}  // namespace utf8_detail

// The character that starts at text[at] (at < text.size()); bytes past the
// end are never read.
constexpr Utf8Char DecodeUtf8(std::string_view text, size_t at) { return utf8_detail::DecodeAt(text, at); }
constexpr Utf8Char DecodeUtf8(std::span<const uint8_t> bytes, size_t at) { return utf8_detail::DecodeAt(bytes, at); }

}  // namespace pc
