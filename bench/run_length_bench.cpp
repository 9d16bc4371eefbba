// The run-length decoder alone: one full-width run-length screen decoded
// from memory into a screen image, frames per second (items_per_second):
//   - the playback benchmark's frame: characters in runs of 6, colours in
//     runs of 20 (434 runs);
//   - short mixed runs: characters 1 to 8 cells, colours 1 to 24 (about 600
//     runs);
//   - long mixed runs: characters 1 to 40 cells, colours 1 to 120 (about 130
//     runs), so that many runs take the path for runs of more than a few
//     stores;
//   - the tour's mix: of its run-length screens' runs, 77 % are of one cell,
//     10 % of 2 to 4, 4 % of 5 to 31, 9 % longer (3 % above 200).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pc/bytes.h"
#include "runfile/format.h"
#include "runfile/frame_decode.h"

namespace {

struct RunScreen {
  uint8_t record[runfile::kFrameRecordSize] = {};
  std::vector<uint8_t> data;
};

// Runs covering 2,000 cells for each pass, of lengths from `pick`.
template <typename Pick>
RunScreen MakeScreen(Pick pick) {
  RunScreen s;
  s.data = {1, 1, 80, 1};
  int32_t runs[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass)
    for (int cells = 0; cells < 2000; ++runs[pass]) {
      const int repeat = std::min(pick(pass), 2000 - cells);
      s.data.push_back(static_cast<uint8_t>(pass == 0 ? '0' + runs[pass] % 75 : 0x10 + runs[pass] % 0x60));
      s.data.push_back(static_cast<uint8_t>(repeat));
      s.data.push_back(static_cast<uint8_t>(repeat >> 8));
      cells += repeat;
    }
  s.record[runfile::fr::screenForm] = 'R';
  pc::Put16(s.record, runfile::fr::screenDataSize, (runs[0] + runs[1]) * 3);
  pc::Put16(s.record, runfile::fr::charRunCount, runs[0]);
  return s;
}

void Decode(benchmark::State& state, const RunScreen& s) {
  uint8_t screen[4000] = {};
  for (auto _ : state) {
    int32_t pos = 0;
    const runfile::ByteSource source = runfile::MemorySource(s.data.data(), s.data.size(), pos);
    const runfile::ScreenDecodeResult r = runfile::DecodeScreen(source, s.record, screen);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(screen);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["runs"] = static_cast<double>(pc::Get16(s.record, runfile::fr::screenDataSize) / 3);
}

void BM_RunLengthDecodePlaybackFrame(benchmark::State& state) {
  static const RunScreen s = MakeScreen([](int pass) { return pass == 0 ? 6 : 20; });
  Decode(state, s);
}
BENCHMARK(BM_RunLengthDecodePlaybackFrame);

void BM_RunLengthDecodeShortRuns(benchmark::State& state) {
  static const RunScreen s = MakeScreen([rng = std::mt19937(18)](int pass) mutable {
    return std::uniform_int_distribution<int>(1, pass == 0 ? 8 : 24)(rng);
  });
  Decode(state, s);
}
BENCHMARK(BM_RunLengthDecodeShortRuns);

void BM_RunLengthDecodeLongRuns(benchmark::State& state) {
  static const RunScreen s = MakeScreen([rng = std::mt19937(18)](int pass) mutable {
    return std::uniform_int_distribution<int>(1, pass == 0 ? 40 : 120)(rng);
  });
  Decode(state, s);
}
BENCHMARK(BM_RunLengthDecodeLongRuns);

void BM_RunLengthDecodeTourMix(benchmark::State& state) {
  static const RunScreen s = MakeScreen([rng = std::mt19937(18)](int) mutable {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    auto between = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    return kind < 77   ? 1
           : kind < 87 ? between(2, 4)
           : kind < 91 ? between(5, 31)
           : kind < 97 ? between(32, 200)
                       : between(201, 800);
  });
  Decode(state, s);
}
BENCHMARK(BM_RunLengthDecodeTourMix);

}  // namespace
