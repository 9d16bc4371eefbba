#include "loomer/commands.h"
namespace loomer {
int CommandUnbuild(const Args&, std::ostream&, std::ostream& err) { err << "loomer unbuild: not yet\n"; return 2; }
int CommandList(const Args&, std::ostream&, std::ostream& err) { err << "loomer list: not yet\n"; return 2; }
int CommandCheck(const Args&, std::ostream&, std::ostream& err) { err << "loomer check: not yet\n"; return 2; }
}
