// Sound for any host: wraps a host so that its speaker is heard through the
// audio device and/or recorded to a WAV file, while everything else (and
// the tone events themselves) still reaches the host inside.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "hosts/sound/live_output.h"
#include "pc/host.h"

namespace sound {

struct SoundOptions {
  bool live = false;  // play through the audio device when there is one
  // Opens the audio device for `live`: nullptr when there is none, or when
  // the module that can open one is missing (play goes on silently). Unset:
  // no live sound.
  std::function<std::unique_ptr<LiveOutput>()> openLive;
  std::string recordWavPath;  // write what the speaker played here, or empty
};

// The host itself when neither is asked for.
std::unique_ptr<pc::Host> WithSound(std::unique_ptr<pc::Host> inner, const SoundOptions& options);

}  // namespace sound
