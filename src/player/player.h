// The player as one object: it owns the run state of a whole run and plays
// it on the emulated PC that is booted (with the host attached to it). It
// is the upper level the menus and keys play nested frames through.
#pragma once
#include <cstdint>
#include <string>

#include "state/context.h"
#include "state/run_state.h"

class Player final : private Levels {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The state before start-up again, and the frame screen cleared.
  void Reset();
  // The context outside every section run and frame loop.
  Context Top();
  // The player's main (start-up, the passes, the ending): the program's
  // exit code.
  int Main();
  // After Main: why the run failed, in one plain line ("" when it did not).
  const std::string& EndLine() const { return state.EndLine; }

  RunState state;

 private:
  void RunFrameLoop(Context& outer, int32_t startPos) override;
  void RunSection(Context& outer, std::string& name, bool& callerFlag) override;
};
