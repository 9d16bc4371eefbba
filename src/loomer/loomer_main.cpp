// loomer: the authoring toolkit's command line.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "loomer/commands.h"
#include "loomer/runtime/safe_output.h"

int main(int argc, char** argv) {
  loomer::Args args(argv + 1, argv + argc);
  // Standard output into a file or a pipe goes through a buffer that keeps
  // the reason a write failed (a terminal keeps its line at a time).
  static loomer::DescriptorBuffer redirected;
  std::streambuf* const terminal = std::cout.rdbuf();
  const bool intoFile = isatty(STDOUT_FILENO) == 0;
  if (intoFile) {
    redirected.Attach(STDOUT_FILENO);
    std::cout.rdbuf(&redirected);
  }
  int code = loomer::RunLoomer(args, std::cout, std::cerr);
  // What was asked for on standard output and could not all be written
  // there (a full disk, a closed pipe) is a failure like any other file's.
  std::cout.flush();
  const bool failed = intoFile ? !redirected.Flush() : !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
  if (failed) {
    const int why = intoFile ? redirected.Error() : 0;
    std::cerr << "loomer: cannot write the standard output" << (why != 0 ? std::string(": ") + std::strerror(why) : "")
              << "\n";
    if (code == 0 || code == 1) code = 2;
  }
  std::cout.rdbuf(terminal);
  return code;
}
