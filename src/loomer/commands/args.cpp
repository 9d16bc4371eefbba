/*
 * Turns one to three decimal digits into 0 to 999, refusing signs, spaces and longer text.
 */
#include "loomer/commands/args.h"

namespace loomer {

bool ParseSmallNumber(const std::string& text, int& value) {
  if (text.empty() || text.size() > 3) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace loomer
