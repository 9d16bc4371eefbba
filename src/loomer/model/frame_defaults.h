// What a frame gets for the keys its source leaves out.
#pragma once
#include <cstdint>

namespace loomer {

// The speeds a frame gets when its source gives an effect without
// effect_speed, or typed text without typing_speed: steps of 6 ms (a side
// wipe in 480 ms, an opening in 234 ms), and 51 ms a character (about 20 a
// second).
inline constexpr uint8_t kDefaultEffectSpeed = 93;
inline constexpr uint8_t kDefaultTypingSpeed = 83;

}  // namespace loomer
