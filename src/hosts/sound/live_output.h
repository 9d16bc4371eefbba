// Where the speaker is heard live: the audio device, as opened by the
// media module (the program never links the audio library itself).
#pragma once
#include <cstdint>

namespace sound {

class LiveOutput {
 public:
  virtual ~LiveOutput() = default;
  virtual void ToneOn(uint32_t freqHz) = 0;
  virtual void ToneOff() = 0;
  virtual void Bell() = 0;
};

}  // namespace sound
