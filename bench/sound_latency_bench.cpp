// How soon the speaker is heard after a tone is switched on, and falls
// silent after it is switched off: the time from the call to the audio
// buffer that carries the change, plus that buffer's own length (it is
// heard while the next one is filled). Without a sound card the paced
// "dummy" device of the audio library stands in, which measures the same
// buffering but not a card's own delay.
#include <benchmark/benchmark.h>
#include <time.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "hosts/sound/live_speaker.h"

namespace {

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::unique_ptr<sound::LiveSpeaker> OpenSpeaker(bool& dummy) {
  const char* driver = getenv("SDL_AUDIODRIVER");
  dummy = driver != nullptr && std::string(driver) == "dummy";
  if (auto speaker = sound::LiveSpeaker::Open()) return speaker;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  dummy = true;
  return sound::LiveSpeaker::Open();
}

// Waits (spinning) until `changed` reports a time after `sinceNs`; that
// time, or 0 after a second.
template <typename Changed>
int64_t WaitForBuffer(int64_t sinceNs, Changed changed) {
  while (NowNs() - sinceNs < 1000000000) {
    const int64_t at = changed();
    if (at > sinceNs) return at;
    std::this_thread::yield();
  }
  return 0;
}

void Measure(benchmark::State& state, bool start) {
  bool dummy = false;
  auto speaker = OpenSpeaker(dummy);
  if (!speaker) {
    state.SkipWithError("no audio device, not even the dummy one");
    return;
  }
  const double bufferNs = 1e9 * speaker->BufferSamples() / speaker->SampleRateHz();
  double worstMs = 0;
  for (auto _ : state) {
    speaker->ToneOn(440);
    int64_t t0 = NowNs();
    int64_t heard = WaitForBuffer(t0, [&] { return speaker->SoundStartedNs(); });
    if (!start) {
      t0 = NowNs();
      speaker->ToneOff();
      heard = WaitForBuffer(t0, [&] { return speaker->SoundEndedNs(); });
    } else {
      speaker->ToneOff();
      WaitForBuffer(NowNs(), [&] { return speaker->SoundEndedNs(); });
    }
    if (heard == 0) {
      state.SkipWithError("the audio device stopped taking buffers");
      return;
    }
    const double latencyNs = static_cast<double>(heard - t0) + bufferNs;
    worstMs = std::max(worstMs, latencyNs / 1e6);
    state.SetIterationTime(latencyNs / 1e9);
  }
  state.counters["buffer_ms"] = bufferNs / 1e6;
  state.counters["worst_ms"] = worstMs;
  state.counters["dummy_device"] = dummy ? 1 : 0;
}

void BM_ToneHeardAfterToneOn(benchmark::State& state) { Measure(state, true); }
void BM_SilenceAfterToneOff(benchmark::State& state) { Measure(state, false); }

BENCHMARK(BM_ToneHeardAfterToneOn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_SilenceAfterToneOff)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
