// Markdown decks as a loomer source: `loomer build talk.md` and every other
// command that takes a source read a deck through these. The deck becomes
// the TOML source `loomer convert` writes, built as any source is, with
// every place the builder names taken back to the deck's line and column.
#pragma once
#include <string>

#include "loomer/build/build.h"

namespace loomer::markdown {

// NAME ends in ".md" or ".markdown".
bool IsMarkdownName(const std::string& name);

// The TOML source the deck becomes, or the errors (with the deck's places).
struct Converted {
  std::string toml;
  BuildResult result;  // errors, warnings and the files read; no sections
};
Converted ConvertMarkdown(const std::string& text, const std::string& path);

// Builds the deck in memory. With strict, every warning is an error.
BuildResult BuildMarkdown(const std::string& text, const std::string& path, bool strict = false);

// Reads the file and builds it in memory.
BuildResult BuildMarkdownFile(const std::string& path, bool strict = false);

}  // namespace loomer::markdown
