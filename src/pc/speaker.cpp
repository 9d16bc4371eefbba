// The speaker and the console bell, passed to the host.
#include "pc/speaker.h"

#include "pc/machine.h"

namespace pc {

void Sound(uint32_t freqHz) {
  // A zero frequency has no timer divisor: the speaker stays silent.
  if (freqHz == 0) {
    AttachedHost().ToneOff();
    return;
  }
  AttachedHost().ToneOn(freqHz);
}

void NoSound() { AttachedHost().ToneOff(); }

void Beep() { AttachedHost().Bell(); }

}  // namespace pc
