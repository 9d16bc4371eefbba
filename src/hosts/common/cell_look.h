// What the adapter's timing and cursor look like, for every host that
// draws pixels (the window, video recordings): the blink rates of text and
// cursor, and the cursor's scan lines in the 16-line cell. Pure decisions.
#pragma once
#include <cstdint>

namespace hostcommon {

constexpr int kCellLines = 16;  // scan lines of a character cell

// The cursor as rows top..bottom (0..15) of the 16-line cell.
struct CursorRows {
  bool shown = false;
  int top = 0;
  int bottom = 0;
  bool operator==(const CursorRows&) const = default;
};
// The scan lines the program set are the adapter's: 8-line cells on the
// colour adapter, 14-line ones on the monochrome. They are scaled to the
// 16-line cell; lines past the adapter's cell but within 16 are taken as
// they stand, as a VGA would. Bit 5 of the start hides the cursor, as does a
// start below the end or past the cell.
CursorRows CursorRowsFor(uint8_t startLine, uint8_t endLine, bool mono);

// Blinking as the adapter times it from its 70 Hz frames: characters 16
// frames on, 16 off (about 2 Hz); the cursor twice as fast.
constexpr int64_t kTextBlinkHalfMs = 229;
constexpr int64_t kCursorBlinkHalfMs = 114;
struct BlinkPhase {
  bool textVisible = true;
  bool cursorVisible = true;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase BlinkAt(int64_t nowMs);
// The first time after nowMs at which either phase changes.
int64_t NextBlinkChangeMs(int64_t nowMs);

}  // namespace hostcommon
