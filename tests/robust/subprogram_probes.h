// Hand-made presentations whose keys cross a subprogram's boundary: a timed
// frame calls a stretch by its hot key, and the stretch's own frames (timed,
// entry, menus, specific-key) take keys before the caller goes on. The run
// corpus writes them out for comparing two builds; the robustness tests play
// them too.
#pragma once
#include <vector>

#include "robust/hostile_probes.h"

namespace robust {

const std::vector<Probe>& SubprogramProbes();

}  // namespace robust
