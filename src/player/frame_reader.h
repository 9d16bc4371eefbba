// Reading one frame of the running section file (through the section cache)
// into the section run's buffers and the run state.
#pragma once
#include <cstdint>

#include "state/outcome.h"

struct Context;
struct RunState;

// How reading a frame went.
enum class FrameRead {
  kRead,     // the frame is in the buffers and FrameScreen
  kDamaged,  // its screen data broke the format's limits: FrameScreen is as it was
  kNoHeap,   // the section cache found no heap for a block (its box shown): the run ends
};

// Reads the frame at position through the section cache: the record into the
// section run's FrameRecord buffer, FrameText, the MenuRecord buffer,
// ItemPlaces (with BarWraps/BarPadded), the tune tables, and the screen data
// into FrameScreen. A good frame of a run of the player that has no exit key
// yet fixes the presentation settings.
FrameRead ReadFrame(Context& cx, int32_t position);

// The presentation settings a first frame's record carries.
struct FirstFrameSettings {
  uint8_t exitKeyChar = 0;
  uint8_t exitKeyScan = 0;
  bool repeat = false;
  bool autoAdvance = false;
  uint8_t autoSeconds = 0;
  bool keyClick = false;
  bool escLeaves = false;
  bool escReturns = false;
  bool pageMode = false;
};
FirstFrameSettings FirstFrameSettingsOf(const uint8_t* record);
// Takes the settings from record unless an exit key is already set.
void ApplyFirstFrameSettings(RunState& s, const uint8_t* record);
