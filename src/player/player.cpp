#include "player/player.h"

#include <cstring>

#include "pc/memory.h"
#include "player/frame_loop.h"
#include "player/section_run.h"
#include "player/startup.h"

namespace {

// The frame screen is the first thing in the data area of the emulated memory.
ScreenImage& FrameScreenOfMachine() { return *reinterpret_cast<ScreenImage*>(pc::DataArea()); }

}  // namespace

void Player::Reset() {
  state = RunState{};
  std::memset(FrameScreenOfMachine().bytes, 0, sizeof(ScreenImage::bytes));
}

Context Player::Top() { return Context{state, FrameScreenOfMachine(), *this}; }

int Player::Main() {
  Context top = Top();
  return PlayerMain(top);
}

void Player::RunFrameLoop(Context& outer, int32_t startPos) { ::RunFrameLoop(outer, startPos); }

void Player::RunSection(Context& outer, std::string& name, bool& callerFlag) { ::RunSection(outer, name, callerFlag); }
