// The PC speaker and the console bell.
#pragma once
#include <cstdint>

namespace pc {

void Sound(uint32_t freqHz);  // tone until NoSound
void NoSound();
void Beep();  // the console's bell

}  // namespace pc
