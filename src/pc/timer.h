// Waits and the clock. Waits are scheduled against deadlines, so many short
// waits in a row add up to their nominal total.
#pragma once
#include <cstdint>
#include "pc/host.h"

namespace pc {

class Video;

class Timer {
 public:
  Timer(Host& host, Video& video);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void Delay(uint32_t ms);  // presents the screen, then waits ms milliseconds
  int64_t NowMs() { return host_.NowMs(); }
  // Starts the deadlines again from now: called after a wait for a key, so
  // the time spent there is not caught up by the waits that follow.
  void RestartDeadlines() { deadlineUs_ = host_.NowUs(); }

 private:
  Host& host_;
  Video& video_;
  // Kept in microseconds: a base rounded to whole milliseconds would make a
  // string of waits up to a millisecond short.
  int64_t deadlineUs_ = 0;
};

}  // namespace pc
