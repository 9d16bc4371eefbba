// Decoding one frame: the parts after its record, then its screen data in
// one of the three stored forms (cell list, block rows, run-length block).
#include "runfile/frame_decode.h"

#include "runfile/records.h"

#include <algorithm>
#include <cstring>

namespace runfile {
namespace {

constexpr int kCellEntryBytes = 4;
constexpr int kCellPiece = 1000;  // entries per piece through the work area
constexpr int kRunBytes = 3;
constexpr int kHeaderBytes = 4;

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// Where the next cell of a pass goes: cells follow each other from the
// block's (left, top) rightwards and past `right` on to `left` of the next
// row. `byteOfCell` is 0 for the character pass and 1 for the attribute pass.
struct RunPass {
  int left;
  int right;
  int col;
  int row;
  int byteOfCell;
};

// Spreads `count` runs of 3 bytes (value, signed 16-bit repeat) over the
// block, a row's stretch at a time.
void FillRuns(std::span<const uint8_t> runs, RunPass& pass, uint8_t* screen, ScreenDecodeResult& result) {
  const int32_t count = static_cast<int32_t>(runs.size() / kRunBytes);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t value = Get8(runs, i * kRunBytes);
    int32_t repeat = Get16(runs, i * kRunBytes + 1);
    // Once the runs have gone past the last row no later cell can come back
    // onto the screen: the block has no bottom of its own, and nothing may
    // land outside the screen image.
    while (repeat > 0 && pass.row <= kScreenRows) {
      // Each cell is written before the column is tested, so a block whose
      // right column lies left of its left one takes one cell a row.
      const int stretch = std::min<int32_t>(repeat, pass.col <= pass.right ? pass.right - pass.col + 1 : 1);
      uint8_t* cell = screen + CellOffset(pass.col, pass.row) + pass.byteOfCell;
      for (int k = 0; k < stretch; ++k) cell[k * 2] = value;
      repeat -= stretch;
      pass.col += stretch;
      if (pass.col > pass.right) {
        ++pass.row;
        pass.col = pass.left;
      }
    }
    if (repeat > 0) result.cellsDropped += repeat;
  }
}

// A full-width block (the usual one) fills the screen's cells in order, so
// a pass reaches one unbroken stretch of cells from its first. Its runs are
// laid out in a line of their own with wide stores, and the two lines are
// woven into the screen once all runs are in: far fewer stores than one a
// cell, every other byte.
//
// The wide stores are 16-byte vectors of the compiler's own (SSE2 on x86-64,
// plain scalar code where there is no vector unit): no intrinsics header, one
// source for every target.
using Bytes16 = uint8_t __attribute__((vector_size(16)));

constexpr int32_t kCells = kScreenCols * kScreenRows;
// Every run's first cells are laid with two 16-byte stores, which may reach
// past its end: the next runs write over them, and past the last cell there
// is room for them.
constexpr int32_t kRunStores = 32;
constexpr int32_t kLineSlack = kRunStores;

struct LinePass {
  int32_t start;  // cell index of the block's first cell
  int32_t end;    // one past the last cell reached so far
  uint8_t line[kCells + kLineSlack];
};

Bytes16 Load16(const uint8_t* at) {
  Bytes16 v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
void Store16(uint8_t* at, Bytes16 v) { std::memcpy(at, &v, sizeof v); }

// The cells of a run past the first kRunStores: stores that stay inside the
// run (the last one ends at its last cell), so they may come after the next
// runs' stores.
void LayRest(uint8_t* at, uint32_t repeat, Bytes16 pattern) {
  if (repeat <= kRunStores) return;
  for (uint32_t k = kRunStores; k + 16 < repeat; k += 16) Store16(at + k, pattern);
  Store16(at + repeat - 16, pattern);
}

// Lays one run the careful way: a repeat below 1 sets nothing, and one that
// reaches past the last cell fills the line to its end and drops the rest.
void LayOneRun(uint8_t value, int32_t repeat, uint8_t*& at, uint8_t* last, int32_t& dropped) {
  if (repeat <= 0) return;
  const int32_t cells = std::min<int32_t>(repeat, static_cast<int32_t>(last - at));
  Bytes16 pattern = {};
  pattern += value;
  // The last store may reach up to 15 bytes past the run (into the slack
  // after the last cell): later runs write over them.
  for (int32_t k = 0; k < cells; k += 16) Store16(at + k, pattern);
  at += cells;
  dropped += repeat - cells;
}

constexpr int32_t kGroupRuns = 4;
constexpr int32_t kGroupBytes = kGroupRuns * kRunBytes;
constexpr int32_t kGroupLoad = 16;  // the group's values come from one 16-byte load

// The rest of a group's runs longer than kRunStores, kept out of the usual
// runs' loop.
[[gnu::noinline]] void LayGroupRest(uint8_t* at, uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3, Bytes16 q0,
                                    Bytes16 q1, Bytes16 q2, Bytes16 q3) {
  LayRest(at, r0, q0);
  LayRest(at + r0, r1, q1);
  LayRest(at + (r0 + r1), r2, q2);
  LayRest(at + (r0 + r1 + r2), r3, q3);
}

void LayRuns(std::span<const uint8_t> runs, LinePass& pass, ScreenDecodeResult& result) {
  const uint8_t* p = runs.data();
  const uint8_t* const end = p + runs.size() / kRunBytes * kRunBytes;
  uint8_t* at = pass.line + pass.end;
  uint8_t* const last = pass.line + kCells;
  int32_t dropped = 0;
  while (p < end) {
    // Four runs at a time while they stay on the line: one load gives the
    // four values, each spread over 16 bytes, and each run's first stores
    // are written before the next run's, so that a run's first cell is
    // written over what the run before put past its end. The one test of
    // the room also sends a repeat below 0 the careful way: as unsigned it
    // is above any room on the line.
    while (end - p >= kGroupLoad) {
      const std::span<const uint8_t> group(p, kGroupLoad);
      const uint32_t r0 = GetU16(group, 1);
      const uint32_t r1 = GetU16(group, 4);
      const uint32_t r2 = GetU16(group, 7);
      const uint32_t r3 = GetU16(group, 10);
      const uint32_t cells = r0 + r1 + r2 + r3;
      if (cells > static_cast<uint32_t>(last - at)) break;
      const Bytes16 g = Load16(p);
      const Bytes16 q0 = __builtin_shufflevector(g, g, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      const Bytes16 q1 = __builtin_shufflevector(g, g, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3);
      const Bytes16 q2 = __builtin_shufflevector(g, g, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6);
      const Bytes16 q3 = __builtin_shufflevector(g, g, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
      uint8_t* const a1 = at + r0;
      uint8_t* const a2 = at + (r0 + r1);
      uint8_t* const a3 = at + (r0 + r1 + r2);
      const uint32_t any = r0 | r1 | r2 | r3;  // below 16 or 32 when every repeat is
      Store16(at, q0);
      if (any < 16) {
        Store16(a1, q1);
        Store16(a2, q2);
        Store16(a3, q3);
      } else {
        Store16(at + 16, q0);
        Store16(a1, q1);
        Store16(a1 + 16, q1);
        Store16(a2, q2);
        Store16(a2 + 16, q2);
        Store16(a3, q3);
        Store16(a3 + 16, q3);
        if (any >= static_cast<uint32_t>(kRunStores)) [[unlikely]]
          LayGroupRest(at, r0, r1, r2, r3, q0, q1, q2, q3);
      }
      at += cells;
      p += kGroupBytes;
    }
    if (p >= end) break;
    // A repeat below 0, a run reaching the last cell, or one of the list's
    // last few runs.
    const std::span<const uint8_t> run(p, kRunBytes);
    LayOneRun(Get8(run, 0), Get16(run, 1), at, last, dropped);
    p += kRunBytes;
  }
  pass.end = static_cast<int32_t>(at - pass.line);
  result.cellsDropped += dropped;
}

void Weave(const LinePass& chars, const LinePass& attrs, uint8_t* screen) {
  const int32_t both = std::min(chars.end, attrs.end);
  int32_t i = chars.start;
  for (; i + 16 <= both; i += 16) {
    const Bytes16 c = Load16(chars.line + i);
    const Bytes16 a = Load16(attrs.line + i);
    Store16(screen + i * 2, __builtin_shufflevector(c, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    Store16(screen + i * 2 + 16,
            __builtin_shufflevector(c, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
  }
  for (; i < both; ++i) {
    screen[i * 2] = chars.line[i];
    screen[i * 2 + 1] = attrs.line[i];
  }
  for (int32_t k = std::max(both, chars.start); k < chars.end; ++k) screen[k * 2] = chars.line[k];
  for (int32_t k = std::max(both, attrs.start); k < attrs.end; ++k) screen[k * 2 + 1] = attrs.line[k];
}

ScreenDecodeResult DecodeCellList(const ByteSource& source, int16_t count, uint8_t* screen, uint8_t* workArea) {
  ScreenDecodeResult result;
  if (count < 0 || count > kMaxCells) {
    result.damaged = true;
    return result;
  }
  uint8_t ownArea[kCellPiece * kCellEntryBytes];
  uint8_t* area = workArea != nullptr ? workArea : ownArea;
  int left = count;
  while (left > 0) {
    const int piece = std::min(left, kCellPiece);
    const uint8_t* entries = source.Take(area, piece * kCellEntryBytes);
    for (int i = 0; i < piece; ++i) {
      const uint8_t* entry = entries + i * kCellEntryBytes;
      const int col = entry[0];
      const int row = entry[1];
      // A cell off the 80x25 screen is dropped rather than refused: the rest
      // of the list is still good, and nothing lands outside the image.
      if (!OnScreen(col, row)) {
        ++result.cellsDropped;
        continue;
      }
      screen[CellOffset(col, row)] = entry[2];
      screen[CellOffset(col, row) + 1] = entry[3];
    }
    left -= piece;
  }
  return result;
}

ScreenDecodeResult DecodeBlockRows(const ByteSource& source, uint8_t* screen) {
  ScreenDecodeResult result;
  uint8_t header[kHeaderBytes];
  source(header, kHeaderBytes);
  const int left = header[0];
  const int top = header[1];
  const int right = header[2];
  const int bottom = header[3];
  if (!InRange(left, 1, kScreenCols) || !InRange(top, 1, kScreenRows) || !InRange(right, 1, kScreenCols) ||
      !InRange(bottom, 1, kScreenRows)) {
    result.damaged = true;
    return result;
  }
  if (right < left || bottom < top) return result;
  const int rowBytes = (right - left + 1) * 2;
  const int rows = bottom - top + 1;
  // Full-width rows lie one after the other in the screen as in the file.
  if (left == 1 && right == kScreenCols) {
    source(screen + CellOffset(1, top), rows * rowBytes);
    return result;
  }
  uint8_t scratch[kScreenBytes];
  const uint8_t* bytes = source.Take(scratch, rows * rowBytes);
  for (int r = 0; r < rows; ++r)
    std::memcpy(screen + CellOffset(left, top + r), bytes + r * rowBytes, static_cast<size_t>(rowBytes));
  return result;
}

ScreenDecodeResult DecodeRunLength(const ByteSource& source, FrameRecordView record, uint8_t* screen) {
  ScreenDecodeResult result;
  uint8_t header[kHeaderBytes];
  source(header, kHeaderBytes);
  const int left = header[0];
  const int top = header[1];
  const int right = header[2];
  const int fourth = header[3];  // must be 1..80; nothing else uses it
  if (!InRange(left, 1, kScreenCols) || !InRange(top, 1, kScreenRows) || !InRange(right, 1, kScreenCols) ||
      !InRange(fourth, 1, kScreenCols)) {
    result.damaged = true;
    return result;
  }
  const int32_t totalRuns = record.screenDataSize() / kRunBytes;
  const int32_t charRuns = std::max<int32_t>(record.charRunCount(), 0);
  // Runs number charRunCount + 1 up to totalRuns give the attributes (none
  // when that is fewer); a negative charRunCount counts from below 1, as
  // stored.
  const int32_t attrRuns = std::max<int32_t>(totalRuns - record.charRunCount(), 0);
  const bool fullWidth = left == 1 && right == kScreenCols;
  RunPass passes[2] = {{left, right, left, top, 0}, {left, right, left, top, 1}};
  const int32_t start = (top - 1) * kScreenCols;
  LinePass lines[2];
  lines[0].start = lines[0].end = lines[1].start = lines[1].end = start;
  // The run list is taken in pieces of whole runs, as large as one take
  // allows, each spread over the pass its runs belong to.
  constexpr int32_t kPieceRuns = kMaxTakeBytes / kRunBytes;
  uint8_t scratch[kPieceRuns * kRunBytes];
  const int32_t allRuns = charRuns + attrRuns;
  for (int32_t done = 0; done < allRuns;) {
    const int32_t piece = std::min(allRuns - done, kPieceRuns);
    const std::span<const uint8_t> runs(source.Take(scratch, piece * kRunBytes),
                                        static_cast<size_t>(piece * kRunBytes));
    const size_t charBytes = static_cast<size_t>(std::clamp(charRuns - done, 0, piece) * kRunBytes);
    for (int p = 0; p < 2; ++p) {
      const std::span<const uint8_t> ofPass = p == 0 ? runs.first(charBytes) : runs.subspan(charBytes);
      if (fullWidth)
        LayRuns(ofPass, lines[p], result);
      else
        FillRuns(ofPass, passes[p], screen, result);
    }
    done += piece;
  }
  if (fullWidth) Weave(lines[0], lines[1], screen);
  return result;
}

}  // namespace

BarOptions BarOptionsOf(uint8_t hOptions) {
  BarOptions options;
  options.rest = hOptions;
  options.wraps = options.rest >= 2;
  if (options.wraps) options.rest = static_cast<uint8_t>(options.rest - 2);
  options.padded = options.rest >= 1;
  return options;
}

void DecodeFrameParts(const ByteSource& source, FrameParts& parts) {
  // Cleared in place, and only the parts the frame before had (the others
  // are zeros still): a fresh record assigned over it would be made and
  // copied, once a frame.
  if (parts.hasMenuRecord) std::memset(parts.menuRecord, 0, sizeof parts.menuRecord);
  if (parts.hasItemPlaces) std::memset(parts.itemPlaces, 0, sizeof parts.itemPlaces);
  if (parts.hasTune) {
    std::memset(parts.tuneFrequencies, 0, sizeof parts.tuneFrequencies);
    std::memset(parts.tuneDurations, 0, sizeof parts.tuneDurations);
  }
  if (parts.hasHotKeyExtra) std::memset(parts.hotKeyExtra, 0, sizeof parts.hotKeyExtra);
  parts.hasText = parts.hasMenuRecord = parts.hasItemPlaces = parts.hasTune = parts.hasHotKeyExtra = false;
  parts.text.clear();
  parts.textBytes = 0;
  source(parts.record, kFrameRecordSize);
  const FrameRecordView record(parts.record);
  const uint8_t textLength = record.textLength();

  if (record.HasText()) {
    // All textLength + 1 stored bytes are taken so that the parts after the
    // text stay in place, even for a length above 80; the text keeps at most
    // 80 characters, and never more than the stored length byte nor the
    // characters actually read.
    uint8_t stored[1 + 255];
    source(stored, textLength + 1);
    const int keep = std::min({static_cast<int>(stored[0]), static_cast<int>(textLength), kMaxTextLength});
    parts.hasText = true;
    parts.textBytes = textLength + 1;
    parts.text.assign(reinterpret_cast<const char*>(stored + 1), static_cast<size_t>(keep));
  }
  if (record.HasMenuRecord()) {
    parts.hasMenuRecord = true;
    source(parts.menuRecord, kMenuRecordSize);
  }
  if (record.HasItemPlaces()) {
    parts.hasItemPlaces = true;
    source(parts.itemPlaces, kItemPlacesSize);
  }
  if (record.HasTune()) {
    parts.hasTune = true;
    uint8_t frequencies[kTuneFrequenciesSize];
    source(frequencies, kTuneFrequenciesSize);
    for (int i = 0; i < kTuneNotes; ++i) parts.tuneFrequencies[i] = GetU16(frequencies, i * 2);
    source(parts.tuneDurations, kTuneDurationsSize);
  }
  if (record.HasHotKeyExtra()) {
    parts.hasHotKeyExtra = true;
    source(parts.hotKeyExtra, kHotKeyExtraSize);
  }
}

ScreenDecodeResult DecodeScreen(const ByteSource& source, const uint8_t* record, uint8_t* screen, uint8_t* workArea) {
  const FrameRecordView view(record);
  switch (view.screenForm()) {
    case ScreenForm::kCellList: return DecodeCellList(source, view.screenDataSize(), screen, workArea);
    case ScreenForm::kBlockRows: return DecodeBlockRows(source, screen);
    case ScreenForm::kRunLength: break;
  }
  return DecodeRunLength(source, view, screen);
}

FrameDecodeResult DecodeFrame(const ByteSource& source, FrameParts& parts, uint8_t* screen, uint8_t* workArea) {
  FrameDecodeResult result;
  int64_t taken = 0;
  const ByteSource counted = ByteSource::Viewing([&source, &taken](uint8_t* scratch, int count) {
    taken += count;
    return source.Take(scratch, count);
  });
  DecodeFrameParts(counted, parts);
  result.partsBytes = static_cast<int32_t>(taken);
  const ScreenDecodeResult screenResult = DecodeScreen(counted, parts.record, screen, workArea);
  result.damaged = screenResult.damaged;
  result.cellsDropped = screenResult.cellsDropped;
  result.frameBytes = static_cast<int32_t>(taken);
  return result;
}

}  // namespace runfile
