// Choosing how a frame's screen is stored: the cell list, block rows or the
// run-length block, whichever takes the fewest bytes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "pc/screen_geometry.h"

namespace loomer {

constexpr uint8_t kRunLengthForm = 'R';  // any letter but 'C' and 'B' means run-length

// A whole screen as video memory holds it: (character, attribute) cells.
using ScreenImage = std::array<uint8_t, pc::kScreenBytes>;

struct StoredScreen {
  uint8_t form = 'C';
  int32_t dataSize = 0;      // screenDataSize as stored
  int32_t charRunCount = 0;  // run-length form only
  std::vector<uint8_t> bytes;
};

// The screen data that turns `before` into `after`. With before null every
// cell is stored, so the frame shows the same screen
// whatever came before it.
StoredScreen EncodeScreen(const ScreenImage* before, const ScreenImage& after);

// The screen data of `after` in one form chosen by the author: 'C' the
// cells that differ from `before` (every cell with before null), 'B' block
// rows or run-length of the rectangle `region` (left, top, right, bottom),
// or without one of the smallest rectangle that holds every changed cell.
struct ScreenRegion {
  int left = 1, top = 1, right = pc::kScreenCols, bottom = pc::kScreenRows;
};
StoredScreen StoreScreenAs(uint8_t form, const ScreenImage* before, const ScreenImage& after,
                           const ScreenRegion* region);

// The smallest rectangle holding every cell that differs (all of them with
// before null); false when none does.
bool ChangedRegion(const ScreenImage* before, const ScreenImage& after, ScreenRegion& region);

// The three forms of the cells from (left, top) to (right, bottom) of `after`.
StoredScreen CellListOf(const ScreenImage* before, const ScreenImage& after);
StoredScreen BlockRowsOf(const ScreenImage& after, int left, int top, int right, int bottom);
StoredScreen RunLengthOf(const ScreenImage& after, int left, int top, int right, int bottom);

}  // namespace loomer
