// Handouts: a presentation's screens as pages of a PDF file, drawn by the
// handouts module (cairo) so that the program and loomer never link it.
// Each screen is drawn as vectors: its backgrounds as rectangles and its
// text in the PC's own font, embedded as a font whose glyphs are the
// font's pixels as squares and whose characters are the Unicode ones of
// code page 437, so that the text can be selected, copied and searched.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/screen_geometry.h"

namespace exporthost {

enum class Paper { kA4, kLetter };

struct HandoutPage {
  std::array<uint8_t, pc::kScreenBytes> cells{};  // colour attributes, as the pictures take them
  std::string title;  // the frame's label and place, in UTF-8
  std::string notes;  // what the source says beside the frame ("" for nothing)
};

struct HandoutOptions {
  int perPage = 1;  // screens on a page: 1, 2, 4 or 6
  Paper paper = Paper::kA4;
  bool notes = false;  // each screen's notes under it
};

// "" when the options can be laid out, else what is wrong.
std::string CheckHandoutOptions(const HandoutOptions& options);
// The paper's size in points (1/72 inch).
double PaperWidthPt(Paper paper);
double PaperHeightPt(Paper paper);

// Where a screen goes on its page, in points from the top left: its place
// and how many points one PC pixel takes. Screens stand in a grid (1 x 1,
// 1 x 2, 2 x 2, 2 x 3), each with a line of title above it and its notes
// (with --notes) in the rest of its place under it. The pixel's size is a
// multiple of 3/4 point, so that at 96 dots an inch every PC pixel is whole
// device pixels.
struct ScreenPlace {
  double x = 0;
  double y = 0;
  double pixelPt = 0;
  double titleY = 0;       // baseline of the title
  double notesTop = 0;     // the notes' room under the screen, as wide as it
  double notesBottom = 0;
};
ScreenPlace PlaceOnPage(const HandoutOptions& options, int slot);

}  // namespace exporthost
