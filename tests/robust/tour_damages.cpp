/*
 * Supplies a fixed table of named damages, each a function that alters a tour's section list in
 * place by shortening, overwriting, clearing or swapping. The random-looking changes come from
 * fixed seeds, so equal input gives equal damaged bytes in any run. The functions index sections 0
 * and 1 directly, and the block fills need 32768 bytes in section 0.
 */
#include "robust/tour_damages.h"

#include <algorithm>

namespace robust {
namespace {

// The minimum keeps resize from growing a short section with zeros: 20 bytes cut to 30 stay 20.
void Cut(Bytes& b, size_t size) { b.resize(std::min(b.size(), size)); }

// Changes `count` bytes at places drawn from a seeded generator.
void Scramble(Bytes& b, uint32_t seed, int count) {
  uint32_t state = seed;
  for (int i = 0; i < count && !b.empty(); ++i) {
    // Each change takes two steps of the generator, one for the place and one for the value. The
    // low bits of such a generator repeat quickly, so the shifts drop them.
    state = state * 1664525u + 1013904223u;
    const size_t at = (state >> 8) % b.size();
    state = state * 1664525u + 1013904223u;
    b[at] = static_cast<uint8_t>(state >> 24);
  }
}

}  // namespace

const std::vector<Damage>& TourDamages() {
  static const std::vector<Damage> kDamages = {
      {"first_record_only", [](auto& s) { Cut(s[0], 55); }},
      {"cut_inside_the_first_frame", [](auto& s) { Cut(s[0], 200); }},
      {"cut_at_one_block", [](auto& s) { Cut(s[0], 16384); }},
      {"cut_past_one_block", [](auto& s) { Cut(s[0], 16384 + 77); }},
      {"cut_in_half", [](auto& s) { Cut(s[0], s[0].size() / 2); }},
      {"last_byte_missing", [](auto& s) { Cut(s[0], s[0].size() - 1); }},
      {"second_file_missing", [](auto& s) { s[1].clear(); }},
      {"second_file_cut", [](auto& s) { Cut(s[1], 30); }},
      {"second_block_wiped", [](auto& s) { std::fill(s[0].begin() + 16384, s[0].begin() + 32768, 0); }},
      {"second_block_all_ones", [](auto& s) { std::fill(s[0].begin() + 16384, s[0].begin() + 32768, 0xFF); }},
      {"files_swapped", [](auto& s) { std::swap(s[0], s[1]); }},
      {"scrambled_1", [](auto& s) { Scramble(s[0], 1, 40); }},
      {"scrambled_2", [](auto& s) { Scramble(s[0], 2, 40); }},
      {"scrambled_3", [](auto& s) { Scramble(s[0], 3, 200); }},
      {"scrambled_4",
       [](auto& s) {
         Scramble(s[0], 4, 200);
         Scramble(s[1], 4, 50);
       }},
      {"scrambled_5", [](auto& s) { Scramble(s[0], 5, 1000); }},
      {"scrambled_6", [](auto& s) { Scramble(s[1], 6, 100); }},
  };
  return kDamages;
}

}  // namespace robust
