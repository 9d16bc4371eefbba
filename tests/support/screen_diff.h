// Comparing 4,000-byte screens (video memory images) in tests, and reading
// text and attributes at 1-based (column, row).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "pc/video.h"

using ScreenBytes = std::array<uint8_t, 4000>;

// Passes when the screens are equal; otherwise the message lists the cells
// that differ (up to 20, as "(col,row) expected 'A' 1E got 'B' 07") and
// shows the first differing rows as text.
::testing::AssertionResult ScreensEqual(const uint8_t* expected, const uint8_t* actual);
inline ::testing::AssertionResult ScreensEqual(const ScreenBytes& expected, const ScreenBytes& actual) {
  return ScreensEqual(expected.data(), actual.data());
}

uint8_t CharAt(const uint8_t* screen, int col, int row);
uint8_t AttrAt(const uint8_t* screen, int col, int row);
// count characters from (col, row) on, running on into the next row (raw
// code page 437 bytes).
std::string TextAt(const uint8_t* screen, int col, int row, int count);
// Row row's 80 characters with trailing blanks removed.
std::string RowText(const uint8_t* screen, int row);

inline uint8_t CharAt(const ScreenBytes& s, int col, int row) { return CharAt(s.data(), col, row); }
inline uint8_t AttrAt(const ScreenBytes& s, int col, int row) { return AttrAt(s.data(), col, row); }
inline std::string TextAt(const ScreenBytes& s, int col, int row, int count) {
  return TextAt(s.data(), col, row, count);
}
inline std::string RowText(const ScreenBytes& s, int row) { return RowText(s.data(), row); }

// A screen of blanks in one attribute.
ScreenBytes BlankScreen(uint8_t attr = 0x07);
// A copy of a machine's video memory as it is now.
ScreenBytes VideoNow(pc::Video& video);
