/*
 * Finds the closest candidate by comparing lower-cased names in an edit-distance table, and
 * accepts it only within a limit that grows with the word's length.
 */
#include "hosts/common/near_names.h"

#include <algorithm>

namespace hostcommon {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Letters to change, add, drop or swap with their neighbour to turn a into b.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap costs one step from the entry two letters back on both sides: "tba" against "tab"
      // gives 1, where changes alone would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string NearestName(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string w = Lower(word);
  const size_t allowed = w.size() <= 3 ? 1 : w.size() <= 7 ? 2 : 3;
  // Starting one past the limit lets the strict test below reject distant names and keep the
  // earlier candidate on a tie.
  size_t best = allowed + 1;
  std::string found;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(w, Lower(c));
    if (d < best) {
      best = d;
      found = c;
    }
  }
  return found;
}

}  // namespace hostcommon
