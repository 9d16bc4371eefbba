// The speaker and the console bell, passed to the host.
#include "pc/speaker.h"

namespace pc {

void Speaker::Sound(uint32_t freqHz) {
  // A zero frequency has no timer divisor: the speaker stays silent.
  if (freqHz == 0) {
    host_.ToneOff();
    return;
  }
  host_.ToneOn(freqHz);
}

}  // namespace pc
