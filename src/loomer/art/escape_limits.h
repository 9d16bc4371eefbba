// The escape sequences an ANSI art file may hand the terminal emulator:
// a control sequence (ESC [ ...) with more parameters than the emulator
// keeps, a parameter of more digits than any screen needs, or a sequence
// longer than any an art editor writes is left out whole, before the
// emulator sees it.
#pragma once
#include <cstddef>
#include <string>

namespace loomer {

inline constexpr int kMaxEscapeParameters = 16;  // the emulator keeps 16
inline constexpr int kMaxParameterDigits = 5;
inline constexpr size_t kMaxEscapeBytes = 64;  // from ESC to the final byte

// `in` with every control sequence beyond those limits left out (one never
// ended is left out to the end); how many were.
size_t LimitEscapeSequences(const std::string& in, std::string& out);

}  // namespace loomer
