/*
 * Folds a copy of the string byte by byte through UpCase, so its length never changes.
 */
#include "state/run_state.h"

std::string UpperCase(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return out;
}
