// Decoding one frame: the parts after its record, then its screen data in
// one of the three stored forms (cell list, block rows, run-length block).
#include "runfile/frame_decode.h"

#include <algorithm>

namespace runfile {
namespace {

constexpr int kCellEntryBytes = 4;
constexpr int kCellPiece = 1000;  // entries per piece through the work area
constexpr int kRunBytes = 3;
constexpr int kHeaderBytes = 4;

bool InRange(int v, int low, int high) { return v >= low && v <= high; }

// Reads `count` runs and spreads them over the block from (left, top), one
// cell after the other, wrapping past `right` to `left` of the next row.
// `byteOfCell` is 0 for the character pass and 1 for the attribute pass.
void FillRuns(const ByteSource& source, int32_t count, int left, int top, int right, int byteOfCell,
              uint8_t* screen, ScreenDecodeResult& result) {
  int col = left;
  int row = top;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t run[kRunBytes];
    source(run, kRunBytes);
    const uint8_t value = run[0];
    const int16_t repeat = Get16(run, 1);
    for (int16_t k = 0; k < repeat; ++k) {
      // Cells below row 25 are dropped: the block has no bottom of its own,
      // and nothing may land outside the screen image. Once the runs have
      // gone past the last row no later cell can come back onto it.
      if (row > kScreenRows) {
        result.cellsDropped += repeat - k;
        break;
      }
      screen[CellOffset(col, row) + byteOfCell] = value;
      ++col;
      if (col > right) {
        ++row;
        col = left;
      }
    }
  }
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
    source(area, piece * kCellEntryBytes);
    for (int i = 0; i < piece; ++i) {
      const uint8_t* entry = area + i * kCellEntryBytes;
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
  for (int row = top; row <= bottom; ++row) source(screen + CellOffset(left, row), rowBytes);
  return result;
}

ScreenDecodeResult DecodeRunLength(const ByteSource& source, const uint8_t* record, uint8_t* screen) {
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
  const int32_t totalRuns = Get16(record, fr::screenDataSize) / kRunBytes;
  const int32_t charRuns = Get16(record, fr::charRunCount);
  FillRuns(source, charRuns, left, top, right, 0, screen, result);
  // Runs number charRuns + 1 up to totalRuns give the attributes (none when
  // that is fewer); a negative charRunCount counts from below 1, as stored.
  const int32_t attrRuns = totalRuns - charRuns;
  FillRuns(source, attrRuns, left, top, right, 1, screen, result);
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
  parts = FrameParts{};
  source(parts.record, kFrameRecordSize);
  const uint8_t frameType = parts.record[fr::frameType];
  const uint8_t textLength = parts.record[fr::textLength];

  if (HasText(frameType, textLength)) {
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
  if (HasMenuRecord(frameType)) {
    parts.hasMenuRecord = true;
    source(parts.menuRecord, kMenuRecordSize);
  }
  if (HasItemPlaces(frameType)) {
    parts.hasItemPlaces = true;
    source(parts.itemPlaces, kItemPlacesSize);
  }
  if (HasTune(frameType)) {
    parts.hasTune = true;
    uint8_t frequencies[kTuneFrequenciesSize];
    source(frequencies, kTuneFrequenciesSize);
    for (int i = 0; i < kTuneNotes; ++i) parts.tuneFrequencies[i] = GetU16(frequencies, i * 2);
    source(parts.tuneDurations, kTuneDurationsSize);
  }
  if (HasHotKeyExtra(parts.record[fr::hotKeyKind], parts.record[fr::frameFlags41])) {
    parts.hasHotKeyExtra = true;
    source(parts.hotKeyExtra, kHotKeyExtraSize);
  }
}

ScreenDecodeResult DecodeScreen(const ByteSource& source, const uint8_t* record, uint8_t* screen,
                                uint8_t* workArea) {
  switch (record[fr::screenForm]) {
    case 'C':
      return DecodeCellList(source, Get16(record, fr::screenDataSize), screen, workArea);
    case 'B':
      return DecodeBlockRows(source, screen);
    default:
      return DecodeRunLength(source, record, screen);
  }
}

FrameDecodeResult DecodeFrame(const ByteSource& source, FrameParts& parts, uint8_t* screen, uint8_t* workArea) {
  FrameDecodeResult result;
  int64_t taken = 0;
  const ByteSource counted = [&source, &taken](uint8_t* destination, int count) {
    source(destination, count);
    taken += count;
  };
  DecodeFrameParts(counted, parts);
  result.partsBytes = static_cast<int32_t>(taken);
  const ScreenDecodeResult screenResult = DecodeScreen(counted, parts.record, screen, workArea);
  result.damaged = screenResult.damaged;
  result.cellsDropped = screenResult.cellsDropped;
  result.frameBytes = static_cast<int32_t>(taken);
  return result;
}

}  // namespace runfile
