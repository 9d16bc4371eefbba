// Keys as a terminal sends them (the bytes of an asciicast's input events,
// or of the author's keyboard) as the PC's key pairs, decoded by libtermkey.
#pragma once
#include <string>
#include <vector>

#include "pc/host.h"

typedef struct TermKey TermKey;

namespace recording {

class InputDecoder {
 public:
  InputDecoder();
  ~InputDecoder();
  InputDecoder(const InputDecoder&) = delete;
  InputDecoder& operator=(const InputDecoder&) = delete;

  // The keys these bytes complete. A lone Esc (or the start of a sequence)
  // waits for the next bytes, or for Flush.
  std::vector<pc::KeyStroke> Push(const std::string& bytes);
  // What is left, taken as whole keys (a lone Esc is Esc).
  std::vector<pc::KeyStroke> Flush();

  // Keys the PC has no pair for (mouse reports, unknown sequences).
  int skipped = 0;

 private:
  std::vector<pc::KeyStroke> Drain(bool force);
  TermKey* tk_ = nullptr;
};

}  // namespace recording
