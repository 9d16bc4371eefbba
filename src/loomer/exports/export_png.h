// loomer export png: every frame's screen, in file order, as a picture in
// the PC's own font and colours. The screens are the ones `loomer list
// --screens` shows: each as it stands when the frames of a section are read
// from its start, one after the other.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "hosts/export/screen_png.h"
#include "loomer/commands/args.h"
#include "loomer/runtime/runtime_set.h"

namespace loomer {

// NAME-SS-PPPPPPPP.png: the set's name, the section number and the frame's
// position, padded so that the files sort in file order; a frame with a
// label (known where the export is made from a source) has it after them,
// NAME-SS-PPPPPPPP-LABEL.png, with any character a file name should not
// carry written as '_'.
std::string PictureFileName(const std::string& setName, int section, int32_t position,
                            const std::string& label = "");

struct PngExportOptions {
  exporthost::PictureOptions picture;
  bool mono = false;  // attributes as a monochrome adapter shows them
  // The frames' labels by (section number, position), from the source.
  std::map<std::pair<int, int32_t>, std::string> labels;
};

// Writes one picture per decoded frame into dir (made when missing). False
// with a message at the first picture that cannot be made; `written` lists
// the files written, in order.
bool ExportPngs(const RuntimeSet& set, const std::string& dir, const PngExportOptions& options,
                std::vector<std::string>& written, std::string& error);

// The same, reading the files frame by frame.
struct SetFiles;
bool ExportSetPngs(const SetFiles& set, const std::string& dir, const PngExportOptions& options,
                   std::vector<std::string>& written, std::string& error);

// loomer export png NAME|SOURCE.toml [-o DIR] [--cell-width 8|9] [--scale N] [--mono]
int CommandExport(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
