#include "loomer/commands/whole_file.h"

#include "loomer/runtime/safe_output.h"

namespace loomer {

WholeFileResult WriteWholeFile(const std::string& name,
                               const std::function<bool(std::ostream& out, std::string& error)>& write) {
  WholeFileResult result;
  WholeFileStream file(name);
  if (!write(file.Stream(), result.writerError)) {
    // A text that could not be made is not put in place.
    result.systemReason = file.Abandon();
    return result;
  }
  result.systemReason = file.Finish();
  result.written = result.systemReason.empty();
  return result;
}

}  // namespace loomer
