// loomer build: a source built into its runtime files, with what check
// finds in them told as warnings.
#include <filesystem>

#include "loomer/build/build.h"
#include "loomer/build/markdown_build.h"
#include "loomer/commands/check.h"
#include "loomer/commands/subcommands.h"
#include "loomer/runtime/frame_walk.h"

namespace loomer {

int CommandBuild(const Args& args, std::ostream& out, std::ostream& err) {
  std::string source, dir;
  bool strict = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--strict") {
      strict = true;
    } else if (args[i] == "-o" || args[i] == "--output") {
      if (i + 1 >= args.size()) {
        err << "loomer build: -o needs a directory\n";
        return 2;
      }
      dir = args[++i];
    } else if (source.empty() && (args[i].empty() || args[i][0] != '-')) {
      source = args[i];
    } else {
      err << "loomer build: unexpected argument \"" << args[i] << "\"\nUsage: loomer build SOURCE [-o DIR]\n";
      return 2;
    }
  }
  if (source.empty()) {
    err << "Usage: loomer build SOURCE [-o DIR]\n";
    return 2;
  }
  if (strict && !markdown::IsMarkdownName(source)) {
    err << "loomer build: --strict is for Markdown decks (.md)\n";
    return 2;
  }
  BuildResult r;
  if (markdown::IsMarkdownName(source)) {
    // Built whole in memory, then written all or nothing.
    r = markdown::BuildMarkdownFile(source, strict);
    if (r.ok()) {
      const std::string into = dir.empty() ? std::filesystem::path(source).parent_path().string() : dir;
      if (const std::string bad = WriteSections(into.empty() ? "." : into, r.name, r.sections); !bad.empty()) {
        r.errors.push_back({source, 0, 0, bad});
        r.fileTrouble = true;
      }
    }
  } else {
    r = BuildFile(source, dir, false);
  }
  if (!r.ok()) {
    err << r.ErrorText();
    return r.fileTrouble ? 2 : 1;
  }
  for (const SourceError& w : r.warnings) err << "warning: " << w.Text() << "\n";
  for (const BuiltSection& s : r.sections)
    out << "wrote " << r.name << ".!" << (s.number < 10 ? "0" : "") << s.number << " (" << s.size << " bytes)\n";
  // What check would say of the new files is worth telling at once; the
  // files are written all the same, since a test may want them so.
  if (r.name.size() > 8) err << "warning: the name " << r.name << " is longer than the 8 characters of a DOS name\n";
  SetFiles set;
  std::string error;
  const std::string outDir = dir.empty() ? std::filesystem::path(source).parent_path().string() : dir;
  const std::string base = (std::filesystem::path(outDir.empty() ? "." : outDir) / r.name).string();
  if (FindRuntimeSet(base, set, error)) {
    // A section file left from an earlier build would still be played by a
    // link to its number, and would hide check's "does not exist".
    for (const SectionRef& f : set.sections) {
      bool built = false;
      for (const BuiltSection& s : r.sections) built = built || s.number == f.number;
      if (!built)
        err << "warning: " << f.path
            << " is not part of this build (left from an earlier one?); the player can still reach it\n";
    }
    std::vector<Finding> findings;
    size_t frames = 0;
    if (!CheckSet(set, findings, frames, error)) err << "warning: " << error << "\n";
    for (const Finding& f : findings) err << "warning: " << f.Text() << "\n";
  }
  return 0;
}

}  // namespace loomer
