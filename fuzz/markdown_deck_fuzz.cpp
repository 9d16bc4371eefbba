// Arbitrary bytes as a Markdown deck, built in memory through the TOML
// source it becomes: nothing may crash, hang or write outside a buffer; a
// deck refused is refused with a message, and one taken builds section 00
// and the source that convert writes builds the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "loomer/build/build.h"
#include "loomer/build/markdown_build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string deck(reinterpret_cast<const char*>(data), size);
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown(deck, "fuzz.md");
  if (!r.ok()) {
    for (const loomer::SourceError& e : r.errors)
      if (e.message.empty() || e.line < 0 || e.column < 0) std::abort();
    return 0;
  }
  if (r.sections.empty() || r.sections[0].number != 0 || r.sections[0].bytes.empty()) std::abort();
  const loomer::markdown::Converted c = loomer::markdown::ConvertMarkdown(deck, "fuzz.md");
  const loomer::BuildResult again = loomer::BuildSource(c.toml, "fuzz.toml");
  if (!again.ok() || again.sections.size() != r.sections.size()) std::abort();
  for (size_t i = 0; i < r.sections.size(); ++i)
    if (again.sections[i].bytes != r.sections[i].bytes) std::abort();
  return 0;
}
