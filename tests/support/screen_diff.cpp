/*
 * Compares and reads 80 x 25 text screens held as 4000 bytes, a character byte followed by an
 * attribute byte for each cell. Offset turns 1-based positions into byte offsets for the other
 * functions and gives -1 outside the screen, which the readers answer with 0 or an empty string.
 * ScreensEqual builds its failure message from single cells first and whole rows after.
 */
#include "screen_diff.h"

#include <cstdio>
#include <cstring>

#include "pc/video.h"

namespace {

int Offset(int col, int row) {
  if (col < 1 || col > 80 || row < 1 || row > 25) return -1;
  // Column 1 of row 2 gives 160, and the last cell (80,25) gives 3998.
  return ((row - 1) * 80 + (col - 1)) * 2;
}

// Printable ASCII is quoted, other bytes are given in hex: 0x41 as 'A', 0xDB as DBh.
std::string Shown(uint8_t ch) {
  if (ch >= 32 && ch < 127) return std::string("'") + static_cast<char>(ch) + "'";
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02Xh", ch);
  return buf;
}

std::string RowAsText(const uint8_t* screen, int row) {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    const uint8_t ch = screen[Offset(col, row)];
    s += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '.';
  }
  return s;
}

}  // namespace

::testing::AssertionResult ScreensEqual(const uint8_t* expected, const uint8_t* actual) {
  if (std::memcmp(expected, actual, 4000) == 0) return ::testing::AssertionSuccess();
  std::string cells;
  int differing = 0;
  int firstRows[3] = {0, 0, 0};
  int rowsKept = 0;
  for (int row = 1; row <= 25; ++row) {
    bool rowDiffers = false;
    for (int col = 1; col <= 80; ++col) {
      const int at = Offset(col, row);
      if (expected[at] == actual[at] && expected[at + 1] == actual[at + 1]) continue;
      rowDiffers = true;
      // The count goes on past 20, so the message names the true total although it lists 20 cells
      // at most.
      if (++differing <= 20) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "  (%d,%d) expected %s %02X got %s %02X\n", col, row,
                      Shown(expected[at]).c_str(), expected[at + 1], Shown(actual[at]).c_str(), actual[at + 1]);
        cells += buf;
      }
    }
    if (rowDiffers && rowsKept < 3) firstRows[rowsKept++] = row;
  }
  std::string message = std::to_string(differing) + " cells differ:\n" + cells;
  if (differing > 20) message += "  ...\n";
  for (int k = 0; k < rowsKept; ++k) {
    const int row = firstRows[k];
    message += "row " + std::to_string(row) + " expected |" + RowAsText(expected, row) + "|\n";
    message += "row " + std::to_string(row) + "      got |" + RowAsText(actual, row) + "|\n";
  }
  return ::testing::AssertionFailure() << message;
}

uint8_t CharAt(const uint8_t* screen, int col, int row) {
  const int at = Offset(col, row);
  return at < 0 ? 0 : screen[at];
}

uint8_t AttrAt(const uint8_t* screen, int col, int row) {
  const int at = Offset(col, row);
  return at < 0 ? 0 : screen[at + 1];
}

std::string TextAt(const uint8_t* screen, int col, int row, int count) {
  std::string s;
  int at = Offset(col, row);
  if (at < 0) return s;
  // The bound on at ends the text at the last cell: 10 characters asked for from (79,25) give 2.
  for (int i = 0; i < count && at < 4000; ++i, at += 2) s += static_cast<char>(screen[at]);
  return s;
}

std::string RowText(const uint8_t* screen, int row) {
  std::string s = TextAt(screen, 1, row, 80);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

ScreenBytes BlankScreen(uint8_t attr) {
  ScreenBytes s;
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = attr;
  }
  return s;
}

ScreenBytes VideoNow(pc::Video& video) {
  ScreenBytes s;
  std::memcpy(s.data(), video.VideoMemory(), s.size());
  return s;
}
