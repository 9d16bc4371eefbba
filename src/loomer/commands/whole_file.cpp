#include "loomer/commands/whole_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace loomer {
namespace {

std::string Reason(int error) { return error != 0 ? std::strerror(error) : ""; }

// Writes into `path` as it is: false when the text could not be made or
// the stream failed.
bool WriteInto(const std::string& path, const std::function<bool(std::ostream&, std::string&)>& write,
               WholeFileResult& result) {
  errno = 0;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  bool done = f && write(f, result.writerError);
  f.close();
  if (!f) {
    done = false;
    result.systemReason = Reason(errno);
  }
  return done;
}

}  // namespace

WholeFileResult WriteWholeFile(const std::string& name,
                               const std::function<bool(std::ostream& out, std::string& error)>& write) {
  namespace fs = std::filesystem;
  WholeFileResult result;
  std::error_code ec;
  const fs::file_status status = fs::status(name, ec);
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    result.written = WriteInto(name, write, result);
    return result;
  }
  const std::string tmp = name + ".part";
  if (WriteInto(tmp, write, result)) {
    fs::rename(tmp, name, ec);
    if (!ec) {
      result.written = true;
      return result;
    }
    result.systemReason = ec.message();
  }
  fs::remove(tmp, ec);
  return result;
}

}  // namespace loomer
