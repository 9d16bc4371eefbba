// Writes the PC's 8x16 font, as the window host builds it from the console
// fonts, as a C++ initialiser list of 4,096 bytes (code after code, 16
// rows each), for the web page to embed.
//
//   pc_font_table OUT.inc [FONT.psf]
#include <fstream>
#include <iostream>

#include "hosts/window/console_font.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: pc_font_table OUT.inc [FONT.psf]\n";
    return 2;
  }
  winhost::PcFont font;
  std::string error;
  if (!winhost::LoadPcFont(argc == 3 ? argv[2] : "", winhost::StandardFontDirs(), font, error)) {
    std::cerr << "pc_font_table: " << error << "\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (int code = 0; code < 256; ++code) {
    for (int row = 0; row < winhost::kGlyphHeight; ++row) out << static_cast<int>(font.rows[code][row]) << ',';
    out << '\n';
  }
  if (!out) {
    std::cerr << "pc_font_table: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
