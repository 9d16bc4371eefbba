// Opening a file of the host for reading or writing, as the run's files and
// the authoring tools open them: only a regular file, and never a wait on a
// FIFO, a device or a socket that happens to bear the name. The reason a
// name cannot be opened comes back in plain words for the user.
#pragma once
#include <string>

namespace pc {

// Opens hostPath with the open(2) flags given (O_CLOEXEC is added) and
// returns the descriptor, in blocking mode again once the file is known to
// be regular; -1 when it cannot be opened, with `reason` ("not found",
// "permission denied", "is a directory", "not a regular file (a FIFO)", ...)
// and `err` the errno that stands for it (EISDIR, or EINVAL for the other
// kinds that are not regular files).
int OpenRegularFile(const std::string& hostPath, int flags, std::string& reason, int& err);

// The plain words for an errno of open(2), as OpenRegularFile gives them.
std::string OpenFailureWords(int err);

}  // namespace pc
