#include "loomer/art/escape_limits.h"

namespace loomer {
namespace {

constexpr char kEscape = 0x1B;

// The end (one past the final byte) of the control sequence at `at` (ESC
// [): before an ESC, CAN or SUB that cuts it short, or in.size() when it
// never ends; whether it is within the limits.
size_t SequenceEnd(const std::string& in, size_t at, size_t bracket, bool& withinLimits, bool& cutShort) {
  int parameters = 1;
  int digits = 0;
  withinLimits = true;
  cutShort = false;
  size_t i = bracket + 1;
  for (; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0x40 && c <= 0x7E) break;  // the final byte
    // ESC starts another sequence, CAN and SUB cancel this one: as the
    // emulator reads it, the sequence ends before them (other controls
    // inside it are carried out, and it goes on).
    if (c == kEscape || c == 0x18 || c == 0x1A) {
      if (i - at > kMaxEscapeBytes) withinLimits = false;
      cutShort = c == kEscape;
      return i;
    }
    if (c == ';' || c == ':') {
      ++parameters;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    }
    if (parameters > kMaxEscapeParameters || digits > kMaxParameterDigits) withinLimits = false;
  }
  if (i >= in.size()) {
    withinLimits = false;
    return in.size();
  }
  if (i + 1 - at > kMaxEscapeBytes) withinLimits = false;
  return i + 1;
}

// `raw` with the controls that stand between an ESC and what follows it
// put before the ESC: the emulator carries them out there and goes on with
// the escape (ESC NUL [ is a control sequence to it), so the same screen
// comes of it, and every sequence is ESC [ here.
std::string ControlsBeforeEscapes(const std::string& raw) {
  std::string norm;
  norm.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != kEscape) {
      norm += raw[i];
      continue;
    }
    size_t j = i + 1;
    for (; j < raw.size(); ++j) {
      const auto c = static_cast<unsigned char>(raw[j]);
      if (c >= 0x20 || c == kEscape || c == 0x18 || c == 0x1A) break;
      norm += raw[j];
    }
    norm += kEscape;
    i = j - 1;
  }
  return norm;
}

}  // namespace

size_t LimitEscapeSequences(const std::string& raw, std::string& out) {
  const std::string in = ControlsBeforeEscapes(raw);
  out.clear();
  out.reserve(in.size());
  size_t left = 0;
  // A kept sequence cut short by the ESC of the next one stays open in the
  // emulator until that ESC: when the next one is left out, a CAN ends it
  // there instead, so that what follows is not read as more of it.
  bool keptOpen = false;
  // A repeat of the last character (CSI n b) before any character was
  // written makes the emulator repeat nothing for ever: such a repeat is
  // left out too (it would draw nothing).
  bool glyphSeen = false;
  for (size_t i = 0; i < in.size();) {
    // The emulator also reads ESC, intermediates (space to /) or bytes of
    // letters beyond ASCII, then [ as a control sequence.
    size_t bracket = i + 1;
    if (in[i] == kEscape)
      while (bracket < in.size()) {
        const auto c = static_cast<unsigned char>(in[bracket]);
        if (!((c >= 0x20 && c <= 0x2F) || c >= 0x80)) break;
        ++bracket;
      }
    if (in[i] != kEscape || bracket >= in.size() || in[bracket] != '[') {
      if (static_cast<unsigned char>(in[i]) >= 0x20) glyphSeen = true;
      out += in[i++];
      keptOpen = false;
      continue;
    }
    bool within = true;
    bool cutShort = false;
    const size_t end = SequenceEnd(in, i, bracket, within, cutShort);
    if (within && !glyphSeen && !cutShort && end > i && in[end - 1] == 'b') {
      keptOpen = false;
    } else if (within) {
      out.append(in, i, end - i);
      keptOpen = cutShort;
    } else {
      if (keptOpen) out += '\x18';
      keptOpen = false;
      ++left;
    }
    i = end;
  }
  return left;
}

}  // namespace loomer
