// Frame display: FrameScreen goes onto the screen with the frame's transition.
// Wherever the transition has not reached yet, the previous screen stays, so
// the new frame grows over (or closes in on) the old one. All copies move
// whole cells from FrameScreen to the same cell of video memory.
#include "frames/display.h"

#include <algorithm>
#include <cstring>

#include "pc/screen_geometry.h"
#include "pc/system.h"
#include "pc/timer.h"
#include "runfile/format.h"
#include "screen/screen.h"
#include "state/context.h"

namespace {

// 10000 draws over the 2000 cells average five per cell, so by chance about 13 cells are still
// unshown when the draws end.
constexpr int kDissolveCells = 10000;
// One pause per 200 draws gives 50 pauses in a whole dissolve; at effectSpeed 0 that is 50 * 99
// ms, about 5 seconds.
constexpr int kDissolveDelayEvery = 200;

// A cell is two bytes, character then attribute, and one offset serves both the frame and video
// memory. Cells off the screen are skipped, so callers may pass edges that lie outside it.
void CopyCell(pc::Machine& machine, const ScreenImage& frame, int col, int row) {
  if (!pc::OnScreen(col, row)) return;
  const int off = pc::CellOffset(col, row);
  uint8_t* v = VideoMem(machine);
  v[off] = frame.bytes[off];
  v[off + 1] = frame.bytes[off + 1];
}

// Cells left..right of one row, as whole cells; columns off the screen are
// left out.
void CopySpan(pc::Machine& machine, const ScreenImage& frame, int row, int left, int right) {
  if (row < 1 || row > pc::kScreenRows) return;
  left = std::max(left, 1);
  right = std::min(right, pc::kScreenCols);
  // An empty span must leave here: a negative width cast to size_t would become a huge byte count.
  if (left > right) return;
  const int off = pc::CellOffset(left, row);
  std::memcpy(VideoMem(machine) + off, frame.bytes + off, static_cast<size_t>(right - left + 1) * 2);
}

// Both bounds are inclusive, and a window with top above bottom copies nothing. The whole window
// is copied again on every call, not just its new edge.
void CopyRect(pc::Machine& machine, const ScreenImage& frame, const TransitionWindow& w) {
  for (int row = w.top; row <= w.bottom; ++row) CopySpan(machine, frame, row, w.left, w.right);
}

void CopyRow(pc::Machine& machine, const ScreenImage& frame, int row) {
  CopySpan(machine, frame, row, 1, pc::kScreenCols);
}

void CopyColumn(pc::Machine& machine, const ScreenImage& frame, int col, int fromRow, int toRow) {
  for (int row = fromRow; row <= toRow; ++row) CopyCell(machine, frame, col, row);
}

// What the closing effects copy on each step: the edges already passed.
void CopyEdges(pc::Machine& machine, const ScreenImage& frame, uint8_t effect, const TransitionWindow& w) {
  if (effect == 'a' || effect == 'v') {
    for (int row = 1; row <= w.top; ++row) CopyRow(machine, frame, row);
    for (int row = 25; row >= w.bottom; --row) CopyRow(machine, frame, row);
  }
  if (effect == 'a' || effect == 'h') {
    // 'a' has done its full rows already; 'h' copies whole columns.
    const int fromRow = effect == 'a' ? w.top + 1 : 1;
    const int toRow = effect == 'a' ? w.bottom - 1 : pc::kScreenRows;
    for (int col = 1; col <= w.left; ++col) CopyColumn(machine, frame, col, fromRow, toRow);
    for (int col = pc::kScreenCols; col >= w.right; --col) CopyColumn(machine, frame, col, fromRow, toRow);
  }
}

void CopyWholeScreen(pc::Machine& machine, const ScreenImage& frame) {
  // The sizeof relies on bytes being an array member; with a pointer it would copy only the
  // pointer's size.
  std::memcpy(VideoMem(machine), frame.bytes, sizeof frame.bytes);
}

void StepDelay(pc::Machine& machine, uint8_t effectSpeed) {
  // Many 1 ms waits rather than one long one: the pace the effects were
  // designed for.
  const uint32_t ms = StepDelayMs(effectSpeed);
  for (uint32_t i = 0; i < ms; ++i) machine.timer.Delay(1);
}

void Dissolve(pc::Machine& machine, const ScreenImage& frame, uint8_t effectSpeed) {
  uint8_t* v = VideoMem(machine);
  for (int i = 1; i <= kDissolveCells; ++i) {
    const uint32_t k = machine.system.Random(pc::kScreenCells);
    v[k * 2] = frame.bytes[k * 2];
    v[k * 2 + 1] = frame.bytes[k * 2 + 1];
    if (i % kDissolveDelayEvery == 0) StepDelay(machine, effectSpeed);
  }
  // The draws miss some cells; the full copy completes the screen.
  CopyWholeScreen(machine, frame);
}

}  // namespace

// Letter case matters: 'A' opens from the centre while 'a' closes in from the edges. Any unlisted
// value, 0 included, means no transition.
TransitionKind TransitionKindOf(uint8_t effect) {
  switch (effect) {
    case 'A':
    case 'V':
    case 'H': return TransitionKind::Opening;
    case 'L':
    case 'R': return TransitionKind::SideWipe;
    case 'T':
    case 'B': return TransitionKind::EdgeWipe;
    case 'a':
    case 'v':
    case 'h': return TransitionKind::Closing;
    case 'D': return TransitionKind::Dissolve;
    default: return TransitionKind::None;
  }
}

// The counts must fit the start windows and the moves in AdvanceTransition, so that the last step
// covers the screen: for 'H', 39 steps take columns 40..41 to 1..80.
int TransitionSteps(uint8_t effect) {
  switch (TransitionKindOf(effect)) {
    case TransitionKind::Opening: return 39;
    case TransitionKind::SideWipe: return 80;
    case TransitionKind::EdgeWipe: return 75;
    case TransitionKind::Closing: return 40;
    case TransitionKind::Dissolve: return kDissolveCells;
    case TransitionKind::None: break;
  }
  return 0;
}

// Each window stands one move before the first copy, because ShowFrameScreen advances before it
// copies. 'L' starts empty at columns 1..0 and first shows column 1; 'A' first shows columns
// 39..42 of rows 12..14.
TransitionWindow TransitionStartWindow(uint8_t effect) {
  switch (effect) {
    case 'A': return {40, 41, 13, 13};
    case 'V': return {1, 80, 13, 13};
    case 'H': return {40, 41, 1, 25};
    case 'L': return {1, 0, 1, 25};
    case 'R': return {81, 80, 1, 25};
    case 'T': return {1, 80, 1, 0};
    case 'B': return {1, 80, 26, 25};
    case 'a': return {0, 81, 0, 26};
    case 'v': return {1, 80, 0, 26};
    case 'h': return {0, 81, 1, 25};
    default: return {};
  }
}

bool AdvanceTransition(uint8_t effect, int step, TransitionWindow& w) {
  switch (TransitionKindOf(effect)) {
    case TransitionKind::Opening:
      if (effect != 'V') {
        w.left -= 1;
        w.right += 1;
      }
      if (effect != 'H' && step % 3 == 1) {
        if (w.top > 1) w.top -= 1;
        if (w.bottom < pc::kScreenRows) w.bottom += 1;
      }
      return true;
    case TransitionKind::SideWipe:
      if (effect == 'L')
        w.right += 1;
      else
        w.left -= 1;
      return true;
    case TransitionKind::EdgeWipe:
      if (step % 3 != 0) return false;
      if (effect == 'T')
        w.bottom += 1;
      else
        w.top -= 1;
      return true;
    case TransitionKind::Closing:
      if (effect != 'v') {
        w.left += 1;
        w.right -= 1;
      }
      if (effect != 'h' && step % 3 == 1) {
        if (w.top < pc::kScreenRows) w.top += 1;
        if (w.bottom > 1) w.bottom -= 1;
      }
      return true;
    case TransitionKind::Dissolve:
    case TransitionKind::None: break;
  }
  return false;
}

// The test keeps the unsigned subtraction from wrapping to a huge wait: 0 gives 99 ms, 98 gives 1
// ms, and 99 or more gives none.
uint32_t StepDelayMs(uint8_t effectSpeed) { return effectSpeed <= 98 ? 99u - effectSpeed : 0u; }

// Returns only when the whole frame is on the screen, after all the pauses. Without a run or a
// frame record the effect stays 0, and the frame appears at once.
void ShowFrameScreen(Context& cx) {
  const ScreenImage& frame = cx.FrameScreen;
  uint8_t effect = 0;
  uint8_t effectSpeed = 0;
  if (cx.run != nullptr && cx.run->frameRecord != nullptr) {
    const runfile::FrameRecordView rec(cx.run->frameRecord);
    effect = rec.effect();
    effectSpeed = rec.effectSpeed();
  }
  const TransitionKind kind = TransitionKindOf(effect);
  if (kind == TransitionKind::None) {
    CopyWholeScreen(cx.machine, frame);
    return;
  }
  if (kind == TransitionKind::Dissolve) {
    Dissolve(cx.machine, frame, effectSpeed);
    return;
  }
  TransitionWindow w = TransitionStartWindow(effect);
  const int steps = TransitionSteps(effect);
  for (int step = 1; step <= steps; ++step) {
    const bool copies = AdvanceTransition(effect, step, w);
    if (copies) {
      if (kind == TransitionKind::Closing)
        CopyEdges(cx.machine, frame, effect, w);
      else
        CopyRect(cx.machine, frame, w);
    }
    // The pause comes even after a step that copied nothing, so a 'T' or 'B' wipe spends three
    // pauses on each row.
    StepDelay(cx.machine, effectSpeed);
  }
}
