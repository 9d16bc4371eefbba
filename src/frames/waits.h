// Timed, any-key and specific-key frames.
#pragma once

void WaitTimed();
void WaitAnyKey();
void WaitSpecificKey();
