// Opening a file of the host for reading or writing, as the run's files and
// the authoring tools open them: only a regular file, and never a wait on a
// FIFO, a device or a socket that happens to bear the name. The reason a
// name cannot be opened comes back in plain words for the user.
#pragma once
#include <cstddef>
#include <string>

namespace pc {

// Opens hostPath with the open(2) flags given (O_CLOEXEC is added) and
// returns the descriptor, in blocking mode again once the file is known to
// be regular; -1 when it cannot be opened, with `reason` ("not found",
// "permission denied", "is a directory", "not a regular file (a FIFO)", ...)
// and `err` the errno that stands for it (EISDIR, or EINVAL for the other
// kinds that are not regular files).
int OpenRegularFile(const std::string& hostPath, int flags, std::string& reason, int& err);

// Reads the whole of a regular file of at most `limit` bytes into `bytes`:
// false with `reason` in plain words when it cannot be opened, is not a
// regular file (refused at once, never waited on), is larger than `limit`
// ("larger than 16 MB", counted as it is read, so a file that grows does not
// get past it either) or cannot be read.
bool ReadRegularFile(const std::string& hostPath, size_t limit, std::string& bytes, std::string& reason);

// A size in plain words: "16 MB", "64 KB", "100 bytes".
std::string SizeWords(size_t bytes);

// The plain words for an errno of open(2), as OpenRegularFile gives them.
std::string OpenFailureWords(int err);

}  // namespace pc
