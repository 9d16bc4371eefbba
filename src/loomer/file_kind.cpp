/*
 * Asks the system what a path names and puts the answer into words for a message, with an empty
 * string for a regular file. Links are followed, so a link to a folder reads "is a directory" and
 * one whose target is gone "does not exist".
 */
#include "loomer/file_kind.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace loomer {

std::string NotARegularFile(const std::string& path) {
  struct stat st {};
  errno = 0;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return "does not exist";
    if (errno == ELOOP) return "leads through too many symbolic links";
    return std::string("cannot be opened (") + (errno != 0 ? std::strerror(errno) : "unknown error") + ")";
  }
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO";
  if (S_ISCHR(st.st_mode)) return "is a character device";
  if (S_ISBLK(st.st_mode)) return "is a block device";
  if (S_ISSOCK(st.st_mode)) return "is a socket";
  return "is not a regular file";
}

}  // namespace loomer
