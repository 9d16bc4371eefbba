// The handouts' page layout, apart from their drawing (handout_pdf.cpp).
#include <algorithm>
#include <cmath>

#include "hosts/export/handout.h"

namespace exporthost {
namespace {

// Points, 72 to the inch, so the margin is half an inch on each side.
constexpr double kMarginPt = 36;
constexpr double kTitlePt = 16;    // a line of title above each screen
constexpr double kGapPt = 12;
constexpr double kQuantumPt = 0.75;  // one pixel at 96 dots an inch

struct Grid {
  int columns;
  int rows;
};

// The default serves one screen on a page and also a count that CheckHandoutOptions would refuse,
// so check the options before laying out.
Grid GridFor(int perPage) {
  switch (perPage) {
    case 2: return {1, 2};
    case 4: return {2, 2};
    case 6: return {2, 3};
    default: return {1, 1};
  }
}

}  // namespace

std::string CheckHandoutOptions(const HandoutOptions& options) {
  if (options.perPage != 1 && options.perPage != 2 && options.perPage != 4 && options.perPage != 6)
    return "the screens on a page must be 1, 2, 4 or 6";
  return "";
}

double PaperWidthPt(Paper paper) { return paper == Paper::kLetter ? 612 : 595.276; }
double PaperHeightPt(Paper paper) { return paper == Paper::kLetter ? 792 : 841.89; }

ScreenPlace PlaceOnPage(const HandoutOptions& options, int slot) {
  const Grid grid = GridFor(options.perPage);
  // The margins and the gaps between cells come off first. Letter with two columns gives (612 - 72
  // - 12) / 2 = 264 points a cell.
  const double cellW = (PaperWidthPt(options.paper) - 2 * kMarginPt - (grid.columns - 1) * kGapPt) / grid.columns;
  const double cellH = (PaperHeightPt(options.paper) - 2 * kMarginPt - (grid.rows - 1) * kGapPt) / grid.rows;
  // The tighter direction decides, since pixels are square; the title's line is taken from the
  // height first.
  const double fit = std::min(cellW / (pc::kScreenCols * 8), (cellH - kTitlePt) / (pc::kScreenRows * 16));
  const double pixelPt = std::max(kQuantumPt, std::floor(fit / kQuantumPt) * kQuantumPt);
  // Slots fill a row from left to right, then the next: with two columns, slot 3 is column 1 of
  // row 1.
  const int column = slot % grid.columns;
  const int row = slot / grid.columns;
  ScreenPlace place;
  const double left = kMarginPt + column * (cellW + kGapPt);
  const double top = kMarginPt + row * (cellH + kGapPt);
  // On whole device pixels at 96 dots an inch.
  place.x = std::round(left / kQuantumPt) * kQuantumPt;
  // With top at 36, 36 + 16 = 52 points becomes 69 quanta, which is 51.75.
  place.y = std::round((top + kTitlePt) / kQuantumPt) * kQuantumPt;
  place.pixelPt = pixelPt;
  place.titleY = top + kTitlePt - 4;
  place.notesTop = place.y + pc::kScreenRows * 16 * pixelPt + kGapPt;
  // The cell's own bottom edge, whatever the screen's size left above it.
  place.notesBottom = top + cellH;
  return place;
}

}  // namespace exporthost
