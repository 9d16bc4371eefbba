// Reading a whole input file that loomer was named (an art file, a player
// page): only a regular file (a FIFO, a device or a folder is refused at
// once, never waited on) and no more than a size that makes sense for its
// kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace loomer {

// The largest art file loomer reads: a screen of 80 x 25 cells, however
// its escape sequences draw it, is far below it.
inline constexpr size_t kMaxArtFileBytes = size_t{4} << 20;
// The largest player page: the page built with make web is about 1 MB.
inline constexpr size_t kMaxPageFileBytes = size_t{64} << 20;

// False with `error` saying why ("not a regular file (a FIFO)", "larger
// than 4 MB, more than an art file holds") for a name that is no regular file, cannot
// be read, or holds more than maxBytes; `kind` names the file in the
// message ("an art file").
bool ReadInputFile(const std::string& path, size_t maxBytes, const char* kind, std::vector<uint8_t>& bytes,
                   std::string& error);

}  // namespace loomer
