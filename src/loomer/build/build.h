// Building a presentation's source (TOML, docs/source-format.md) into its
// runtime file set. Tests build sources inline with these, without a process:
//
//   loomer::BuildResult r = loomer::BuildToDirectory(R"(
//     [[section]]
//     [[section.frame]]
//     type = "A"
//     screen = "Hello"
//   )", dir.Path(), "DEMO");
//   ASSERT_TRUE(r.ok()) << r.ErrorText();     // dir/DEMO.!00 now exists
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "loomer/model/frame_defaults.h"
#include "loomer/model/source_error.h"
#include "loomer/runtime/built_section.h"

namespace loomer {

struct BuildResult {
  std::vector<SourceError> errors;    // empty when the build succeeded
  std::vector<SourceError> warnings;  // built all the same (an art file's own font, say)
  std::string name;                   // NAME of the files
  std::vector<BuiltSection> sections;
  // Position of every labelled frame: label -> (section number, position).
  std::map<std::string, std::pair<int, int32_t>> labels;
  // Position of every frame, in file order, by section number.
  std::map<int, std::vector<int32_t>> framePositions;
  // Every file the build read besides the source (art files), as paths
  // from the current directory: what a watch on the source also watches.
  std::vector<std::string> inputs;

  // The source could not be read or the files not written (not a fault in
  // the source).
  bool fileTrouble = false;
  // The source was read as one whole text rather than frame by frame (a
  // layout the cutting does not follow, such as a quoted key in a header,
  // or a fault TOML reports); its memory then grows with its size.
  bool readAsWhole = false;

  bool ok() const { return errors.empty(); }
  std::string ErrorText() const;
};

// Builds the source text in memory. sourceName is used in messages and, when
// the source names no presentation, gives NAME (its file name without a
// directory or ".toml").
BuildResult BuildSource(const std::string& sourceText, const std::string& sourceName = "inline.toml");

// Builds and writes NAME.!NN into dir (made when missing). nameOverride,
// when not empty, replaces NAME. Files are written beside their final
// names and renamed only when all are written, so a failed build leaves
// nothing behind.
BuildResult BuildToDirectory(const std::string& sourceText, const std::string& dir,
                             const std::string& nameOverride = "", const std::string& sourceName = "inline.toml");

// Reads the file and builds it into dir ("" = the source's directory),
// frame by frame: its memory does not grow with the number of frames but
// for labels and positions, kept only with keepPlaces.
// The files are flushed to the disk (fsync) before they are moved in
// unless they are not durable (a private folder's, read back at once).
// onLabel, when given, is told every label's place (section number,
// position) once the build is done, without a map of them in the result.
using LabelSink = std::function<void(std::string_view label, int section, int32_t position)>;
BuildResult BuildFile(const std::string& sourcePath, const std::string& dir, bool keepPlaces = true,
                      bool durable = true, const LabelSink* onLabel = nullptr);

// The whole text of a source file. False, with `error` saying why ("cannot
// read the source: is a directory; did you mean show/show.toml?"), for a
// name that is no regular file or a file that cannot be read to its end.
bool ReadSourceText(const std::string& sourcePath, std::string& text, std::string& error);

// Writes built sections as NAME.!NN into dir, all or nothing. Returns an
// error message, or "" on success.
std::string WriteSections(const std::string& dir, const std::string& name, const std::vector<BuiltSection>& sections);

}  // namespace loomer
