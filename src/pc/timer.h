// Waits and the clock. Waits are scheduled against deadlines, so many short
// waits in a row add up to their nominal total.
#pragma once
#include <cstdint>

namespace pc {

void Delay(uint32_t ms);  // presents the screen, then waits ms milliseconds
int64_t NowMs();

void InitTimer();

}  // namespace pc
