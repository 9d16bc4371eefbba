// Lays out frames of a runtime file byte by byte, so that a test states its
// fixture in a few lines:
//
//   std::vector<uint8_t> f = fw::Frame('T').Set("nextPos", 200).Text("Hello")
//                                .Cells({{1, 1, 'A', 0x1F}}).Build();
//
// The writer knows the layout of a frame on its own (it does not ask the
// player's format code which parts are present), so tests of the reader
// check one against the other. Setting a field by name writes it at its
// offset with its width; anything can be set to any value, including values
// the format forbids.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

using Bytes = std::vector<uint8_t>;

struct Cell {
  uint8_t col, row, ch, attr;
};
struct Run {
  uint8_t value;
  int16_t count;
};

// Offset and width (1, 2 or 4 bytes) of a FrameRecord or MenuRecord field.
struct FieldPlace {
  int offset;
  int width;
};
FieldPlace FrameField(std::string_view name);  // throws std::invalid_argument on an unknown name
FieldPlace MenuField(std::string_view name);
// Every FrameRecord field name, in offset order.
const std::vector<std::string>& FrameFieldNames();

class Frame {
 public:
  explicit Frame(char frameType = 'T');

  // FrameRecord fields by name ("nextPos", "showFlags", ...).
  Frame& Set(std::string_view field, int64_t value);
  Frame& SetByte(int offset, uint8_t value);  // any byte of the record
  // MenuRecord fields by name ("menuLeft", "hOptions", ...); stored only
  // for 'H', 'K' and 'M' frames.
  Frame& SetMenu(std::string_view field, int64_t value);
  Frame& Choice(int i, uint8_t key, char action, int32_t target);

  // Text: sets textLength and stores the length byte and characters.
  Frame& Text(const std::string& text);
  // Text stored as given (length byte first), textLength left as set.
  Frame& RawText(const Bytes& stored);

  Frame& ItemPlace(int i, uint8_t startCol, uint8_t width);  // i = 1..20
  Frame& ItemPlacesRaw(const Bytes& forty);
  Frame& Note(int i, int16_t freqHz, uint8_t durationCode);  // i = 1..65
  Frame& TuneRaw(const Bytes& frequencies130, const Bytes& durations65);
  Frame& HotKeyExtra(std::array<uint8_t, 6> extra);

  // Screen data. Each sets screenForm and screenDataSize (and charRunCount).
  Frame& Cells(const std::vector<Cell>& cells);
  Frame& BlockRows(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const Bytes& cellBytes);
  Frame& RunLength(uint8_t left, uint8_t top, uint8_t right, uint8_t fourth, const std::vector<Run>& charRuns,
                   const std::vector<Run>& attrRuns, char form = 'R');
  // Screen data bytes exactly as given; the record's fields stay as set.
  Frame& RawScreen(const Bytes& data);

  const Bytes& Record() const { return record_; }
  // The whole frame: the record and the parts its fields call for.
  fw::Bytes Build() const;

 private:
  fw::Bytes record_;
  fw::Bytes menu_;
  fw::Bytes text_;
  fw::Bytes itemPlaces_;
  fw::Bytes frequencies_;
  fw::Bytes durations_;
  fw::Bytes hotKeyExtra_;
  fw::Bytes screen_;
};

// A section file built frame by frame.
class Section {
 public:
  // Appends a frame (or any bytes) and returns its position.
  int32_t Add(const fw::Bytes& bytes);
  int32_t Add(const Frame& frame) { return Add(frame.Build()); }
  // Fills with `fill` up to position (nothing when already past it).
  void PadTo(int32_t position, uint8_t fill = 0);
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  const fw::Bytes& Data() const { return bytes_; }
  // Overwrites bytes at position (to patch a link once its target is known).
  void Patch(int32_t position, const fw::Bytes& bytes);
  void Patch32(int32_t position, int32_t value);

 private:
  fw::Bytes bytes_;
};

// Writes NAME.!nn for each (section number, bytes) into dir (created when
// missing) and returns the host path of the first one written.
std::string WriteSectionFiles(const std::string& dir, const std::string& name,
                              const std::vector<std::pair<int, fw::Bytes>>& sections);
// Writes bytes to dir/fileName and returns the host path.
std::string WriteFile(const std::string& dir, const std::string& fileName, const fw::Bytes& bytes);

}  // namespace fw
