// Cutting a presentation's source at its table headers, so that the builder
// reads the head (every table but the frames) once and each frame with its
// own tables by itself, holding one frame's text and tree at a time.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace loomer {

// What a line of the source starts.
enum class SourceLineKind {
  kText,             // a key, a comment, or a line inside a string or a list
  kHeadHeader,       // [presentation], [defaults], [[layer]], [section.defaults], ...
  kSectionHeader,    // [[section]]
  kFrameHeader,      // [[section.frame]]
  kFramePartHeader,  // [section.frame.menu], [[section.frame.menu.choices]], ...
  kUnsure,           // a header the cutting does not follow (quoted keys, [section.frame])
};

// The kind of a header line (given from its first '[').
SourceLineKind HeaderKind(std::string_view header);

// Follows the source line by line, through strings (multi-line ones too) and
// lists that run over several lines, so that a '[' inside them is never
// taken for a header.
class HeaderFinder {
 public:
  // The next line, with or without its line end.
  SourceLineKind Next(std::string_view line);
  // The last line began outside every string and list.
  bool LineStartedFree() const { return startedFree_; }
  // The text so far ends outside every string and list (a source whose end
  // is inside one does not read as TOML).
  bool Closed() const { return state_ == State::kFree && depth_ == 0; }

 private:
  enum class State { kFree, kMultiBasic, kMultiLiteral };
  State state_ = State::kFree;
  int depth_ = 0;
  bool startedFree_ = true;
};

// The value of a line `base = "label"`, when the line is one.
std::optional<std::string_view> BaseOfLine(std::string_view line);

}  // namespace loomer
