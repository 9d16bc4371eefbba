/*
 * Turns a Markdown deck into TOML source text and builds that in memory. Make reads the deck and
 * writes the source for both public ways in: ConvertMarkdown hands the text out, BuildMarkdown
 * passes it on to BuildSource. Since the builder then speaks of lines in the generated text, its
 * messages are mapped back through the origins kept with that text.
 */
#include "loomer/build/markdown_build.h"

#include "loomer/sources/markdown/deck.h"

namespace loomer::markdown {
namespace {

// The strict > means a name that is nothing but the ending, such as ".md", does not match.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() > end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

SourceError ErrorAt(const std::string& path, const Note& n) { return {path, n.at.line, n.at.column, n.message}; }

// A place in the generated source, as the deck's.
void TakeBack(SourceError& e, const std::string& path, const DeckSource& source) {
  e.file = path;
  if (e.line >= 1 && e.line <= static_cast<int>(source.origins.size())) {
    const Place p = source.origins[e.line - 1];
    e.line = p.line;
    e.column = p.column;
  } else {
    e.line = 0;
    e.column = 0;
  }
}

struct Made {
  DeckSource source;
  BuildResult result;
};

Made Make(const std::string& text, const std::string& path) {
  Made m;
  Deck deck;
  Note error;
  if (!ReadDeck(text, path, deck, error)) {
    m.result.errors.push_back(ErrorAt(path, error));
    // Files read before the fault are still told, so a watch can wait on them.
    m.result.inputs = deck.inputs;
    return m;
  }
  for (const Note& w : deck.warnings) m.result.warnings.push_back(ErrorAt(path, w));
  m.result.inputs = deck.inputs;
  m.result.name = deck.name;
  m.source = WriteDeckSource(deck, path);
  return m;
}

}  // namespace

bool IsMarkdownName(const std::string& name) { return EndsWith(name, ".md") || EndsWith(name, ".markdown"); }

Converted ConvertMarkdown(const std::string& text, const std::string& path) {
  Made m = Make(text, path);
  Converted c;
  c.toml = m.source.text;
  c.result = std::move(m.result);
  if (!c.result.ok()) c.toml.clear();
  return c;
}

BuildResult BuildMarkdown(const std::string& text, const std::string& path, bool strict) {
  Made m = Make(text, path);
  if (!m.result.ok()) return m.result;
  BuildResult r = BuildSource(m.source.text, path);
  for (SourceError& e : r.errors) TakeBack(e, path, m.source);
  for (SourceError& w : r.warnings) TakeBack(w, path, m.source);
  r.warnings.insert(r.warnings.begin(), m.result.warnings.begin(), m.result.warnings.end());
  r.inputs.insert(r.inputs.end(), m.result.inputs.begin(), m.result.inputs.end());
  // Applies only when the build itself succeeded; beside real errors the warnings stay warnings.
  if (strict && r.ok() && !r.warnings.empty()) {
    for (SourceError w : r.warnings) {
      w.message += " (an error with --strict)";
      r.errors.push_back(w);
    }
    r.warnings.clear();
  }
  // A failed result carries no sections, also when strict alone made it fail.
  if (!r.ok()) r.sections.clear();
  return r;
}

BuildResult BuildMarkdownFile(const std::string& path, bool strict) {
  std::string text, error;
  if (!ReadSourceText(path, text, error)) {
    BuildResult r;
    r.errors.push_back({path, 0, 0, error});
    r.fileTrouble = true;
    return r;
  }
  return BuildMarkdown(text, path, strict);
}

}  // namespace loomer::markdown
