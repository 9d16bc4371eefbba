/*
 * Joins name, place and message into one line, omitting the place without a line.
 */
#include "loomer/model/source_error.h"

#include <sstream>

namespace loomer {

std::string SourceError::Text() const {
  std::ostringstream o;
  o << file;
  if (line > 0) o << ":" << line << ":" << column;
  o << ": " << message;
  return o.str();
}

}  // namespace loomer
