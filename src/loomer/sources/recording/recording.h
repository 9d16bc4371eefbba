// A terminal session as loomer keeps it: the screens that settled (as the
// PC's cells, with the cursor), the keys typed and the markers set, each at
// its time in the session. Both readers of sessions make one (the recorder
// of a program in a pseudo-terminal, and the reader of asciicast files), and
// one stage turns it into a source (source_stage.h).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/screen_geometry.h"

namespace recording {

using Screen = std::array<uint8_t, pc::kScreenBytes>;

// A screen that settled: no output came for the idle time, a key was
// pressed while it showed, or output ran on so long that a sample was taken.
struct Shot {
  int64_t atMs = 0;  // when the screen came to look like this
  Screen cells{};
  pc::CursorState cursor;  // 1-based; a hidden cursor has bit 5 of startLine
  // The key pressed while this screen showed (what ended it), and when.
  std::optional<pc::KeyStroke> key;
  int64_t keyAtMs = 0;
  std::string marker;  // a marker's label that falls on this screen, or ""
};

struct Recording {
  std::vector<Shot> shots;
  int64_t endMs = 0;  // when the session ended
  std::string title;  // the last window title the program set, or ""
  // What the reader wants the author to know (cropping, odd input, ...).
  std::vector<std::string> warnings;
  // Characters without a glyph of the PC's near them, shown as the
  // replacement mark; and how many screens were left out at the limit.
  std::set<char32_t> replaced;
  int64_t shotsLeftOut = 0;
};

// The most screens a recording keeps: about 40 MB of cells. Past it the
// session goes on and later screens are counted as left out.
constexpr size_t kMaxShots = 10000;

}  // namespace recording
