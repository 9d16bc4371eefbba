/*
 * Chooses a subcommand by the first argument and hands it the arguments that follow, with the two
 * output streams. One table drives the dispatch, the general help, each command's own help and the
 * guess at a mistyped name, so an entry added there appears in all four. Help that was asked for
 * goes to out with code 0; help or a message brought on by a wrong call goes to err with code 2.
 * Otherwise the exit code is whatever the subcommand returns.
 */
#include "loomer/commands.h"

#include "hosts/common/near_names.h"
#include "loomer/commands/recording_source.h"

#include "lessonloom_version.h"
#include "loomer/commands/subcommands.h"
#include "loomer/exports/export_png.h"

namespace loomer {
namespace {

// One row stands for one form of a command, so several rows may share a name. The rows are filled
// by position, so the order of the fields here must match the table. exits comes last and has a
// default: a row may leave it out, as export png does, and its help then has no line of exit
// codes.
struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(const Args&, std::ostream&, std::ostream&);
  const char* exits = "";  // what the exit codes mean, for --help
};

// Rows of one name must give the same run function, since dispatch calls the first row that
// matches: "export pdf" runs through the export png row, and the word pdf reaches CommandExport as
// its first argument. The order of the rows is also the order of the help.
const Command kCommands[] = {
    {"build", "loomer build SOURCE [-o DIR] [--strict]",
     "build a source file (.toml, or a Markdown deck .md) into NAME.!00, NAME.!01, ... (--strict: a deck's warnings are "
     "errors)",
     CommandBuild,
     "0 built (warnings tell what check finds), 1 an error in the source, 2 the source could not be read or the files "
     "not written"},
    {"unbuild", "loomer unbuild NAME [-o SOURCE]",
     "take a runtime file set apart into a source file (standard output without -o)", CommandUnbuild,
     "0 written, 2 the set could not be read, holds a file without a first frame, or the source not written"},
    {"play", "loomer play SOURCE [--start LABEL] [--watch] [player options...] [-- R SECONDS]",
     "build into a private folder and play (--watch: again after every save, at the frame showing)", CommandPlay,
     "the player's exit code; 1 an error in the source, 2 wrong arguments, an unknown label, or a source that cannot "
     "be read"},
    {"import", "loomer import FILE.ans|FILE.bin|FILE.xb -o SOURCE.toml",
     "an art file's picture as a frame's source, to edit as text", CommandImport,
     "0 written, 2 the art file could not be read or taken, or the source not written"},
    {"import",
     "loomer import SESSION.cast -o SOURCE.toml [--idle MS] [--waits keys|any|timed] [--speed FACTOR] "
     "[--max-wait SECONDS] [--crop COL,ROW]",
     "a terminal recording (asciicast v1 or v2) as a presentation of its screens", CommandImport,
     "0 written, 2 the recording could not be read or taken, or the source not written"},
    {"record",
     "loomer record -o SOURCE.toml [--idle MS] [--keys SCRIPT] [--keys-file FILE] [--virtual-time] "
     "[--waits keys|any|timed] [--speed FACTOR] [--max-wait SECONDS] -- COMMAND [ARGS...]",
     "run a program in a terminal of 80 x 25 and write a presentation of its screens (Ctrl-] stops)", CommandRecord,
     "0 written, 2 wrong arguments or the source not written, 127 the command was not found (nothing written)"},
    {"new", "loomer new NAME", "write a small starter presentation into the folder NAME", CommandNew,
     "0 written, 2 a NAME that exists already or cannot be a runtime file's name, or files not written"},
    {"convert", "loomer convert DECK.md [-o SOURCE.toml] [--strict]",
     "write the TOML source a Markdown deck becomes (standard output without -o); it builds the same files",
     CommandConvert, "0 written, 1 an error in the deck, 2 the deck could not be read or the source not written"},
    {"themes", "loomer themes [NAME]", "list the built-in themes of Markdown decks (with NAME: print that theme's TOML)",
     CommandThemes, "0 listed, 2 no such theme"},
    {"list", "loomer list NAME|SOURCE.toml [--screens]",
     "show every frame of every section file as a table (of a source: with labels)", CommandList,
     "0 listed, 1 an error in the source, 2 the set or the source could not be read"},
    {"check", "loomer check NAME|SOURCE.toml", "find what would make the player stop or misbehave", CommandCheck,
     "0 no problems, 1 problems found, 2 the set could not be read"},
    {"export", "loomer export png NAME|SOURCE.toml [-o DIR] [--cell-width 8|9] [--scale N] [--mono]",
     "every frame's screen, in file order, as a PNG picture", CommandExport},
    {"export", "loomer export html NAME|SOURCE.toml -o FILE [--repeat] [--no-logo] [--advance SECONDS] [--mono]",
     "the presentation and the web player in one self-contained page (--player: the player alone)", CommandExport},
    {"export",
     "loomer export video NAME|SOURCE.toml -o FILE.mp4|FILE.webm [--keys KEYS] [--keys-file FILE] [--scale N] "
     "[--fps N] [--lossless] [--max-time MS]",
     "the presentation played with the keys given, as a video with its sound", CommandExport,
     "the player's exit code when no video was written; 1 an error in the source, 2 wrong arguments"},
    {"export",
     "loomer export pdf NAME|SOURCE.toml -o FILE.pdf [--notes] [--per-page 1|2|4|6] [--paper a4|letter] "
     "[--keys KEYS] [--keys-file FILE]",
     "every frame's screen (or a walk's, in its order) as a page of a PDF handout whose text can be searched",
     CommandExport,
     "0 written, 1 the set could not be read or the file not written (or an error in the source), 2 wrong "
     "arguments"},
};

void Usage(std::ostream& o) {
  o << "loomer: builds, lists and checks Lessonloom runtime files.\n\nUsage:\n";
  // Prints one entry per row, so export appears four times, once for each of its forms.
  for (const Command& c : kCommands) o << "  " << c.usage << "\n      " << c.summary << "\n";
  o << "\nNAME is a runtime file set: NAME.!00 (or any one of its section files).\n"
       "Run 'loomer COMMAND --help' for one command, 'loomer --version' for the version.\n";
}

}  // namespace

int RunLoomer(const Args& args, std::ostream& out, std::ostream& err) {
  // Must come before the tests below, which read args[0].
  if (args.empty()) {
    Usage(err);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return 0;
  }
  if (args[0] == "--version") {
    out << "loomer " << lessonloom::kVersion << "\n" << lessonloom::kCopyrightLines;
    return 0;
  }
  for (const Command& c : kCommands) {
    if (args[0] != c.name) continue;
    // The subcommand's own name is dropped: "build talk.md --strict" gives rest = {"talk.md",
    // "--strict"}.
    Args rest(args.begin() + 1, args.end());
    // Help is looked for before the command runs, so asking for it starts no work, whatever the
    // other arguments are.
    for (const std::string& a : rest)
      if (a == "--help" || a == "-h") {
        // Every form of the command (export has one per kind of file).
        for (const Command& form : kCommands) {
          if (args[0] != form.name) continue;
          out << "Usage: " << form.usage << "\n  " << form.summary << "\n";
          // A row without exits holds "", whose first character is the terminating 0.
          if (*form.exits != 0) out << "Exit codes: " << form.exits << "\n";
        }
        return 0;
      }
    return c.run(rest, out, err);
  }
  std::vector<std::string> names;
  for (const Command& c : kCommands) names.emplace_back(c.name);
  // An empty answer means no name was close enough; the whole help is then printed instead of a
  // guess.
  const std::string near = hostcommon::NearestName(args[0], names);
  err << "loomer: unknown command \"" << args[0] << "\"";
  if (!near.empty()) {
    // A slip of the fingers: the command meant, not the whole help.
    err << " (did you mean \"" << near << "\"?); loomer --help lists the commands\n";
    return 2;
  }
  err << "\n\n";
  Usage(err);
  return 2;
}

}  // namespace loomer
