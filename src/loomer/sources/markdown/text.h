// Text of a Markdown deck on the PC's screen: the source's lines (for the
// place of a fault), UTF-8 into code page 437 (a character the PC cannot
// show is an error, or the nearest one with a warning, as the theme says),
// and styled text set into lines of a width.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loomer/sources/markdown/front_matter.h"

namespace loomer::markdown {

// A fault in the deck, thrown to the top of the conversion.
struct DeckFault {
  Place at;
  std::string message;
};
[[noreturn]] void FailAt(Place at, const std::string& message);

// The deck's lines, for places of characters in them.
class SourceLines {
 public:
  explicit SourceLines(std::string_view text);
  // The place of the UTF-8 sequence `what` at or after `near` (its line and
  // byte column, as the parser gives them); `near` itself when it is not
  // found. Columns count characters.
  Place Find(Place near, std::string_view what) const;
  // A byte column of a line as a character column.
  int CharColumn(int line, int byteColumn) const;
  int Count() const { return static_cast<int>(lines_.size()); }
  std::string_view Line(int line) const;  // 1-based

 private:
  std::vector<std::string_view> lines_;
};

// The first fault of a text that is no UTF-8 deck: a NUL byte (a binary
// file) or bytes that are not UTF-8; line 0 when there is none.
Note TextProblem(std::string_view text);

// Converts UTF-8 to code page 437 bytes. A character without a glyph fails
// at its place, or (nearest) becomes the nearest one with a warning.
class PcText {
 public:
  PcText(const SourceLines& lines, bool nearest, std::vector<Note>& warnings)
      : lines_(lines), nearest_(nearest), warnings_(warnings) {}
  std::string Convert(std::string_view utf8, Place near);

 private:
  const SourceLines& lines_;
  bool nearest_;
  std::vector<Note>& warnings_;
};

// A character and its colour.
struct StyledChar {
  uint8_t ch;
  uint8_t attr;
};
using StyledText = std::vector<StyledChar>;
constexpr uint8_t kLineBreak = 0x0A;  // a hard line break inside styled text

void Append(StyledText& text, const std::string& bytes, uint8_t attr);

// Sets the text into lines of at most width characters, breaking at blanks
// (and at hard breaks); a word longer than the width is broken where it
// reaches it.
std::vector<StyledText> Wrap(const StyledText& text, int width);
// The widest word of the text (what a column must hold not to break one).
int WidestWord(const StyledText& text);

}  // namespace loomer::markdown
