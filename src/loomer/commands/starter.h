// The starter presentation that `loomer new` writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace loomer {

// The source of the starter presentation NAME, kept in the file fileName.
std::string StarterSource(const std::string& name, const std::string& fileName);
// Its title screen, as an ANSI file with a SAUCE record.
std::vector<uint8_t> StarterTitleArt(const std::string& name);

}  // namespace loomer
