// The text screen's geometry: 80 columns by 25 rows, two bytes a cell
// (character, attribute), 4,000 bytes in all. Video memory is laid out this
// way, and so is every screen image above it (the frame screen, the section
// files' screens, the hosts' copies), so the numbers and the cell
// addressing live here, at the bottom, once.
#pragma once
#include <cstddef>

namespace pc {

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenCells = kScreenCols * kScreenRows;  // 2000
constexpr int kCellBytes = 2;
constexpr int kScreenBytes = kScreenCells * kCellBytes;  // 4000

// Cell number of (col, row), both 1-based, counted from the top left.
constexpr int CellIndex(int col, int row) { return (row - 1) * kScreenCols + (col - 1); }
// Byte offset of that cell's character in a screen image; its attribute
// is the byte after.
constexpr int CellOffset(int col, int row) { return CellIndex(col, row) * kCellBytes; }
constexpr bool OnScreen(int col, int row) { return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows; }

}  // namespace pc
