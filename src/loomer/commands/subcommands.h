// The loomer program's subcommands. Each takes its arguments (after the
// subcommand's name) and writes to out and err; the result is the exit code.
// The exports' subcommands are declared with their exports (exports/).
#pragma once
#include <ostream>

#include "loomer/commands/args.h"

namespace loomer {

int CommandBuild(const Args& args, std::ostream& out, std::ostream& err);
int CommandUnbuild(const Args& args, std::ostream& out, std::ostream& err);
int CommandList(const Args& args, std::ostream& out, std::ostream& err);
int CommandPlay(const Args& args, std::ostream& out, std::ostream& err);
int CommandImport(const Args& args, std::ostream& out, std::ostream& err);
int CommandNew(const Args& args, std::ostream& out, std::ostream& err);
int CommandCheck(const Args& args, std::ostream& out, std::ostream& err);
// Markdown decks (markdown_commands.cpp).
int CommandConvert(const Args& args, std::ostream& out, std::ostream& err);
int CommandThemes(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
