// Timed, any-key and specific-key frames.
#pragma once
#include <cstdint>

#include "state/outcome.h"

struct Context;

// Each hands back how the frame ended: a key's outcome (state/outcome.h),
// kPreviousFrame for page mode's Backspace in an 'A' frame.
Outcome WaitTimed(Context& cx);
Outcome WaitAnyKey(Context& cx);
Outcome WaitSpecificKey(Context& cx);

// How long a timed frame waits: whole seconds and tenths (the tenths give a
// pause of that many milliseconds first, then count as 100 ms periods).
struct TimedWait {
  uint16_t seconds = 0;
  uint16_t tenths = 0;
  bool operator==(const TimedWait&) const = default;
};
// In automatic advance the presentation's seconds; otherwise the frame's,
// less the second a delayed bell has waited already.
TimedWait TimedWaitFor(bool autoAdvance, uint16_t autoSeconds, uint8_t waitSeconds, uint8_t waitTenths,
                       bool delayedBell);
