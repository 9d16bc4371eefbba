// The player as one object: it owns the run state of a whole run and plays
// it on its emulated PC (a machine it boots on a host, or one it is given),
// talking to the host attached to that machine. It is the upper level the
// menus and keys play nested frames through.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "pc/machine.h"
#include "state/context.h"
#include "state/run_state.h"

class Player final : private Levels {
 public:
  // Boots a machine of its own on host.
  Player(pc::Host& host, const pc::MachineConfig& config);
  // Plays on a machine that lives elsewhere (and outlives the player's use).
  explicit Player(pc::Machine& machine);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // A fresh machine of its own, or the given one, and a fresh run state.
  void Boot(pc::Host& host, const pc::MachineConfig& config);
  void RunOn(pc::Machine& machine);
  // Its own machine powered off (the run state stays, for EndLine).
  void PowerOff();

  pc::Machine& Machine() { return *machine_; }
  pc::Host& Host() { return machine_->AttachedHost(); }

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
  Outcome RunFrameLoop(Context& outer, int32_t startPos) override;
  Outcome RunSection(Context& outer, std::string& name) override;

  std::unique_ptr<pc::Machine> own_;
  pc::Machine* machine_ = nullptr;
};
