// A key as the PC's keyboard gives it: an ordinary key is (character, 0),
// an extended key is (0, scan code). The one pair type of the keyboard, the
// hosts and the engine.
#pragma once
#include <cstdint>

namespace pc {

struct KeyStroke {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const KeyStroke&) const = default;
};

}  // namespace pc
