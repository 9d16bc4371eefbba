// The front matter at the top of a Markdown deck: a YAML block between two
// "---" lines, as the terminal slide tools write it. What Lessonloom reads of
// it is flat `key: value` pairs; a key it does not know is ignored with a
// warning, and so is a nested value it has no use for.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace loomer::markdown {

struct Place {
  int line = 0;    // 1-based in the .md file; 0: no place
  int column = 0;  // 1-based, in characters
};

struct Note {
  Place at;
  std::string message;
};

struct FrontMatter {
  bool present = false;
  int endLine = 0;  // the line of the closing "---" (the Markdown starts after it)
  std::string title, subtitle, author, date, event, location;
  Place titleAt;
  std::optional<std::string> theme;
  Place themeAt;
  std::optional<int> slideLevel;
  Place slideLevelAt;
  std::optional<bool> contents;
  std::optional<std::string> contentsKey, exitKey, name;
  Place contentsKeyAt, exitKeyAt, nameAt;
  std::vector<Note> warnings;
};

// Reads the front matter of text, if it starts with one. False with the
// error (an unclosed block, YAML that does not parse, a value of the wrong
// kind).
bool ReadFrontMatter(const std::string& text, FrontMatter& out, Note& error);

}  // namespace loomer::markdown
