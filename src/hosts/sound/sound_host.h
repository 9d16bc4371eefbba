// Sound for any host: wraps a host so that its speaker is heard through the
// audio device and/or recorded to a WAV file, while everything else (and
// the tone events themselves) still reaches the host inside.
#pragma once
#include <memory>
#include <string>

#include "pc/host.h"

namespace sound {

struct SoundOptions {
  bool live = false;          // play through the audio device when there is one
  std::string recordWavPath;  // write what the speaker played here, or empty
};

// The host itself when neither is asked for.
std::unique_ptr<pc::Host> WithSound(std::unique_ptr<pc::Host> inner, const SoundOptions& options);

}  // namespace sound
