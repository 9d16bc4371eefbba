// The loomer program: its subcommands by name. A new subcommand is one more
// entry in the table of commands.cpp.
#pragma once
#include <ostream>

#include "loomer/commands/args.h"

namespace loomer {

int RunLoomer(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
