// loomer convert (a deck as the TOML source it becomes) and loomer themes.
#include <sstream>

#include "loomer/build/build.h"
#include "loomer/commands/subcommands.h"
#include "loomer/build/markdown_build.h"
#include "loomer/sources/markdown/theme.h"
#include "loomer/commands/whole_file.h"

namespace loomer {

// Returns 0 on success, 1 when the deck has errors, and 2 for bad arguments or a file that cannot
// be read or written.
int CommandConvert(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage = "Usage: loomer convert DECK.md [-o SOURCE.toml] [--strict]\n";
  std::string deck, target;
  bool strict = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" || args[i] == "--output") {
      if (i + 1 >= args.size()) {
        err << "loomer convert: -o needs a file name\n" << usage;
        return 2;
      }
      target = args[++i];
    } else if (args[i] == "--strict") {
      strict = true;
    } else if (deck.empty() && !args[i].empty() && args[i][0] != '-') {
      deck = args[i];
    } else {
      err << "loomer convert: unexpected argument \"" << args[i] << "\"\n" << usage;
      return 2;
    }
  }
  if (deck.empty()) {
    err << usage;
    return 2;
  }
  if (!markdown::IsMarkdownName(deck)) {
    err << "loomer convert: " << deck << " is not a Markdown deck (.md or .markdown)\n";
    return 2;
  }
  // Refusing every Markdown name also keeps a slip such as "talk.md -o talk.md" from replacing the
  // deck.
  if (!target.empty() && markdown::IsMarkdownName(target)) {
    err << "loomer convert: the source is written as TOML; name it .toml, not " << target << "\n";
    return 2;
  }
  std::string text, error;
  if (!ReadSourceText(deck, text, error)) {
    err << deck << ": " << error << "\n";
    return 2;
  }
  // The TOML comes from this conversion alone. The build that follows serves only for its errors
  // and warnings, is skipped when the conversion failed, and is the only step that is given
  // strict.
  markdown::Converted c = markdown::ConvertMarkdown(text, deck);
  // What the source builds is what the deck builds: its faults too.
  BuildResult built = c.result.ok() ? markdown::BuildMarkdown(text, deck, strict) : c.result;
  if (!built.ok()) {
    err << built.ErrorText();
    return 1;
  }
  // Warnings go to err, so that without -o the standard output holds nothing but the TOML and can
  // be redirected to a file.
  for (const SourceError& w : built.warnings) err << "warning: " << w.Text() << "\n";
  if (target.empty()) {
    out << c.toml;
    return 0;
  }
  const WholeFileResult w = WriteWholeFile(target, [&](std::ostream& o, std::string&) {
    o << c.toml;
    return true;
  });
  if (!w.written) {
    err << "loomer convert: cannot write " << target << (w.systemReason.empty() ? "" : ": " + w.systemReason) << "\n";
    return 2;
  }
  out << "wrote " << target << "\n";
  return 0;
}

// With a name it prints that theme's TOML, without one a line for each built-in theme.
int CommandThemes(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1) {
    err << "Usage: loomer themes [NAME]\n";
    return 2;
  }
  if (args.size() == 1) {
    const std::optional<std::string> text = markdown::BuiltInThemeText(args[0]);
    if (!text) {
      // BuiltInThemeText gives no reason when it finds nothing, so BuiltInTheme is called just for
      // its message and the theme is dropped.
      markdown::Theme t;
      std::string error;
      markdown::BuiltInTheme(args[0], t, error);
      err << "loomer themes: " << error << "\n";
      return 2;
    }
    out << *text;
    return 0;
  }
  for (const std::string& name : markdown::BuiltInThemeNames()) {
    markdown::Theme t;
    std::string error;
    if (!markdown::BuiltInTheme(name, t, error)) {
      err << "loomer themes: " << error << "\n";
      return 2;
    }
    // Descriptions start at column 11: "mono" gets six spaces. A name of ten or more characters
    // gets one, and the test keeps the unsigned 10 - size() from wrapping.
    out << name << std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') << t.description << "\n";
  }
  out << "\nA deck names one in its front matter (theme: mono), or a theme file of its own (theme: talk.toml,\n"
         "starting from one of these with base = \"classic\"). 'loomer themes NAME' prints a theme's TOML.\n";
  return 0;
}

}  // namespace loomer
