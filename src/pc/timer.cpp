// Waits scheduled against a running deadline, so that a string of short
// waits (a tune, a transition) lasts its nominal total even when each sleep
// of the host overshoots a little.
#include "pc/timer.h"

#include "pc/video.h"

namespace pc {
namespace {

// Past this lag the deadline base starts again from now: after a key wait
// or a long piece of work, catching up would cut the next waits short.
constexpr int64_t kMaxLagUs = 100 * 1000;

}  // namespace

Timer::Timer(Host& host, Video& video) : host_(host), video_(video) { RestartDeadlines(); }

void Timer::Delay(uint32_t ms) {
  video_.PresentScreen();
  const int64_t now = host_.NowUs();
  if (deadlineUs_ < now - kMaxLagUs || deadlineUs_ > now) deadlineUs_ = now;
  deadlineUs_ += static_cast<int64_t>(ms) * 1000;
  host_.WaitUntilUs(deadlineUs_);
}

}  // namespace pc
