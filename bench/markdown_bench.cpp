// A Markdown deck of 1,000 slides (headings, paragraphs, lists, code, a
// table, a pause on every tenth) built in memory, against the TOML build of
// the same frames (the source loomer convert writes for it) in the same
// run. The goal: the deck in under a second, at most 1.5 times the TOML
// build (the counter "vs_toml" of BM_MarkdownDeck is that ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "loomer/build/build.h"
#include "loomer/build/markdown_build.h"

namespace {

std::string Deck(int slides) {
  std::string s = "---\ntitle: A long talk\nauthor: Bench\n---\n\n";
  for (int i = 0; i < slides; ++i) {
    s += "# Slide " + std::to_string(i) + "\n\n";
    s += "A paragraph of *text* with **strong** words and `code`, long enough to be wrapped over two lines of "
         "the screen by the layout.\n\n";
    s += "- first point\n- second point\n  - nested point\n\n";
    if (i % 10 == 0) s += "<!-- pause -->\n\n";
    if (i % 3 == 0) s += "```c\nint main(void) {\n    return 0;\n}\n```\n\n";
    if (i % 5 == 0) s += "| a | b |\n|---|--:|\n| one | 1 |\n| two | 2 |\n\n";
    s += "---\n\n";
  }
  return s;
}

const std::string& TheDeck() {
  static const std::string deck = Deck(1000);
  return deck;
}

const std::string& TheSource() {
  static const std::string toml = loomer::markdown::ConvertMarkdown(TheDeck(), "talk.md").toml;
  return toml;
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TomlOfTheSameFrames(benchmark::State& state) {
  for (auto _ : state) {
    loomer::BuildResult r = loomer::BuildSource(TheSource(), "talk.toml");
    if (!r.ok()) state.SkipWithError(r.ErrorText().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_TomlOfTheSameFrames)->Unit(benchmark::kMillisecond);

void BM_MarkdownDeck(benchmark::State& state) {
  double markdown = 0, toml = 0;
  for (auto _ : state) {
    loomer::BuildResult r;
    markdown += Seconds([&] { r = loomer::markdown::BuildMarkdown(TheDeck(), "talk.md"); });
    if (!r.ok()) state.SkipWithError(r.ErrorText().c_str());
    state.PauseTiming();
    toml += Seconds([&] { benchmark::DoNotOptimize(loomer::BuildSource(TheSource(), "talk.toml")); });
    state.ResumeTiming();
  }
  state.counters["vs_toml"] = toml > 0 ? markdown / toml : 0;
  state.counters["frames"] = 1000;
}
BENCHMARK(BM_MarkdownDeck)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {
// The deck's own part: read, laid out and written as TOML text.
void BM_MarkdownToSourceText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(loomer::markdown::ConvertMarkdown(TheDeck(), "talk.md"));
}
BENCHMARK(BM_MarkdownToSourceText)->Unit(benchmark::kMillisecond);
}  // namespace
