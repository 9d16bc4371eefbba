// The terminal host's speaker: the seam where real sound plugs in. For now
// the bell rings the terminal's own bell and tones are silent.
#pragma once
#include <cstdint>
#include <memory>

namespace termhost {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void ToneOn(uint32_t freqHz) = 0;
  virtual void ToneOff() = 0;
  virtual void Bell() = 0;
};

// Tones are silent; the bell is the terminal's (curses must be active).
std::unique_ptr<Speaker> MakeTerminalBellSpeaker();

}  // namespace termhost
