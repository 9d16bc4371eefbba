// Placeholder until the terminal host lands.
#include "hosts/terminal/terminal_host.h"

std::unique_ptr<pc::Host> MakeTerminalHost(const TerminalOptions&) { return nullptr; }
