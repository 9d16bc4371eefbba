// The PC speaker and the console bell.
#pragma once
#include <cstdint>
#include "pc/host.h"

namespace pc {

// Passes the speaker and the bell to the host.
class Speaker {
 public:
  explicit Speaker(Host& host) : host_(host) {}

  void Sound(uint32_t freqHz);  // tone until NoSound
  void NoSound() { host_.ToneOff(); }
  void Beep() { host_.Bell(); }  // the console's bell

 private:
  Host& host_;
};

}  // namespace pc
