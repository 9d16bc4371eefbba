// Waits and the clock. Waits are scheduled against deadlines, so many short
// waits in a row add up to their nominal total.
#pragma once
#include <cstdint>

namespace pc {

void Delay(uint32_t ms);  // presents the screen, then waits ms milliseconds
int64_t NowMs();
// Starts the deadlines again from now: called after a wait for a key, so
// the time spent there is not caught up by the waits that follow.
void RestartDeadlines();

void InitTimer();

}  // namespace pc
