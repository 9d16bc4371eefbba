// What kind of thing a path names, for the messages of commands that read
// a file: the real reason a path cannot be read as one.
#pragma once
#include <string>

namespace loomer {

// "" when path names a regular file (through symbolic links); otherwise why
// it is not one, as words that follow "it": "is a directory", "is a FIFO",
// "does not exist", "leads through too many symbolic links", ...
std::string NotARegularFile(const std::string& path);

}  // namespace loomer
