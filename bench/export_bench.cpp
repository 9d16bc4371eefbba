// Exporting pictures: `loomer export png` of a 100-frame presentation
// against drawing the same screens one by one with the ansilove command
// (one process per screen, as a script around it would). Both write their
// PNG files to a scratch directory; the figure is the time per 100 screens.
// Also: drawing one screen through the recordings' glyph atlas, the step a
// GIF recording takes for every picture.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/export/screen_raster.h"
#include "loomer/build/build.h"
#include "loomer/exports/export_png.h"
#include "loomer/runtime/runtime_set.h"

namespace {

constexpr int kFrames = 100;

const char* const kColours[] = {"yellow on blue",       "white on red",          "black on cyan",
                                "light green on black", "light grey on magenta", "brown on green"};

// Frame i: 25 full rows of text over two colour bands, each screen new.
std::string FrameSource(int i) {
  std::string s = "[[section.frame]]\ntype = \"T\"\nwait = 0\n";
  s += "attr = \"" + std::string(kColours[i % 6]) + "\"\n";
  s += "fill = [ { rect = [1, 1, 80, 12], attr = \"" + std::string(kColours[(i + 3) % 6]) + "\", char = \"▒\" } ]\n";
  s += "screen = '''\n";
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) s += static_cast<char>('!' + (i * 7 + row * 3 + col) % 90);
    s += "\n";
  }
  s += "'''\n";
  return s;
}

struct Scratch {
  std::string dir;
  loomer::RuntimeSet set;
  bool ok = false;
};

// Built once per process: the presentation, its decoded frames, and each
// screen as a 4,000-byte file for the command.
Scratch& Presentation() {
  static Scratch scratch;
  if (!scratch.dir.empty()) return scratch;
  scratch.dir = (std::filesystem::temp_directory_path() / ("ll_export_bench_" + std::to_string(::getpid()))).string();
  std::atexit([] { std::filesystem::remove_all(scratch.dir); });
  std::string source = "[presentation]\nname = \"PICS\"\n[[section]]\n";
  for (int i = 0; i < kFrames; ++i) source += FrameSource(i);
  if (!loomer::BuildToDirectory(source, scratch.dir).ok()) return scratch;
  std::string error;
  if (!loomer::LoadRuntimeSet(scratch.dir + "/PICS", scratch.set, error)) return scratch;
  std::filesystem::create_directories(scratch.dir + "/screens");
  int n = 0;
  for (const loomer::DecodedFrame& f : scratch.set.sections[0].frames) {
    std::ofstream out(scratch.dir + "/screens/" + std::to_string(n++) + ".bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.screen.data()), 4000);
  }
  scratch.ok = n == kFrames;
  return scratch;
}

void BM_LoomerExportPng100Frames(benchmark::State& state) {
  Scratch& s = Presentation();
  if (!s.ok) {
    state.SkipWithError("cannot build the presentation");
    return;
  }
  loomer::PngExportOptions options;
  options.picture.cellWidth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::string> written;
    std::string error;
    if (!loomer::ExportPngs(s.set, s.dir + "/ours", options, written, error) || written.size() != kFrames) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_LoomerExportPng100Frames)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnsiloveCommand100Screens(benchmark::State& state) {
  Scratch& s = Presentation();
  if (!s.ok) {
    state.SkipWithError("cannot build the presentation");
    return;
  }
  std::filesystem::create_directories(s.dir + "/theirs");
  const std::string bits = std::to_string(state.range(0));
  for (auto _ : state) {
    for (int n = 0; n < kFrames; ++n) {
      const std::string command = "/usr/bin/ansilove -q -t bin -c 80 -f 80x25 -b " + bits + " -o '" + s.dir +
                                  "/theirs/" + std::to_string(n) + ".png' '" + s.dir + "/screens/" + std::to_string(n) +
                                  ".bin' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("the ansilove command failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
// Real time: the work is done in child processes.
BENCHMARK(BM_AnsiloveCommand100Screens)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordingRasterOneScreen(benchmark::State& state) {
  Scratch& s = Presentation();
  exporthost::GlyphAtlas atlas;
  std::string error;
  if (!s.ok || !exporthost::MakeGlyphAtlas({}, atlas, error)) {
    state.SkipWithError("cannot set up");
    return;
  }
  std::vector<uint8_t> pixels;
  size_t i = 0;
  for (auto _ : state) {
    exporthost::RasterScreen(atlas, s.set.sections[0].frames[i++ % kFrames].screen.data(), pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordingRasterOneScreen);

}  // namespace
