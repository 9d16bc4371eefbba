// The loomer program's subcommands. Each takes its arguments (after the
// subcommand's name) and writes to out and err; the result is the exit code.
// A new subcommand is one more entry in the table of commands.cpp.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace loomer {

using Args = std::vector<std::string>;

int RunLoomer(const Args& args, std::ostream& out, std::ostream& err);

// A whole number of one to three digits, as the commands' options take them.
bool ParseSmallNumber(const std::string& text, int& value);

int CommandBuild(const Args& args, std::ostream& out, std::ostream& err);
int CommandUnbuild(const Args& args, std::ostream& out, std::ostream& err);
int CommandList(const Args& args, std::ostream& out, std::ostream& err);
int CommandPlay(const Args& args, std::ostream& out, std::ostream& err);
int CommandImport(const Args& args, std::ostream& out, std::ostream& err);
int CommandNew(const Args& args, std::ostream& out, std::ostream& err);
int CommandCheck(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
