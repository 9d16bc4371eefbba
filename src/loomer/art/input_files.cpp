/*
 * Reads a whole file into memory under a byte limit, working on the descriptor pc::OpenRegularFile
 * gives and closing it on each way out from there.
 */
#include "loomer/art/input_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pc/host_files.h"

namespace loomer {

bool ReadInputFile(const std::string& path, size_t maxBytes, const char* kind, std::vector<uint8_t>& bytes,
                   std::string& error) {
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(path, O_RDONLY, reason, err);
  if (fd < 0) {
    error = reason;
    return false;
  }
  bytes.clear();
  uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read loses no data, so the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    // Checked before the insert: a file of exactly maxBytes passes.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      error = "larger than " + std::to_string(maxBytes >> 20) + " MB, more than " + std::string(kind) + " holds";
      close(fd);
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}

}  // namespace loomer
