// Damaged copies of the tour's files (cut short, bytes changed, a block
// wiped, a section file missing) and the walk through every menu item: the
// robustness tests play them, and the run corpus writes them out for
// comparing two builds.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace robust {

using Bytes = std::vector<uint8_t>;

// Every menu item of the tour and back to its end (as the tour's own walk).
inline constexpr char kTourWalk[] =
    "Space Enter 1 Space x y 2 3 Space 4 d i r Enter L O O M Enter L E S S O N Enter "
    "5 F E K Y K N Right Enter 6 Space Space 7 Space 7 Esc F1 Space 8";

struct Damage {
  const char* name;
  // Changes the sections (index 0 is DEMO.!00, 1 is DEMO.!01); an empty
  // section is not written at all.
  std::function<void(std::vector<Bytes>&)> apply;
};

inline void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

const std::vector<Damage>& TourDamages();

}  // namespace robust
