// How long the transitions take in real time against their nominal length
// (steps x (99 - speed) ms), on the headless host with its real clock. The
// step delays are many 1 ms waits, so this shows how well the timer keeps
// a long string of short waits to its total.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "frames/display.h"
#include "hosts/headless/headless_host.h"
#include "pc/machine.h"
#include "player/player.h"
#include "runfile/format.h"
#include "screen/screen.h"

namespace {

// One step delay per step for the wipes and openings; the dissolve has one
// per 200 cells, 50 in all.
int DelaySteps(uint8_t effect) { return effect == 'D' ? 50 : TransitionSteps(effect); }

void BM_Transition(benchmark::State& state, uint8_t effect, uint8_t speed) {
  HeadlessOptions options;
  options.realClock = true;
  HeadlessHost host(options);
  pc::Machine machine(host, pc::MachineConfig{});
  Player player(machine);
  Context cx = player.Top();

  uint8_t record[runfile::kFrameRecordSize] = {};
  record[runfile::fr::effect] = effect;
  record[runfile::fr::effectSpeed] = speed;
  SectionRun run;
  run.frameRecord = record;
  cx.run = &run;

  bool flip = false;
  for (auto _ : state) {
    // Alternate two screens so every run really changes the display.
    std::memset(cx.FrameScreen.bytes, flip ? 'A' : 'B', sizeof cx.FrameScreen.bytes);
    flip = !flip;
    ShowFrameScreen(cx);
    benchmark::ClobberMemory();
  }

  const double nominalMs = DelaySteps(effect) * static_cast<double>(StepDelayMs(speed));
  state.counters["nominal_ms"] = nominalMs;
  // Real milliseconds per run divided by nominal ones: 1.0 is exact.
  state.counters["per_nominal"] =
      benchmark::Counter(nominalMs > 0 ? static_cast<double>(state.iterations()) * nominalMs / 1000.0 : 0.0,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Named by effect and speed, e.g. Transition/L/speed89.
[[maybe_unused]] const bool kRegistered = [] {
  struct Run {
    char effect;
    uint8_t speed;
    int iterations;
  };
  // At speed 0 a side wipe is nearly 8 seconds: one run is enough.
  const Run runs[] = {{'L', 89, 3}, {'L', 98, 3}, {'L', 0, 1}, {'A', 89, 3}, {'A', 98, 3}, {'D', 89, 3}, {'D', 98, 3}};
  for (const Run& r : runs) {
    const std::string name = std::string("Transition/") + r.effect + "/speed" + std::to_string(r.speed);
    benchmark::RegisterBenchmark(name.c_str(), BM_Transition, static_cast<uint8_t>(r.effect), r.speed)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(r.iterations);
  }
  return true;
}();

}  // namespace
