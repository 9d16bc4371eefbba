// A booted machine on the shared fake host (support/fake_host.h: a virtual
// clock, keys that arrive at chosen times, and a log of what the speaker,
// the bell and the observers were told), for in-process tests of the screen
// and frame routines. Shared by tests/screen, tests/frames and the start-up
// tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "pc/host.h"
#include "pc/machine.h"
#include "player/player.h"
#include "support/fake_host.h"

namespace testpc {

// The shared fake host, under the name these tests know it by.
using RecordingHost = testsupport::FakeHost;
using testsupport::TimedKey;
using testsupport::ToneEvent;

// A booted machine with fresh run state, a section run and a frame loop whose
// frame record a test fills in.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(pc::MachineConfig{}); }
  void TearDown() override { machine.reset(); }

  void Boot(const pc::MachineConfig& config) {
    machine.reset();
    host = RecordingHost{};
    machine = std::make_unique<pc::Machine>(host, config);
    player.RunOn(*machine);
    // The context starts afresh on the new machine, whose memory holds its
    // frame screen.
    std::destroy_at(&cx);
    std::construct_at(&cx, player.Top());
    std::memset(frameRecord, 0, sizeof frameRecord);
    run = SectionRun{};
    run.frameRecord = frameRecord;
    loop = FrameLoop{};
    cx.run = &run;
    cx.loop = &loop;
  }

  pc::Machine& Machine() { return *machine; }

  void Set8(int offset, uint8_t v) { frameRecord[offset] = v; }
  void Set16(int offset, int v) {
    frameRecord[offset] = static_cast<uint8_t>(v & 0xFF);
    frameRecord[offset + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }

  RecordingHost host;
  // A machine from the start, for the context to be made on; Boot replaces
  // it (and the context with it).
  std::unique_ptr<pc::Machine> machine = std::make_unique<pc::Machine>(host, pc::MachineConfig{});
  uint8_t frameRecord[55] = {};
  SectionRun run;
  FrameLoop loop;
  Player player{*machine};
  RunState& st = player.state;
  Context cx = player.Top();
};

// Cell helpers on a 4,000-byte screen.
inline int Off(int col, int row) { return ((row - 1) * 80 + col - 1) * 2; }
inline uint8_t CharAt(const uint8_t* screen, int col, int row) { return screen[Off(col, row)]; }
inline uint8_t AttrAt(const uint8_t* screen, int col, int row) { return screen[Off(col, row) + 1]; }

// Fills a screen with a recognisable pattern: each cell's character and
// attribute depend on its place and on the seed.
inline void FillPattern(uint8_t* screen, uint8_t seed) {
  for (int i = 0; i < 2000; ++i) {
    screen[i * 2] = static_cast<uint8_t>('A' + (i + seed) % 26);
    screen[i * 2 + 1] = static_cast<uint8_t>(0x10 + (i * 7 + seed) % 0x60);
  }
}

// Readable list of the cells (at most `limit`) where two screens differ.
inline std::string ScreenDiff(const uint8_t* want, const uint8_t* got, int limit = 8) {
  std::string out;
  int shown = 0;
  int differing = 0;
  for (int i = 0; i < 2000; ++i) {
    if (want[i * 2] == got[i * 2] && want[i * 2 + 1] == got[i * 2 + 1]) continue;
    ++differing;
    if (shown++ < limit) {
      char line[96];
      std::snprintf(line, sizeof line, "  (%d,%d): want %02X/%02X got %02X/%02X\n", i % 80 + 1, i / 80 + 1, want[i * 2],
                    want[i * 2 + 1], got[i * 2], got[i * 2 + 1]);
      out += line;
    }
  }
  if (differing == 0) return "";
  return std::to_string(differing) + " cells differ:\n" + out;
}

}  // namespace testpc
