// When the terminal is drawn. The player presents the screen before every
// wait, and a transition waits a millisecond between steps: far more often
// than a terminal can show, and over a slow line every write costs. So a
// change waits to be drawn while more changes follow within a display frame
// of it, and is drawn with them in one write; before a wait that lasts
// longer it is drawn at once. The screen is never more than a frame behind,
// and always right while it stays.
#pragma once
#include <cstdint>

namespace termhost {

// One frame of a terminal's display, for text: every other refresh of a
// screen, which is as often as a terminal over a network keeps up with.
constexpr int64_t kDisplayFrameUs = 1000000 / 30;

// Whether changes presented since pendingSinceUs are drawn before a wait
// until deadlineUs: yes when, left until the wait is over, the oldest of
// them would be a frame old.
inline bool DrawBeforeWait(int64_t nowUs, int64_t deadlineUs, int64_t pendingSinceUs) {
  const int64_t due = pendingSinceUs + kDisplayFrameUs;
  return deadlineUs >= due || nowUs >= due;
}

}  // namespace termhost
