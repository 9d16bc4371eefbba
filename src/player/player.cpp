#include "player/player.h"

#include <cstring>

#include "player/frame_loop.h"
#include "player/section_run.h"
#include "player/startup.h"

namespace {

// The frame screen is the first thing in the data area of the emulated memory.
ScreenImage& FrameScreenOf(pc::Machine& machine) { return *reinterpret_cast<ScreenImage*>(machine.memory.DataArea()); }

}  // namespace

Player::Player(pc::Host& host, const pc::MachineConfig& config) { Boot(host, config); }

Player::Player(pc::Machine& machine) { RunOn(machine); }

Player::~Player() = default;

void Player::Boot(pc::Host& host, const pc::MachineConfig& config) {
  machine_ = nullptr;
  own_.reset();  // one machine at a time: the old one is powered off first
  own_ = std::make_unique<pc::Machine>(host, config);
  RunOn(*own_);
}

void Player::RunOn(pc::Machine& machine) {
  if (&machine != own_.get()) own_.reset();
  machine_ = &machine;
  Reset();
}

void Player::PowerOff() {
  machine_ = nullptr;
  own_.reset();
}

void Player::Reset() {
  state = RunState{};
  state.RunFile = pc::RecordFile(machine_->files);
  std::memset(FrameScreenOf(*machine_).bytes, 0, sizeof(ScreenImage::bytes));
}

Context Player::Top() { return Context{state, FrameScreenOf(*machine_), *machine_, *this}; }

int Player::Main() {
  Context top = Top();
  return PlayerMain(top);
}

Outcome Player::RunFrameLoop(Context& outer, int32_t startPos) { return ::RunFrameLoop(outer, startPos); }

Outcome Player::RunSection(Context& outer, std::string& name) { return ::RunSection(outer, name); }
