// The two timed message boxes, the key click and the console bell.
#pragma once

namespace pc {
class Machine;
}

struct Context;

void ShowProblemBox(Context& cx, char code);   // 'C' damaged runtime file, 'F' file not found
void ShowShortageBox(Context& cx, char code);  // 'S' stack, anything else heap
void KeyClick(pc::Machine& machine);           // 300 Hz for 3 ms
void RingBell(pc::Machine& machine);           // the bell character to the console
