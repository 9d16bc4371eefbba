// Arbitrary bytes as an art file: an ANSI file (its escape sequences through
// the limits, then the terminal emulator), a BIN file or an XBin file (raw
// or compressed), each with whatever SAUCE record its end may hold. Nothing
// may crash, hang or write outside a buffer, and a picture that is taken
// fits a screen and has a character and an attribute for each of its cells.
//
// Input: byte 0 picks the kind (its value modulo 3: ANSI, BIN, XBin); the
// rest is the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "loomer/art/art_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  loomer::ArtImage art;
  std::string error;
  bool taken = false;
  switch (data[0] % 3) {
    case 0: taken = loomer::DecodeAnsi(bytes, art, error); break;
    case 1: taken = loomer::DecodeBin(bytes, art, error); break;
    default: taken = loomer::DecodeXBin(bytes, art, error); break;
  }
  const loomer::SauceRecord sauce = loomer::ReadSauce(bytes);
  if (sauce.dataSize > bytes.size()) std::abort();
  if (taken) {
    if (art.width < 0 || art.width > 80 || art.height < 0 || art.height > 25) std::abort();
    if (art.cells.size() != static_cast<size_t>(art.width) * static_cast<size_t>(art.height) * 2) std::abort();
  } else if (error.empty()) {
    std::abort();  // a file refused is refused with a reason
  }
  return 0;
}
