// Playback speed: long presentations played in virtual time by the headless
// host, in process, as frames per second (items_per_second):
//   - full-screen frames (every cell new, stored as block rows);
//   - run-length frames (every cell new, stored as runs of 6 characters and
//     20 attributes, the tour's usual size);
//   - the baseline: copying 4,000 bytes per frame out of the full-screen
//     presentation's section file, mapped into memory;
//   - each playback against the baseline, pass for pass, as the ratio of
//     their costs a frame (ratio_to_copy).
// Also: start-up to the first frame on screen, in process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "loomer/build/build.h"
#include "loomer/runtime/runtime_set.h"
#include "pc/machine.h"
#include "player/player.h"
#include "player/startup.h"

namespace {

constexpr int kFrames = 400;

const char* const kColours[] = {"yellow on blue",       "white on red",          "black on cyan",
                                "light green on black", "light grey on magenta", "brown on green"};
const char kLegend[] = "abcdef";

std::string FrameHead(int i, int count) {
  std::string s = "[[section.frame]]\ntype = \"T\"\nwait = 0\n";
  if (i == count - 1) s += "next = \"end\"\n";
  return s;
}

// Frame i: 25 full rows of text and two colour bands, every cell changed
// from the frame before, so each frame carries a whole screen.
std::string FullScreenFrame(int i, int count) {
  std::string s = FrameHead(i, count);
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

// Frame i: characters in runs of 6 and colours in runs of 20, all of them
// new in every frame, so that the run-length block is the smallest form:
// 434 runs, 1,302 bytes, about the size of the tour's run-length frames
// (half of them between 1,190 and 1,400 bytes).
std::string RunLengthFrame(int i, int count) {
  std::string s = FrameHead(i, count);
  s += "screen = '''\n";
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) s += static_cast<char>('0' + (i * 11 + (row * 80 + col) / 6) % 75);
    s += "\n";
  }
  s += "'''\ncolours = '''\n";
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < 80; ++col) s += kLegend[(i + (row * 80 + col) / 20) % 6];
    s += "\n";
  }
  s += "'''\nlegend = {";
  for (int k = 0; k < 6; ++k) s += std::string(k ? ", " : " ") + kLegend[k] + " = \"" + kColours[k] + "\"";
  s += " }\n";
  return s;
}

struct Presentation {
  std::string dir;
  bool ok = false;
};

// Builds BENCH into a scratch directory once per process.
const Presentation& Built(bool runLength) {
  static Presentation built[2];
  Presentation& p = built[runLength ? 1 : 0];
  if (!p.dir.empty()) return p;
  std::string source = "[presentation]\nname = \"BENCH\"\n";
  source += "[[section]]\n";
  for (int i = 0; i < kFrames; ++i) source += runLength ? RunLengthFrame(i, kFrames) : FullScreenFrame(i, kFrames);
  p.dir = (std::filesystem::temp_directory_path() /
           ("ll_playback_bench_" + std::string(runLength ? "rl_" : "full_") + std::to_string(::getpid())))
              .string();
  const loomer::BuildResult result = loomer::BuildToDirectory(source, p.dir);
  p.ok = result.ok();
  if (!p.ok) std::fprintf(stderr, "%s\n", result.ErrorText().c_str());
  static bool cleanup = false;
  if (!cleanup) {
    cleanup = true;
    std::atexit([] {
      for (const Presentation& q : built)
        if (!q.dir.empty()) std::filesystem::remove_all(q.dir);
    });
  }
  return p;
}

// The headless host counting the frames read, keeping no trace.
class CountingHost : public HeadlessHost {
 public:
  explicit CountingHost(HeadlessOptions options) : HeadlessHost(std::move(options)) {}
  void Observe(const pc::Note& note) override {
    if (note.ev == "frame") ++frames;
    HeadlessHost::Observe(note);
  }
  int64_t frames = 0;
};

// Boots the PC on a fresh headless host and plays BENCH once; returns the
// number of frames read.
int64_t PlayOnce(const std::string& dir) {
  HeadlessOptions options;
  options.keepTrace = false;
  CountingHost host(std::move(options));
  pc::MachineConfig config;
  config.args = {"BENCH", "L"};
  config.driveC = dir;
  pc::Machine machine(host, config);
  Player player(machine);
  try {
    player.Main();
  } catch (const pc::RunEnded&) {
    // The key script was used up at the first wait: the frame is on screen.
  }
  return host.frames;
}

void Playback(benchmark::State& state, bool runLength) {
  const Presentation& p = Built(runLength);
  if (!p.ok) {
    state.SkipWithError("the presentation could not be built");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) frames += PlayOnce(p.dir);
  if (frames != static_cast<int64_t>(state.iterations()) * kFrames) state.SkipWithError("not every frame was played");
  state.SetItemsProcessed(frames);
  state.counters["frames_per_pass"] = kFrames;
}

void BM_PlaybackFullScreenFrames(benchmark::State& state) { Playback(state, false); }
BENCHMARK(BM_PlaybackFullScreenFrames)->Unit(benchmark::kMillisecond);

void BM_PlaybackRunLengthFrames(benchmark::State& state) { Playback(state, true); }
BENCHMARK(BM_PlaybackRunLengthFrames)->Unit(benchmark::kMillisecond);

// The floor playback is measured against: per pass, the full-screen
// presentation's section file is opened and mapped, as a player that did
// nothing but show its screens would, and for each frame 4,000 bytes are
// copied from where its screen data lies. Frames copied per pass.
struct CopyFloor {
  std::string path;
  std::vector<size_t> offsets;
  bool ok = false;
};

const CopyFloor& Floor() {
  static CopyFloor floor;
  if (floor.ok || !floor.path.empty()) return floor;
  const Presentation& p = Built(false);
  loomer::RuntimeSet set;
  std::string error;
  if (!p.ok || !loomer::LoadRuntimeSet(p.dir + "/BENCH", set, error) || set.sections.empty()) return floor;
  floor.path = set.sections[0].path;
  for (const loomer::DecodedFrame& f : set.sections[0].frames)
    floor.offsets.push_back(static_cast<size_t>(f.position + f.result.partsBytes));
  floor.ok = true;
  return floor;
}

int64_t CopyOnce(const CopyFloor& floor) {
  static uint8_t screen[4000];
  const int fd = ::open(floor.path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < sizeof screen) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return 0;
  const auto* bytes = static_cast<const uint8_t*>(mapped);
  for (size_t at : floor.offsets) {
    std::memcpy(screen, bytes + std::min(at, size - sizeof screen), sizeof screen);
    benchmark::DoNotOptimize(screen);
    benchmark::ClobberMemory();
  }
  ::munmap(mapped, size);
  return static_cast<int64_t>(floor.offsets.size());
}

void BM_CopyBaseline(benchmark::State& state) {
  const CopyFloor& floor = Floor();
  if (!floor.ok) {
    state.SkipWithError("the presentation could not be built");
    return;
  }
  int64_t frames = 0;
  for (auto _ : state) frames += CopyOnce(floor);
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_CopyBaseline)->Unit(benchmark::kMicrosecond);

// Playback and the copy floor taken turn about, pass for pass, so that both
// see the same machine (a busy one slows them alike): the ratio of their
// costs a frame is the figure to hold (at most 3 for full screens, 4 for
// run-length screens).
void PlaybackAgainstFloor(benchmark::State& state, bool runLength) {
  const Presentation& p = Built(runLength);
  const CopyFloor& floor = Floor();
  if (!p.ok || !floor.ok) {
    state.SkipWithError("the presentation could not be built");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration playing{}, copying{};
  int64_t played = 0, copied = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    played += PlayOnce(p.dir);
    const Clock::time_point t1 = Clock::now();
    copied += CopyOnce(floor);
    copying += Clock::now() - t1;
    playing += t1 - t0;
  }
  const double playNsPerFrame = std::chrono::duration<double, std::nano>(playing).count() / static_cast<double>(played);
  const double copyNsPerFrame = std::chrono::duration<double, std::nano>(copying).count() / static_cast<double>(copied);
  state.counters["play_frames_per_s"] = 1e9 / playNsPerFrame;
  state.counters["copy_frames_per_s"] = 1e9 / copyNsPerFrame;
  state.counters["ratio_to_copy"] = playNsPerFrame / copyNsPerFrame;
}

void BM_FullScreenAgainstCopy(benchmark::State& state) { PlaybackAgainstFloor(state, false); }
BENCHMARK(BM_FullScreenAgainstCopy)->Unit(benchmark::kMillisecond);

void BM_RunLengthAgainstCopy(benchmark::State& state) { PlaybackAgainstFloor(state, true); }
BENCHMARK(BM_RunLengthAgainstCopy)->Unit(benchmark::kMillisecond);

// From boot to the first frame on screen and waiting for a key.
void BM_StartToFirstFrame(benchmark::State& state) {
  static std::string dir;
  if (dir.empty()) {
    dir = (std::filesystem::temp_directory_path() / ("ll_first_frame_bench_" + std::to_string(::getpid()))).string();
    const loomer::BuildResult built = loomer::BuildToDirectory(
        "[presentation]\nname = \"BENCH\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n"
        "screen = \"The first frame\"\n",
        dir);
    if (!built.ok()) {
      state.SkipWithError("the presentation could not be built");
      return;
    }
    std::atexit([] { std::filesystem::remove_all(dir); });
  }
  for (auto _ : state) benchmark::DoNotOptimize(PlayOnce(dir));
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
