// One whole run of the player on a booted machine, the same for every
// program that plays (the lessonloom program, the web page): the player's
// main, then its exit handlers; a run ended by the host or by pc::Halt
// unwinds to here.
#pragma once
#include <cstdint>
#include <string>

#include "pc/machine.h"

constexpr int kExitHostFailure = 70;

struct RunOutcome {
  int exitCode = 0;
  std::string reason = "end";
  // The player itself ended the run (its end, or its own failure, which
  // Player::EndLine() puts in words), not the host, a halt or an exit handler.
  bool endedByPlayer = false;
};

// Where play starts (--start): a position in the first section file, or
// in section file `sectionFile` after the first has given the settings.
struct RunStart {
  int32_t framePos = 0;
  int16_t sectionFile = 0;
};

class Player;

// Plays one run with player on machine, from a fresh run state.
RunOutcome PlayBootedMachine(Player& player, const RunStart& start = {});
