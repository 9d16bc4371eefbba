// Choosing how a frame's screen is stored: the cell list, block rows or the
// run-length block, whichever takes the fewest bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace loomer {

constexpr uint8_t kRunLengthForm = 'R';  // any letter but 'C' and 'B' means run-length

struct StoredScreen {
  uint8_t form = 'C';
  int32_t dataSize = 0;      // screenDataSize as stored
  int32_t charRunCount = 0;  // run-length form only
  std::vector<uint8_t> bytes;
};

// The screen data that turns `before` into `after` (4000-byte images). With
// before null every cell is stored, so the frame shows the same screen
// whatever came before it.
StoredScreen EncodeScreen(const uint8_t* before, const uint8_t* after);

// The three forms of the cells from (left, top) to (right, bottom) of `after`.
StoredScreen CellListOf(const uint8_t* before, const uint8_t* after);
StoredScreen BlockRowsOf(const uint8_t* after, int left, int top, int right, int bottom);
StoredScreen RunLengthOf(const uint8_t* after, int left, int top, int right, int bottom);

}  // namespace loomer
