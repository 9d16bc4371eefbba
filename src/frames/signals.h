// Tunes, typed text and frame signals.
#pragma once
#include <cstdint>

struct Context;

void PlayTune(Context& cx);
void TypeFrameText(Context& cx);
void PlayFrameSignal(Context& cx);

// Pause after each typed character, in milliseconds: (100 - pace) x 3 up to
// pace 100, none above.
uint32_t TypingPauseMs(uint8_t pace);
// True when the frame's signal is the bell rung after one second: that
// second then counts toward a timed frame's wait.
bool SignalIsDelayedBell(const uint8_t* frameRecord);
