// A file that appears whole or not at all: written under a temporary name
// of its own beside the final one (made new, never through a link), and
// renamed over the final name only when everything was written. A run that
// stops, fails or is interrupted leaves no half file behind.
#pragma once
#include <string>

namespace exporthost {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an output never committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Makes the temporary file beside path. False with a message.
  bool Create(const std::string& path, std::string& error);
  int Fd() const { return fd_; }
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& FinalPath() const { return final_; }
  // Writes every byte; false (errno set) when it could not.
  bool WriteAll(const void* data, size_t size);
  // Flushed to the disk, closed and renamed to the final name. False with
  // a message (the temporary file removed).
  bool Commit(std::string& error);
  // Closed and removed.
  void Abandon();

 private:
  int fd_ = -1;
  std::string temporary_;
  std::string final_;
};

// The name of the temporary file for path with the given unique part:
// DIR/.NAME.UNIQUE.part, hidden and beside it, so that the rename stays on
// one file system.
std::string TemporaryNameFor(const std::string& path, const std::string& unique);

}  // namespace exporthost
