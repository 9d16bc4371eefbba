// Hand-made hostile presentations: fields at and past their limits, links
// that lead back to themselves, nesting without end. Each probe gives its
// section files and a key script; the robustness tests play them, and the
// run corpus writes them out for comparing two builds.
#pragma once
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "support/frame_writer.h"

namespace robust {

struct Probe {
  const char* name;
  std::function<std::vector<std::pair<int, fw::Bytes>>()> sections;  // (section number, bytes)
  const char* keys;
};
inline void PrintTo(const Probe& p, std::ostream* os) { *os << p.name; }

const std::vector<Probe>& HostileProbes();

}  // namespace robust
