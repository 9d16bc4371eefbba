// The one hand-made host of the in-process tests (and the frame reader's
// fuzzer): a virtual clock the test may move, keys ready from chosen times,
// and a log of what the PC told it (screens, tones, bells, notes, the end).
// A test sets how it behaves where tests differ: how late a wait ends, and
// what a key read finds once the keys are used up. Header-only and on
// pc/host.h alone, so that a fuzz target can use it too.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pc/host.h"
#include "pc/machine.h"

namespace testsupport {

struct ToneEvent {
  int64_t atMs;
  uint32_t freqHz;  // 0 = tone off
};

struct TimedKey {
  int64_t atMs;  // the key is ready from this time on
  pc::KeyStroke key;
};

class FakeHost : public pc::Host {
 public:
  // How it behaves.
  int64_t overshootMs = 0;  // a wait that moves the clock ends this much late, as a real sleep does
  // A key read with no key left returns keyWhenOut when it is set, else ends
  // the run with endWhenOut.
  std::optional<pc::KeyStroke> keyWhenOut;
  pc::RunEnded endWhenOut{99, "key script used up", true};
  bool keepScreens = false;  // keep every presented screen
  // false: no tones, bells, notes or boxes are kept (a host that lives on
  // from run to run); the counts still are.
  bool keepLog = true;

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t) override {
    ++presents;
    std::memcpy(lastPresented, cells, sizeof lastPresented);
    lastCursor = cursor;
    if (keepScreens) screens.emplace_back(cells, cells + sizeof lastPresented);
  }
  bool KeyReady() override { return !keys.empty() && keys.front().atMs <= nowMs; }
  pc::KeyStroke TakeKey(bool) override {
    if (keys.empty()) {
      if (keyWhenOut) return *keyWhenOut;
      throw endWhenOut;
    }
    if (keys.front().atMs > nowMs) nowMs = keys.front().atMs;  // waiting for the key
    const pc::KeyStroke k = keys.front().key;
    keys.pop_front();
    ++keysTaken;
    return k;
  }
  int64_t NowMs() override { return nowMs; }
  void WaitUntil(int64_t deadlineMs) override {
    ++waits;
    if (deadlineMs > nowMs) nowMs = deadlineMs + overshootMs;
  }
  void ToneOn(uint32_t freqHz) override { Log(tones, ToneEvent{nowMs, freqHz}); }
  void ToneOff() override { Log(tones, ToneEvent{nowMs, 0}); }
  void Bell() override { Log(bells, nowMs); }
  void StepAside() override {}
  void ComeBack() override {}
  void Observe(const pc::Note& note) override {
    if (note.ev == "box" && keepLog)
      for (const auto& [key, value] : note.text)
        if (key == "code") boxes += value;
    Log(notes, note);
  }
  void EndOfRun(int, const std::string&) override { ++ends; }

  // A key ready at atMs (default: at once).
  void AddKey(uint8_t ch, uint8_t scan = 0, int64_t atMs = 0) { keys.push_back({atMs, {ch, scan}}); }
  // Tones actually switched on (frequency > 0), in order.
  std::vector<uint32_t> TonesOn() const {
    std::vector<uint32_t> out;
    for (const auto& t : tones)
      if (t.freqHz != 0) out.push_back(t.freqHz);
    return out;
  }
  // Every switch of the speaker in order: the frequency, 0 for off.
  std::vector<uint32_t> ToneSwitches() const {
    std::vector<uint32_t> out;
    for (const auto& t : tones) out.push_back(t.freqHz);
    return out;
  }

  int64_t nowMs = 0;
  std::deque<TimedKey> keys;
  int keysTaken = 0;
  int presents = 0;
  int waits = 0;
  int ends = 0;  // EndOfRun calls
  uint8_t lastPresented[4000] = {};
  std::vector<std::vector<uint8_t>> screens;
  pc::CursorState lastCursor;
  std::vector<ToneEvent> tones;
  std::vector<int64_t> bells;  // when each rang
  std::vector<pc::Note> notes;
  std::string boxes;  // codes of the boxes shown, in order

 private:
  template <class T>
  void Log(std::vector<T>& log, T entry) {
    if (keepLog) log.push_back(std::move(entry));
  }
};

}  // namespace testsupport
