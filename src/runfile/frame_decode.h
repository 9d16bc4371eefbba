// Decoding one frame from any source of bytes: its parts (record, text, menu
// record, item places, tune, hot-key extra) and its screen data applied to a
// 4000-byte screen image. ReadFrame runs it over the section cache; loomer
// runs it over a file held in memory.
//
// Usage:
//   std::vector<uint8_t> file = ...;          // one section file
//   int32_t pos = framePosition;
//   runfile::ByteSource src = runfile::MemorySource(file.data(), file.size(), pos);
//   runfile::FrameParts parts;
//   uint8_t screen[4000] = {};                // the screen left by the frame before
//   runfile::FrameDecodeResult r = runfile::DecodeFrame(src, parts, screen);
//   // r.damaged: the screen data broke the format's limits (screen untouched)
//   // framePosition + r.frameBytes: where the frame's bytes end
//   // runfile::Get32(parts.record, runfile::fr::nextPos), parts.text, ...
//
// DecodeFrameParts and DecodeScreen are the two halves, for a caller that
// keeps the parts somewhere else (as ReadFrame does).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "pc/screen_geometry.h"
#include "runfile/format.h"

namespace runfile {

// Bytes at a running position. A source always supplies them (whatever it
// holds past its end) and never fails; every take moves the position on.
//
// Two ways to take bytes: a copy into the caller's buffer, or a view, which
// points into the source's own memory where it holds the bytes in one piece
// (a block of the section cache, a file in memory) and copies into the
// caller's scratch buffer only where it does not. The decoder views its big
// pieces (rows, cell lists, run lists), so most bytes are touched once.
class ByteSource {
 public:
  using Copy = std::function<void(uint8_t* destination, int count)>;
  using View = std::function<const uint8_t*(uint8_t* scratch, int count)>;

  // A source that can only copy.
  ByteSource(Copy copy)  // NOLINT(google-explicit-constructor): any copying function serves
      : view_([copy = std::move(copy)](uint8_t* scratch, int count) {
          copy(scratch, count);
          return static_cast<const uint8_t*>(scratch);
        }) {}
  static ByteSource Viewing(View view) { return ByteSource(std::move(view), 0); }

  // Copies `count` bytes into `destination`.
  void operator()(uint8_t* destination, int count) const {
    const uint8_t* bytes = view_(destination, count);
    if (bytes != destination) std::memcpy(destination, bytes, static_cast<size_t>(count));
  }
  // `count` bytes, valid until the next take; `scratch` holds `count` bytes.
  const uint8_t* Take(uint8_t* scratch, int count) const { return view_(scratch, count); }

 private:
  ByteSource(View view, int) : view_(std::move(view)) {}
  View view_;
};

// The most a decoder takes in one piece: one block of a section file.
constexpr int kMaxTakeBytes = kBlockSize;

// A source over bytes in memory; positions outside [0, size) read as 0.
inline ByteSource MemorySource(const uint8_t* data, size_t size, int32_t& position) {
  return ByteSource::Viewing([data, size, &position](uint8_t* scratch, int count) {
    const int64_t start = position;
    position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(count));
    if (start >= 0 && static_cast<uint64_t>(start) + static_cast<uint64_t>(count) <= size) return data + start;
    for (int i = 0; i < count; ++i) {
      const int64_t at = start + i;
      scratch[i] = (at >= 0 && static_cast<uint64_t>(at) < size) ? data[at] : 0;
    }
    return static_cast<const uint8_t*>(scratch);
  });
}

// The screen's geometry (pc/screen_geometry.h), under the names the
// decoder's users know.
using pc::CellOffset;
using pc::kScreenBytes;
using pc::kScreenCols;
using pc::kScreenRows;
using pc::OnScreen;

// Everything of a frame before its screen data, as stored (the menu record
// keeps its hOptions as stored; see BarOptionsOf). A part's bytes are zeros
// while its flag is false: DecodeFrameParts clears it field by field, the
// bytes of only the parts it had (a field added here is cleared there too),
// so a caller does not write into a part it was not given.
struct FrameParts {
  uint8_t record[kFrameRecordSize] = {};
  bool hasText = false;
  std::string text;   // at most kMaxTextLength characters
  int textBytes = 0;  // bytes the stored text took (length byte included)
  bool hasMenuRecord = false;
  uint8_t menuRecord[kMenuRecordSize] = {};
  bool hasItemPlaces = false;
  uint8_t itemPlaces[kItemPlacesSize] = {};
  bool hasTune = false;
  uint16_t tuneFrequencies[kTuneNotes] = {};
  uint8_t tuneDurations[kTuneNotes] = {};
  bool hasHotKeyExtra = false;
  uint8_t hotKeyExtra[kHotKeyExtraSize] = {};
};

// The two options of an 'H' frame packed in hOptions: 2 added = the bar
// wraps, 1 added = the highlight is padded. `rest` is what the menu record
// holds once the wrap has been taken out.
struct BarOptions {
  bool wraps = false;
  bool padded = false;
  uint8_t rest = 0;
};
BarOptions BarOptionsOf(uint8_t hOptions);

struct ScreenDecodeResult {
  bool damaged = false;      // limits broken; nothing was written
  int32_t cellsDropped = 0;  // cells placed outside 80x25, not written
};

struct FrameDecodeResult {
  bool damaged = false;
  int32_t cellsDropped = 0;
  int32_t partsBytes = 0;  // from the frame's position to its screen data
  int32_t frameBytes = 0;  // from the frame's position to the end of what was read
};

// Reads the record and the optional parts that its fields call for.
void DecodeFrameParts(const ByteSource& source, FrameParts& parts);

// Reads the screen data described by `record` and applies it to `screen`
// (4000 bytes). `workArea` (4000 bytes) holds cell-list entries while they
// are applied, in pieces of 1000, where the source cannot show them in place;
// null uses a buffer of its own.
ScreenDecodeResult DecodeScreen(const ByteSource& source, const uint8_t* record, uint8_t* screen,
                                uint8_t* workArea = nullptr);

// Both of the above, counting the bytes taken.
FrameDecodeResult DecodeFrame(const ByteSource& source, FrameParts& parts, uint8_t* screen,
                              uint8_t* workArea = nullptr);

}  // namespace runfile
