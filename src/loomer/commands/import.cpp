// loomer import: an art file's picture as a frame's source, to be edited as
// text (its characters in a screen block, its colours in a colour grid).
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "loomer/art/art_files.h"
#include "loomer/commands/recording_source.h"
#include "loomer/commands/subcommands.h"
#include "loomer/commands/unbuild.h"
#include "loomer/commands/whole_file.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"

namespace loomer {

namespace fs = std::filesystem;

namespace {

// Case is ignored, and the strict size test means a bare ".cast" is no recording while "A.CAST" is
// one. The test also keeps size() - 5 from wrapping below zero.
bool IsCastFile(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.size() > 5 && lower.compare(lower.size() - 5, 5, ".cast") == 0;
}

}  // namespace

// Lays the picture on a blank screen from the top left corner, then writes that screen as TOML.
// The picture must fit the screen, and cells must hold width * height * 2 bytes, each character
// followed by its attribute.
std::string ImportArtSource(const ArtImage& art, const std::string& fileName) {
  std::array<uint8_t, pc::kScreenBytes> screen{};
  for (int i = 0; i < pc::kScreenCells; ++i) {
    screen[i * 2] = ' ';
    screen[i * 2 + 1] = 0x07;
  }
  for (int row = 0; row < art.height; ++row)
    for (int col = 0; col < art.width; ++col) {
      // The picture's rows are packed at its own width, while CellOffset counts columns and rows
      // from 1. In a picture 40 wide, row 1 and column 2 read from byte (1 * 40 + 2) * 2 = 84 and
      // land at column 3, row 2.
      const size_t from = (static_cast<size_t>(row) * art.width + col) * 2;
      screen[runfile::CellOffset(col + 1, row + 1)] = art.cells[from];
      screen[runfile::CellOffset(col + 1, row + 1) + 1] = art.cells[from + 1];
    }
  // Other characters become dashes, so the label can stand between the quotes below without
  // escaping: "my art.ans" gives "my-art".
  std::string label;
  for (char c : fs::path(fileName).stem().string())
    label += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '-';
  if (label.empty()) label = "imported";
  // The presentation's name: the file's letters and digits, as a DOS name.
  std::string name;
  for (char c : label)
    if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 8)
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A stem such as "++" becomes the label "--", which has no letter or digit to offer. A long one
  // is cut: "my-picture01" gives "MYPICTUR".
  if (name.empty()) name = "IMPORTED";
  std::ostringstream o;
  o << "# " << fs::path(fileName).filename().string() << " as a frame, made by loomer import.\n"
    << "# The characters are in \"screen\", their colours in \"colours\" (letters of the legend;\n"
    << "# a blank is \"attr\").\n\n"
    << "[presentation]\nname = \"" << name << "\"\n\n"
    << "[[section]]\n\n[[section.frame]]\nlabel = \"" << label << "\"\ntype = \"A\"\n";
  WriteScreenSource(screen, o);
  return o.str();
}

// Returns 0 when the source is written and 2 for trouble found here. The recording test looks at
// each argument, so an output name ending in .cast also sends the whole line to CommandImportCast.
int CommandImport(const Args& args, std::ostream& out, std::ostream& err) {
  // A terminal recording becomes a presentation of its screens.
  for (const std::string& a : args)
    if (!a.empty() && a[0] != '-' && IsCastFile(a)) return CommandImportCast(args, out, err);
  const char* usage = "Usage: loomer import FILE.ans|FILE.bin|FILE.xb|SESSION.cast -o SOURCE.toml\n";
  std::string input, output;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--output") {
      if (i + 1 >= args.size()) {
        err << usage;
        return 2;
      }
      output = args[++i];
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      err << "loomer import: unexpected argument \"" << args[i] << "\"\n" << usage;
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    err << usage;
    return 2;
  }
  // equivalent compares the files themselves, so another spelling of the path or a link to the art
  // file is caught too. It needs files that exist, hence the exists test first.
  std::error_code ec;
  if (fs::exists(output, ec) && fs::equivalent(input, output, ec)) {
    err << "loomer import: the source would be written over the art file " << input << "\n";
    return 2;
  }
  ArtImage art;
  std::string error;
  if (!ReadArtFile(input, art, error)) {
    err << "loomer import: " << input << ": " << error << "\n";
    return 2;
  }
  for (const std::string& w : art.warnings) err << "warning: " << input << ": " << w << "\n";
  // A failed write leaves nothing.
  const std::string text = ImportArtSource(art, input);
  const WholeFileResult w =
      WriteWholeFile(output, [&](std::ostream& f, std::string&) { return static_cast<bool>(f << text); });
  if (!w.written) {
    err << "loomer import: cannot write " << output << (w.systemReason.empty() ? "" : ": " + w.systemReason) << "\n";
    return 2;
  }
  out << "wrote " << output << " (" << art.width << " x " << art.height << " cells)\n";
  return 0;
}

}  // namespace loomer
