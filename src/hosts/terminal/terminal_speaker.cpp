/*
 * Backs the Speaker interface with curses, which serves the bell alone.
 */
#include "hosts/terminal/terminal_speaker.h"

#include <curses.h>

namespace termhost {
namespace {

class TerminalBellSpeaker : public Speaker {
 public:
  void ToneOn(uint32_t) override {}
  void ToneOff() override {}
  // Where the terminal has no audible bell, curses tries to flash the screen instead.
  void Bell() override { beep(); }
};

}  // namespace

std::unique_ptr<Speaker> MakeTerminalBellSpeaker() { return std::make_unique<TerminalBellSpeaker>(); }

}  // namespace termhost
