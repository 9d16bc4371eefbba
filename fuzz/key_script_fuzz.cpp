// Arbitrary bytes as a key script, read as --keys reads it and as
// --keys-file does (byte 0 chooses). Nothing may crash or hang; a refused
// script is refused with one line that says why; and a script that is read
// means what it says: its keys, written again by their names (with their
// +N times), read back as the very same keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/common/key_names.h"
#include "hosts/headless/key_script.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Written(const std::vector<ScriptKey>& keys) {
  std::string text;
  for (const ScriptKey& k : keys) {
    if (!text.empty()) text += ' ';
    if (k.afterMs >= 0) text += "+" + std::to_string(k.afterMs) + " ";
    // The key " is written chr:34 in a script ("..." is a text).
    text += k.key == pc::KeyStroke{'"', 0} ? std::string("chr:34") : keynames::NameOfKey(k.key);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool fromFile = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<ScriptKey> keys;
  std::string error;
  if (!ParseKeyScript(text, fromFile, keys, error)) {
    Require(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  Require(error.empty());
  for (const ScriptKey& k : keys) Require(k.afterMs >= -1);
  std::vector<ScriptKey> again;
  Require(ParseKeyScript(Written(keys), false, again, error));
  Require(again == keys);
  return 0;
}
