/*
 * Answers the unbuild command with a message and exit code 2.
 */
#include "loomer/commands.h"
namespace loomer {
int CommandUnbuild(const Args&, std::ostream&, std::ostream& err) { err << "loomer unbuild: not yet\n"; return 2; }
}
