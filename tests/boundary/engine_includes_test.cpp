// The engine's boundary, checked mechanically: the engine folders include
// only the standard library's pure headers, pc/ headers and each other's
// headers. Anything that reaches the operating system or a host (files,
// streams, clocks, threads, terminals, windows) is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/includes.h"

namespace fs = std::filesystem;

namespace {

using boundary::Include;
using boundary::IncludesOf;

// The folders under src/ that the second test walks. A new engine folder belongs here and in
// kEngineIncludePrefixes: missing here, its sources go unread; missing there, its headers are
// refused.
const char* const kEngineFolders[] = {"state", "screen", "runfile", "player", "frames", "menus", "keys", "swapexec"};

// Standard headers that neither touch the operating system nor do I/O.
const std::set<std::string> kPureHeaders = {
    "algorithm",
    "array",
    "bit",
    "bitset",
    "cassert",
    "cctype",
    "cerrno",
    "charconv",
    "climits",
    "cmath",
    "compare",
    "concepts",
    "cstddef",
    "cstdint",
    "cstring",
    "deque",
    "exception",
    "functional",
    "initializer_list",
    "iterator",
    "limits",
    "list",
    "map",
    "memory",
    "new",
    "numeric",
    "optional",
    "set",
    "span",
    "stdexcept",
    "string",
    "string_view",
    "tuple",
    "type_traits",
    "unordered_map",
    "unordered_set",
    "utility",
    "variant",
    "vector",
    "cinttypes",
    "ranges",
    "numbers",
};

// The closing slash makes the prefix a whole folder name, so "pcx/a.h" does not pass as "pc/".
const char* const kEngineIncludePrefixes[] = {"pc/",     "state/", "screen/", "runfile/", "player/",
                                              "frames/", "menus/", "keys/",   "swapexec/"};

// Why an include is refused, or "" when the engine may use it.
std::string Refusal(const Include& inc) {
  // The form of the include picks the rule: quoted names are judged by folder, angled ones by the
  // list of pure headers. A pc/ header in angle brackets is therefore refused.
  if (!inc.angled) {
    // The prefix alone is not enough: "pc/../hosts/x.h" begins with "pc/" yet leads out of it, so
    // a name containing ".." is refused.
    for (const char* prefix : kEngineIncludePrefixes)
      if (inc.name.rfind(prefix, 0) == 0 && inc.name.find("..") == std::string::npos) return "";
    return "not a pc/ or engine header";
  }
  // Names must match exactly, and whatever is not listed is refused. A pure header the engine
  // starts to use has to be added to kPureHeaders first.
  if (kPureHeaders.count(inc.name) != 0) return "";
  return "not a pure standard header";
}

// Runs parser and rule together on single lines, so the second test's verdict on the real sources
// rests on cases seen to go both ways.
TEST(EngineIncludeRules, ClassifiesIncludes) {
  const struct {
    const char* text;
    bool allowed;
  } cases[] = {
      {"#include <cstdint>", true},
      {"#include <string>", true},
      {"  #  include   <vector>  // comment", true},
      {"#include \"pc/video.h\"", true},
      {"#include \"screen/screen.h\"", true},
      {"#include \"runfile/format.h\"", true},
      {"#include \"swapexec/swap_space.h\"", true},
      {"#include <unistd.h>", false},
      {"#include <fstream>", false},
      {"#include <cstdio>", false},
      {"#include <stdio.h>", false},
      {"#include <iostream>", false},
      {"#include <sstream>", false},
      {"#include <chrono>", false},
      {"#include <thread>", false},
      {"#include <ctime>", false},
      {"#include <filesystem>", false},
      {"#include <cstdlib>", false},
      {"#include <sys/stat.h>", false},
      {"#include <ncursesw/ncurses.h>", false},
      {"#include <ncurses.h>", false},
      {"#include <SDL2/SDL.h>", false},
      {"#include \"hosts/headless/headless_host.h\"", false},
      {"#include \"hosts/terminal/terminal_host.h\"", false},
      {"#include \"pc/../hosts/x.h\"", false},
      {"#include \"local.h\"", false},
  };
  for (const auto& c : cases) {
    const std::vector<Include> found = IncludesOf(c.text);
    // Stops the test unless exactly one directive was found, since found[0] is read next.
    ASSERT_EQ(found.size(), 1u) << c.text;
    EXPECT_EQ(Refusal(found[0]).empty(), c.allowed) << c.text;
  }
  // Lines that are not include directives are not taken for one.
  EXPECT_TRUE(IncludesOf("// #include <unistd.h> is not used here\nint x;  #include <thread>\n").empty());
}

TEST(EngineIncludeRules, EngineFoldersIncludeNoHostOrSystemHeader) {
  // LL_SOURCE_DIR is a macro the build has to define as the root of the source tree.
  const fs::path src = fs::path(LL_SOURCE_DIR) / "src";
  int filesRead = 0;
  std::vector<std::string> refused;
  for (const char* folder : kEngineFolders) {
    const fs::path dir = src / folder;
    // A renamed or removed folder fails here with its path, before the directory iterator would
    // throw on it.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string ext = entry.path().extension().string();
      // Other files in the folders, such as notes or build scripts, are passed over and do not
      // count as read.
      if (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc" && ext != ".inc") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      ASSERT_TRUE(in) << entry.path();
      std::stringstream text;
      text << in.rdbuf();
      ++filesRead;
      for (const Include& inc : IncludesOf(text.str())) {
        const std::string why = Refusal(inc);
        // Violations are gathered instead of asserted one by one, so a single run names each
        // offending include, in its own brackets or quotes and with the reason.
        if (!why.empty()) {
          const std::string shown = inc.angled ? "<" + inc.name + ">" : "\"" + inc.name + "\"";
          refused.push_back(fs::relative(entry.path(), src).string() + ": " + shown + " (" + why + ")");
        }
      }
    }
  }
  // The engine has sources in every folder; reading none would pass
  // vacuously.
  EXPECT_GT(filesRead, 14);
  // One line per violation, printed only when the final expectation fails.
  std::string list;
  for (const auto& r : refused) list += "  " + r + "\n";
  EXPECT_TRUE(refused.empty()) << "engine sources include forbidden headers:\n" << list;
}

}  // namespace
