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
constexpr int64_t kMaxLagMs = 100;

int64_t gDeadlineMs = 0;

}  // namespace

void Delay(uint32_t ms) {
  PresentScreen();
  Host& host = AttachedHost();
  const int64_t now = host.NowMs();
  if (gDeadlineMs < now - kMaxLagMs || gDeadlineMs > now) gDeadlineMs = now;
  gDeadlineMs += ms;
  host.WaitUntil(gDeadlineMs);
}

int64_t NowMs() { return AttachedHost().NowMs(); }

void RestartDeadlines() { gDeadlineMs = AttachedHost().NowMs(); }

void InitTimer() { RestartDeadlines(); }

}  // namespace pc
