// The sizes and checks of pictures, apart from their drawing: the program
// checks its picture options before it loads the picture module.
#include <string>

#include "hosts/export/screen_png.h"
#include "pc/screen_geometry.h"

namespace exporthost {
std::string CheckPictureOptions(const PictureOptions& options) {
  if (options.cellWidth != 8 && options.cellWidth != 9) return "the cell width must be 8 or 9 pixels";
  if (options.scale < 1 || options.scale > kMaxScale) return "the scale must be from 1 to " + std::to_string(kMaxScale);
  return "";
}

int PictureWidth(const PictureOptions& options) { return pc::kScreenCols * options.cellWidth * options.scale; }
int PictureHeight(const PictureOptions& options) { return pc::kScreenRows * kCellHeight * options.scale; }

void BinaryScreenOf(const uint8_t* cells, uint8_t* binary) {
  for (int i = 0; i < pc::kScreenBytes; i += 2) {
    binary[i] = cells[i];
    binary[i + 1] = cells[i + 1] & 0x7F;
  }
}

}  // namespace exporthost
