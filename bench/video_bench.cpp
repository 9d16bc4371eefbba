// Video recordings of the tour's walk (every menu item and back), side by
// side in one run:
//   - the walk as a 30 fps MP4 at twice the PC's size, recorded by the
//     player on one encoder thread: the time it takes against the walk's
//     playing time (the goal: a twentieth of it or less), and its size;
//   - the same pictures as PNG frames (the lossless recording's frames,
//     pixel for pixel the player's drawing) encoded by the ffmpeg command
//     with the same encoder settings: its size (the goal: the player's file
//     at most 1.5 times it) and its time.
//   - the tour as a PDF handout (loomer export pdf), every frame's screen
//     a page, and its walk's screens: time (the goal: a second or less)
//     and size (the goal: a megabyte or less).
// The child processes' CPU time is the figure (real time under load says
// little); both use one thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "loomer/build/build.h"

namespace {

namespace fs = std::filesystem;

constexpr char kWalk[] =
    "Space Enter 1 Space x y 2 3 Space 4 d i r Enter L O O M Enter L E S S O N Enter "
    "5 F E K Y K N Right Enter 6 Space Space 7 Space 7 Esc F1 Space 8";

struct Tour {
  std::string dir;
  bool ok = false;
  double playingSeconds = 0;
  double recordSeconds = 0;  // CPU time of the recording
  uint64_t recordBytes = 0;
  double ffmpegSeconds = 0;
  uint64_t ffmpegBytes = 0;
};

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a command line; its CPU time, or -1 when it failed.
double Timed(const std::string& command) {
  const double before = ChildCpuSeconds();
  if (std::system(command.c_str()) != 0) return -1;
  return ChildCpuSeconds() - before;
}

int64_t LastTraceTime(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  const size_t at = last.find("\"t\":");
  return at == std::string::npos ? -1 : std::atoll(last.c_str() + at + 4);
}

Tour& TheTour() {
  static Tour tour;
  if (!tour.dir.empty()) return tour;
  tour.dir = (fs::temp_directory_path() / ("ll_video_bench_" + std::to_string(::getpid()))).string();
  std::atexit([] { fs::remove_all(tour.dir); });
  std::ifstream in(LL_BENCH_SOURCE_DIR "/samples/demo/demo.toml");
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!loomer::BuildToDirectory(source, tour.dir).ok()) return tour;
  const std::string player = std::string("cd '") + tour.dir + "' && " + LL_BENCH_PLAYER_PATH + " --headless --keys '" +
                             kWalk + "'";
  // The lossless recording gives the frames as the player draws them.
  if (Timed(player + " --trace walk.jsonl --record-video lossless.mp4 --video-lossless DEMO >/dev/null 2>&1") < 0)
    return tour;
  tour.playingSeconds = static_cast<double>(LastTraceTime(tour.dir + "/walk.jsonl")) / 1000.0;
  fs::create_directories(tour.dir + "/png");
  if (Timed("cd '" + tour.dir + "' && ffmpeg -v error -y -i lossless.mp4 png/%05d.png") < 0) return tour;
  tour.ok = tour.playingSeconds > 0;
  return tour;
}

void BM_TourWalkAsMp4(benchmark::State& state) {
  Tour& tour = TheTour();
  if (!tour.ok) {
    state.SkipWithError("cannot record the tour");
    return;
  }
  for (auto _ : state) {
    // One encoder thread: taskset keeps the whole process on one core.
    const double cpu = Timed("cd '" + tour.dir + "' && taskset -c 0 " + LL_BENCH_PLAYER_PATH + " --headless --keys '" +
                             kWalk + "' --record-video walk.mp4 DEMO >/dev/null 2>&1");
    if (cpu < 0) {
      state.SkipWithError("the recording failed");
      return;
    }
    tour.recordSeconds = cpu;
    state.SetIterationTime(cpu);
  }
  tour.recordBytes = fs::file_size(tour.dir + "/walk.mp4");
  state.counters["playing_s"] = tour.playingSeconds;
  state.counters["cpu_s"] = tour.recordSeconds;
  state.counters["share_of_playing_time"] = tour.recordSeconds / tour.playingSeconds;  // goal <= 0.05
  state.counters["bytes"] = static_cast<double>(tour.recordBytes);
}
BENCHMARK(BM_TourWalkAsMp4)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FfmpegFromThePngFrames(benchmark::State& state) {
  Tour& tour = TheTour();
  if (!tour.ok) {
    state.SkipWithError("cannot record the tour");
    return;
  }
  for (auto _ : state) {
    // The player's encoder settings (video_encoder.cpp) and colours.
    const double cpu = Timed("cd '" + tour.dir +
                             "' && taskset -c 0 ffmpeg -v error -y -framerate 30 -i png/%05d.png -threads 1 "
                             "-vf scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd -pix_fmt yuv420p "
                             "-c:v libx264 -preset ultrafast -x264-params cabac=1:scenecut=0 -qp 20 theirs.mp4");
    if (cpu < 0) {
      state.SkipWithError("the ffmpeg command failed");
      return;
    }
    tour.ffmpegSeconds = cpu;
    state.SetIterationTime(cpu);
  }
  tour.ffmpegBytes = fs::file_size(tour.dir + "/theirs.mp4");
  state.counters["cpu_s"] = tour.ffmpegSeconds;
  state.counters["bytes"] = static_cast<double>(tour.ffmpegBytes);
  if (tour.recordBytes > 0)  // goal <= 1.5 (the player's file holds the sound too)
    state.counters["player_size_ratio"] = static_cast<double>(tour.recordBytes) / static_cast<double>(tour.ffmpegBytes);
}
BENCHMARK(BM_FfmpegFromThePngFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TourAsPdf(benchmark::State& state) {
  Tour& tour = TheTour();
  if (!tour.ok) {
    state.SkipWithError("cannot build the tour");
    return;
  }
  const bool walk = state.range(0) == 1;
  const std::string command = std::string("cd '") + tour.dir + "' && " + LL_BENCH_LOOMER_PATH + " export pdf '" +
                              LL_BENCH_SOURCE_DIR + "/samples/demo/demo.toml' -o tour.pdf" +
                              (walk ? std::string(" --per-page 2 --keys '") + kWalk + "'" : std::string()) +
                              " >/dev/null 2>&1";
  double cpu = 0;
  for (auto _ : state) {
    cpu = Timed(command);
    if (cpu < 0) {
      state.SkipWithError("the export failed");
      return;
    }
    state.SetIterationTime(cpu);
  }
  state.counters["cpu_s"] = cpu;  // goal <= 1
  state.counters["bytes"] = static_cast<double>(fs::file_size(tour.dir + "/tour.pdf"));  // goal <= 1 MB
}
BENCHMARK(BM_TourAsPdf)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
