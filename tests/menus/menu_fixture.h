// A section run and a frame loop set up by hand around one menu or entry
// frame, on the headless machine, so a handler can be called directly.
#pragma once
#include <cstring>
#include <string>

#include "pc/memory.h"
#include "pc/video.h"
#include "runfile/format.h"
#include "state/context.h"
#include "support/machine_fixture.h"
#include "support/screen_diff.h"

class HandlerFixture : public MachineFixture {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    Attach();
  }
  void TearDown() override {
    loop.menuScreen.GiveBack();
    MachineFixture::TearDown();
  }
  void Boot(const std::string& keys, bool mono = false) {
    MachineSetup setup;
    setup.keys = keys;
    setup.mono = mono;
    BootMachine(setup);
    st.MonoDisplay = mono;
    Attach();
  }
  void Attach() {
    run = SectionRun{};
    loop = FrameLoop{};
    run.fileName = &name;
    run.SectionNumber = "00";
    run.frameRecord = frame;
    run.menuRecord = menu;
    run.choiceLetters = letters;
    loop.position = 500;
    cx.run = &run;
    cx.loop = &loop;
    st.CurrentFramePos = 500;
    std::memset(frame, 0, sizeof frame);
    std::memset(menu, 0, sizeof menu);
    for (int i = 0; i < 4000; i += 2) {
      cx.FrameScreen.bytes[i] = '.';
      cx.FrameScreen.bytes[i + 1] = 0x17;
    }
    std::memcpy(Machine().video.VideoMemory(), cx.FrameScreen.bytes, 4000);
  }
  void Entry(int i, uint8_t key, uint8_t action = 'Q', int32_t target = 0) {
    menu[runfile::mr::Choice(i) + runfile::mr::choiceKey] = key;
    menu[runfile::mr::Choice(i) + runfile::mr::choiceAction] = action;
    runfile::Put32(menu, runfile::mr::Choice(i) + runfile::mr::choiceTarget, target);
  }
  // Runs a handler until it returns (its outcome in `outcome`) or the key
  // script is used up (`outcome` then stays kUnset).
  int Run(Outcome (*handler)(Context&)) {
    outcome = kUnset;
    return RunUntilEnd([&] { outcome = handler(cx); });
  }
  // No outcome: the handler did not return.
  static constexpr Outcome kUnset = static_cast<Outcome>(0xFF);
  // The screen at the n-th key wait (1-based).
  const ScreenCells& AtWait(int n) { return Host().Snapshots().at(static_cast<size_t>(n - 1)).cells; }

  std::string name = "DEMO.!00";
  SectionRun run;
  FrameLoop loop;
  uint8_t frame[runfile::kFrameRecordSize] = {};
  uint8_t menu[runfile::kMenuRecordSize] = {};
  uint8_t letters[29] = {};
  Outcome outcome = kUnset;
};
