// Waits scheduled against a running deadline, so that a string of short
// waits (a tune, a transition) lasts its nominal total even when each sleep
// of the host overshoots a little.
#include "pc/timer.h"

#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

// Past this lag the deadline base starts again from now: after a key wait
// or a long piece of work, catching up would cut the next waits short.
constexpr int64_t kMaxLagUs = 100 * 1000;

// Kept in microseconds: a base rounded to whole milliseconds would make a
// string of waits up to a millisecond short.
int64_t gDeadlineUs = 0;

}  // namespace

void Delay(uint32_t ms) {
  PresentScreen();
  Host& host = AttachedHost();
  const int64_t now = host.NowUs();
  if (gDeadlineUs < now - kMaxLagUs || gDeadlineUs > now) gDeadlineUs = now;
  gDeadlineUs += static_cast<int64_t>(ms) * 1000;
  host.WaitUntilUs(gDeadlineUs);
}

int64_t NowMs() { return AttachedHost().NowMs(); }

void RestartDeadlines() { gDeadlineUs = AttachedHost().NowUs(); }

void InitTimer() { RestartDeadlines(); }

}  // namespace pc
