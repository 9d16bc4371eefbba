// Choosing how a frame's screen is stored: the cell list, block rows or the
// run-length block, whichever takes the fewest bytes.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "loomer/model/screen.h"
#include "pc/screen_geometry.h"

namespace loomer {

// The screen data that turns `before` into `after`. With before null every
// cell is stored, so the frame shows the same screen
// whatever came before it.
StoredScreen EncodeScreen(const ScreenImage* before, const ScreenImage& after);

// The screen data of `after` in one form chosen by the author: 'C' the
// cells that differ from `before` (every cell with before null), 'B' block
// rows or run-length of the rectangle `region` (left, top, right, bottom),
// or without one of the smallest rectangle that holds every changed cell.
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
