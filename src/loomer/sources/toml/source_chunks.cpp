#include "loomer/sources/toml/source_chunks.h"

#include <string>

namespace loomer {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsBareKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The rest of a line after a header or a value: blanks, a comment, the end.
bool OnlyCommentLeft(std::string_view rest) {
  for (char c : rest) {
    if (c == '#') return true;
    if (!IsBlank(c) && c != '\r' && c != '\n') return false;
  }
  return true;
}

}  // namespace

SourceLineKind HeaderKind(std::string_view h) {
  const bool array = h.size() >= 2 && h[1] == '[';
  size_t i = array ? 2 : 1;
  std::string path;
  for (;;) {
    while (i < h.size() && IsBlank(h[i])) ++i;
    const size_t start = i;
    while (i < h.size() && IsBareKeyChar(h[i])) ++i;
    if (i == start) return SourceLineKind::kUnsure;  // a quoted key, or no key
    path.append(h.substr(start, i - start));
    while (i < h.size() && IsBlank(h[i])) ++i;
    if (i < h.size() && h[i] == '.') {
      path += '.';
      ++i;
      continue;
    }
    break;
  }
  if (i >= h.size() || h[i] != ']') return SourceLineKind::kUnsure;
  ++i;
  if (array) {
    if (i >= h.size() || h[i] != ']') return SourceLineKind::kUnsure;
    ++i;
  }
  if (!OnlyCommentLeft(h.substr(i))) return SourceLineKind::kUnsure;
  if (path == "section") return array ? SourceLineKind::kSectionHeader : SourceLineKind::kHeadHeader;
  if (path == "section.frame") return array ? SourceLineKind::kFrameHeader : SourceLineKind::kUnsure;
  if (path.compare(0, 14, "section.frame.") == 0) return SourceLineKind::kFramePartHeader;
  return SourceLineKind::kHeadHeader;
}

SourceLineKind HeaderFinder::Next(std::string_view line) {
  size_t i = 0;
  startedFree_ = state_ == State::kFree && depth_ == 0;
  if (startedFree_) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '[') return HeaderKind(line.substr(i));
  }
  while (i < line.size()) {
    const char c = line[i];
    if (state_ == State::kMultiBasic || state_ == State::kMultiLiteral) {
      const char quote = state_ == State::kMultiBasic ? '"' : '\'';
      if (c == '\\' && state_ == State::kMultiBasic) {
        i += 2;
        continue;
      }
      if (c != quote) {
        // Screens are long strings: skip to the next quote (or escape) at once.
        const size_t next = state_ == State::kMultiBasic ? line.find_first_of("\"\\", i) : line.find(quote, i);
        i = next == std::string_view::npos ? line.size() : next;
        continue;
      }
      size_t run = 0;
      while (i + run < line.size() && line[i + run] == quote) ++run;
      // Three quotes end the string; up to two more before them are its own.
      if (run >= 3) state_ = State::kFree;
      i += run > 5 ? 5 : run;
      continue;
    }
    if (c == '#') break;
    if (c == '"' || c == '\'') {
      if (line.substr(i, 3) == std::string(3, c)) {
        state_ = c == '"' ? State::kMultiBasic : State::kMultiLiteral;
        i += 3;
        continue;
      }
      // A one-line string: to its closing quote (an unclosed one is a fault
      // the reading reports).
      ++i;
      while (i < line.size() && line[i] != c) i += (c == '"' && line[i] == '\\') ? 2 : 1;
      ++i;
      continue;
    }
    if (c == '[' || c == '{') ++depth_;
    if ((c == ']' || c == '}') && depth_ > 0) --depth_;
    ++i;
  }
  return SourceLineKind::kText;
}

std::optional<std::string_view> BaseOfLine(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string_view rest = line.substr(i);
  if (rest.substr(0, 4) == "base")
    rest.remove_prefix(4);
  else if (rest.substr(0, 6) == "\"base\"" || rest.substr(0, 6) == "'base'")
    rest.remove_prefix(6);
  else
    return std::nullopt;
  i = 0;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i >= rest.size() || rest[i] != '=') return std::nullopt;
  ++i;
  while (i < rest.size() && IsBlank(rest[i])) ++i;
  if (i >= rest.size() || (rest[i] != '"' && rest[i] != '\'')) return std::nullopt;
  const char quote = rest[i];
  if (rest.substr(i, 3) == std::string(3, quote)) return std::nullopt;
  const size_t start = i + 1;
  const size_t end = rest.find(quote, start);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view value = rest.substr(start, end - start);
  // An escape would need reading; the builder reads the whole text when a
  // base it did not foresee is named.
  if (quote == '"' && value.find('\\') != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace loomer
