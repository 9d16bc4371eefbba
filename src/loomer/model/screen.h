// A frame's screen as the model holds it: the whole screen it shows, and
// the screen data it is stored as.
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

// A rectangle of the screen, columns and rows from 1 (left, top, right,
// bottom).
struct ScreenRegion {
  int left = 1, top = 1, right = pc::kScreenCols, bottom = pc::kScreenRows;
};

}  // namespace loomer
