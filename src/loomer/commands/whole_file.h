// Writing a file that is either whole or not there at all: written in a
// run folder beside its name and renamed onto it once complete
// (safe_output.h), so that a failed write leaves nothing. A name that is there and is neither a regular file nor a folder
// (a device such as /dev/null or /dev/stdout, a named pipe) is written into
// as it is, never replaced by a file.
#pragma once
#include <functional>
#include <ostream>
#include <string>

namespace loomer {

struct WholeFileResult {
  bool written = false;
  std::string writerError;   // what write() said when it could not make the text
  std::string systemReason;  // why the file could not be written ("" when the system gave none)
};

// write() writes the text and returns false (with its own error) when it
// cannot make it.
WholeFileResult WriteWholeFile(const std::string& name,
                               const std::function<bool(std::ostream& out, std::string& error)>& write);

}  // namespace loomer
