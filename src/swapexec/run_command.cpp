// Placeholder until this routine family is built.
#include "swapexec/run_command.h"

int16_t RunCommandSwapped(const std::string&, const std::string&) { return 0; }
