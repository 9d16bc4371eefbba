// Playback speed: a long presentation of full-screen frames played in
// virtual time by the headless host, in process. Frames per second is the
// figure that matters (items_per_second); the goal is at least 200,000.
// Also: start-up to the first frame on screen, in process.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "hosts/headless/headless_host.h"
#include "loomer/build.h"
#include "pc/machine.h"
#include "player/run_state.h"
#include "player/startup.h"

namespace {

constexpr int kFrames = 400;

const char* const kColours[] = {"yellow on blue", "white on red", "black on cyan", "light green on black",
                                "light grey on magenta", "brown on green"};

// Frame i: 25 full rows of text and two colour bands, every cell changed
// from the frame before, so each frame carries a whole screen.
std::string FrameSource(int i, int count) {
  std::string s = "[[section.frame]]\ntype = \"T\"\nwait = 0\n";
  if (i == count - 1) s += "next = \"end\"\n";
  s += "attr = \"" + std::string(kColours[i % 6]) + "\"\n";
  s += "fill = [ { rect = [1, 1, 80, 12], attr = \"" + std::string(kColours[(i + 3) % 6]) + "\" } ]\n";
  s += "screen = '''\n";
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) s += static_cast<char>('!' + (i * 7 + row * 3 + col) % 90);
    s += "\n";
  }
  s += "'''\n";
  return s;
}

// Builds the presentation once per process into a scratch directory.
const std::string& PresentationDir(int frames) {
  static std::string dir;
  if (!dir.empty()) return dir;
  std::string source = "[presentation]\nname = \"BENCH\"\n[[section]]\n";
  for (int i = 0; i < frames; ++i) source += FrameSource(i, frames);
  dir = (std::filesystem::temp_directory_path() / ("ll_playback_bench_" + std::to_string(::getpid()))).string();
  const loomer::BuildResult built = loomer::BuildToDirectory(source, dir);
  if (!built.ok()) {
    dir.clear();
    return dir;
  }
  std::atexit([] { std::filesystem::remove_all(dir); });
  return dir;
}

// Boots the PC on a fresh headless host and plays BENCH once; returns the
// number of frames read.
int64_t PlayOnce(const std::string& dir, const std::vector<ScriptKey>& keys) {
  HeadlessOptions options;
  options.keys = keys;
  HeadlessHost host(std::move(options));
  pc::MachineConfig config;
  config.args = {"BENCH", "L"};
  config.driveC = dir;
  pc::Boot(host, config);
  ResetRunState();
  try {
    PlayerMain();
  } catch (const pc::RunEnded&) {
    // The key script was used up at the first wait: the frame is on screen.
  }
  int64_t frames = 0;
  for (const TraceEvent& e : host.Trace()) frames += e.ev == "frame";
  pc::PowerOff();
  return frames;
}

void BM_PlaybackFullScreenFrames(benchmark::State& state) {
  const std::string& dir = PresentationDir(kFrames);
  if (dir.empty()) {
    state.SkipWithError("the presentation could not be built");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) frames += PlayOnce(dir, {});
  if (frames != static_cast<int64_t>(state.iterations()) * kFrames) state.SkipWithError("not every frame was played");
  state.SetItemsProcessed(frames);
  state.counters["frames_per_pass"] = kFrames;
}
BENCHMARK(BM_PlaybackFullScreenFrames)->Unit(benchmark::kMillisecond);

// From boot to the first frame on screen and waiting for a key.
void BM_StartToFirstFrame(benchmark::State& state) {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() / ("ll_first_frame_bench_" + std::to_string(::getpid()))).string();
    const loomer::BuildResult built =
        loomer::BuildToDirectory("[presentation]\nname = \"BENCH\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n"
                                 "screen = \"The first frame\"\n",
                                 dir);
    if (!built.ok()) {
      state.SkipWithError("the presentation could not be built");
      return;
    }
    std::atexit([] { std::filesystem::remove_all(dir); });
  }
  for (auto _ : state) benchmark::DoNotOptimize(PlayOnce(dir, {}));
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
