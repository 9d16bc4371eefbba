// A section file as a build made it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace loomer {

struct BuiltSection {
  int number = 0;              // 0 writes NAME.!00
  std::vector<uint8_t> bytes;  // the whole section file (empty from BuildFile, which writes it as it goes)
  size_t size = 0;             // its size in bytes
};

}  // namespace loomer
