// A fault found in a source, at its place in the text.
#pragma once
#include <string>

namespace loomer {

struct SourceError {
  std::string file;  // the source's name as given
  int line = 0;      // 1-based; 0 when the fault has no place in the text
  int column = 0;
  std::string message;
  // "file:line:column: message"
  std::string Text() const;
};

}  // namespace loomer
