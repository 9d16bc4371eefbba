#include "hosts/common/cell_look.h"

#include <algorithm>

namespace hostcommon {
namespace {

constexpr int kColourCellLines = 8;
constexpr int kMonoCellLines = 14;

}  // namespace

CursorRows CursorRowsFor(uint8_t startLine, uint8_t endLine, bool mono) {
  if (startLine & 0x20) return {};
  const int cellLines = mono ? kMonoCellLines : kColourCellLines;
  const int start = startLine & 0x1F;
  const int end = endLine & 0x1F;
  if (start > end || start >= kCellLines) return {};
  if (end < cellLines) return {true, start * kCellLines / cellLines, (end + 1) * kCellLines / cellLines - 1};
  return {true, start, std::min(end, kCellLines - 1)};
}

BlinkPhase BlinkAt(int64_t nowMs) {
  if (nowMs < 0) nowMs = 0;
  return {(nowMs / kTextBlinkHalfMs) % 2 == 0, (nowMs / kCursorBlinkHalfMs) % 2 == 0};
}

int64_t NextBlinkChangeMs(int64_t nowMs) {
  if (nowMs < 0) nowMs = 0;
  const int64_t text = (nowMs / kTextBlinkHalfMs + 1) * kTextBlinkHalfMs;
  const int64_t cursor = (nowMs / kCursorBlinkHalfMs + 1) * kCursorBlinkHalfMs;
  return std::min(text, cursor);
}

}  // namespace hostcommon
