/*
 * Builds frames as raw bytes for tests and writes them out as section files. The setters fill
 * separate buffers for record, menu, text, item places, tune, hot-key extra and screen data; Build
 * then looks at the record's own bytes to decide which buffers go into the frame and joins them in
 * file order. A menu, text, tune or similar part that was filled but is not called for by the
 * record is left out. Section strings built frames together and hands back their positions, which
 * can be patched into earlier frames as links before the files are written.
 */
#include "frame_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "pc/bytes.h"

namespace fw {
namespace {

constexpr int kRecordBytes = 55;
// Choices take 6 bytes each from offset 0, so 23 of them end at 137, right before menuLeft at 138;
// hOptions at 146 is the last byte.
constexpr int kMenuBytes = 147;

struct NamedField {
  const char* name;
  FieldPlace place;
};

// The record layouts, written out here on their own terms.
const NamedField kFrameFields[] = {
    {"screenForm", {0, 1}},    {"screenDataSize", {1, 2}}, {"frameType", {3, 1}},     {"matchAnyCase", {4, 1}},
    {"waitKeyChar", {5, 1}},   {"waitKeyScan", {6, 1}},    {"cursorCol", {7, 1}},     {"cursorRow", {8, 1}},
    {"textLength", {9, 1}},    {"fieldLength", {10, 1}},   {"editMode", {11, 1}},     {"typeColourMode", {12, 1}},
    {"typeAttr", {13, 1}},     {"waitSeconds", {14, 1}},   {"waitTenths", {15, 1}},   {"nextFile", {16, 1}},
    {"cursorStart", {17, 1}},  {"cursorEnd", {18, 1}},     {"frameFlags19", {19, 1}}, {"soundValue", {20, 2}},
    {"pace", {22, 1}},         {"showFlags", {23, 1}},     {"nextPos", {24, 4}},      {"charRunCount", {28, 2}},
    {"prevPos", {30, 4}},      {"autoSeconds", {34, 1}},   {"exitKeyCode", {35, 1}},  {"effect", {36, 1}},
    {"effectSpeed", {37, 1}},  {"hotKeyKind", {38, 1}},    {"hotKeyChar", {39, 1}},   {"hotKeyScan", {40, 1}},
    {"frameFlags41", {41, 1}}, {"nextHotKeyPos", {42, 4}},
};
const NamedField kMenuFields[] = {
    {"menuLeft", {138, 1}},      {"menuRight", {139, 1}},     {"menuTop", {140, 1}},  {"menuBottom", {141, 1}},
    {"highlightAttr", {143, 1}}, {"defaultChoice", {144, 1}}, {"stayFlag", {145, 1}}, {"hOptions", {146, 1}},
};

template <size_t N>
FieldPlace Lookup(const NamedField (&table)[N], std::string_view name) {
  for (const NamedField& f : table)
    if (name == f.name) return f.place;
  // A misspelt field is a fault of the test itself: gtest reports the throw.
  throw std::invalid_argument("frame writer: no field named " + std::string(name));
}

// Through the format's own little-endian writer: the layout above is the
// writer's, the byte order the format's.
void PutLE(Bytes& out, int offset, int width, int64_t value) {
  // Keeps the low 32 bits by way of unsigned types, so that -1 and 0xFFFFFFFF give the same four
  // bytes. A one-byte field then keeps only the low byte: 300 is stored as 44.
  const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
  switch (width) {
    case 1: pc::Put8(out, offset, static_cast<uint8_t>(v & 0xFF)); break;
    case 2: pc::Put16(out, offset, v); break;
    case 4: pc::Put32(out, offset, v); break;
    default: throw std::invalid_argument("frame writer: a field of " + std::to_string(width) + " bytes");
  }
}

void Append16(Bytes& out, int16_t v) {
  out.resize(out.size() + 2);
  pc::Put16(out, static_cast<int>(out.size()) - 2, v);
}

}  // namespace

FieldPlace FrameField(std::string_view name) { return Lookup(kFrameFields, name); }
FieldPlace MenuField(std::string_view name) { return Lookup(kMenuFields, name); }

const std::vector<std::string>& FrameFieldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const NamedField& f : kFrameFields) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

// Fixed parts start zeroed at full size: 20 item places of 2 bytes, 65 frequencies of 2, 65
// durations of 1. Text and screen data start empty.
Frame::Frame(char frameType)
    : record_(kRecordBytes, 0),
      menu_(kMenuBytes, 0),
      itemPlaces_(40, 0),
      frequencies_(130, 0),
      durations_(65, 0),
      hotKeyExtra_(6, 0) {
  record_[3] = static_cast<uint8_t>(frameType);
  // An empty cell list unless a test gives other screen data.
  record_[0] = 'C';
}

Frame& Frame::Set(std::string_view field, int64_t value) {
  const FieldPlace p = FrameField(field);
  PutLE(record_, p.offset, p.width, value);
  return *this;
}

Frame& Frame::SetByte(int offset, uint8_t value) {
  record_.at(static_cast<size_t>(offset)) = value;
  return *this;
}

Frame& Frame::SetMenu(std::string_view field, int64_t value) {
  const FieldPlace p = MenuField(field);
  PutLE(menu_, p.offset, p.width, value);
  return *this;
}

// i counts from 1: choice 2 has its key at byte 6, its action at 7 and its target in 8 to 11.
Frame& Frame::Choice(int i, uint8_t key, char action, int32_t target) {
  const int at = (i - 1) * 6;
  menu_.at(static_cast<size_t>(at)) = key;
  menu_.at(static_cast<size_t>(at + 1)) = static_cast<uint8_t>(action);
  PutLE(menu_, at + 2, 4, target);
  return *this;
}

Frame& Frame::Text(const std::string& text) {
  // The length goes in twice, in the record and again before the characters, as one byte each
  // time, so a text should not exceed 255 characters.
  record_[9] = static_cast<uint8_t>(text.size());
  text_.assign(1, static_cast<uint8_t>(text.size()));
  text_.insert(text_.end(), text.begin(), text.end());
  return *this;
}

Frame& Frame::RawText(const fw::Bytes& stored) {
  text_ = stored;
  return *this;
}

Frame& Frame::ItemPlace(int i, uint8_t startCol, uint8_t width) {
  itemPlaces_.at(static_cast<size_t>((i - 1) * 2)) = startCol;
  itemPlaces_.at(static_cast<size_t>((i - 1) * 2 + 1)) = width;
  return *this;
}

Frame& Frame::ItemPlacesRaw(const fw::Bytes& forty) {
  itemPlaces_ = forty;
  itemPlaces_.resize(40, 0);
  return *this;
}

// i runs from 1 to 65: note 65 has its frequency at bytes 128 and 129 and its duration at byte 64.
Frame& Frame::Note(int i, int16_t freqHz, uint8_t durationCode) {
  PutLE(frequencies_, (i - 1) * 2, 2, freqHz);
  durations_.at(static_cast<size_t>(i - 1)) = durationCode;
  return *this;
}

Frame& Frame::TuneRaw(const fw::Bytes& frequencies130, const fw::Bytes& durations65) {
  frequencies_ = frequencies130;
  frequencies_.resize(130, 0);
  durations_ = durations65;
  durations_.resize(65, 0);
  return *this;
}

Frame& Frame::HotKeyExtra(std::array<uint8_t, 6> extra) {
  hotKeyExtra_.assign(extra.begin(), extra.end());
  return *this;
}

Frame& Frame::Cells(const std::vector<Cell>& cells) {
  record_[0] = 'C';
  // Counts cells here, not bytes: three cells store 3 though they take 12 bytes.
  PutLE(record_, 1, 2, static_cast<int64_t>(cells.size()));
  screen_.clear();
  for (const Cell& c : cells) screen_.insert(screen_.end(), {c.col, c.row, c.ch, c.attr});
  return *this;
}

Frame& Frame::BlockRows(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const fw::Bytes& cellBytes) {
  record_[0] = 'B';
  screen_ = {left, top, right, bottom};
  screen_.insert(screen_.end(), cellBytes.begin(), cellBytes.end());
  return *this;
}

Frame& Frame::RunLength(uint8_t left, uint8_t top, uint8_t right, uint8_t fourth, const std::vector<Run>& charRuns,
                        const std::vector<Run>& attrRuns, char form) {
  record_[0] = static_cast<uint8_t>(form);
  // Bytes of the runs alone, 3 each, without the four leading bytes: 2 character runs and 1
  // attribute run give 9, while the data holds 13. The character run count at offset 28 marks
  // where the attribute runs begin.
  PutLE(record_, 1, 2, static_cast<int64_t>((charRuns.size() + attrRuns.size()) * 3));
  PutLE(record_, 28, 2, static_cast<int64_t>(charRuns.size()));
  screen_ = {left, top, right, fourth};
  for (const auto* runs : {&charRuns, &attrRuns}) {
    for (const Run& r : *runs) {
      screen_.push_back(r.value);
      Append16(screen_, r.count);
    }
  }
  return *this;
}

Frame& Frame::RawScreen(const fw::Bytes& data) {
  screen_ = data;
  return *this;
}

fw::Bytes Frame::Build() const {
  const uint8_t type = record_[3];
  const uint8_t textLength = record_[9];
  const uint8_t hotKeyKind = record_[38];
  // The six extra bytes need both: kind 'N' or 'R', and bit 1 of frameFlags41.
  const bool extraFollows = (hotKeyKind == 'N' || hotKeyKind == 'R') && (record_[41] & 0x02) != 0;

  fw::Bytes out = record_;
  // Text is left out when textLength is 0, even if text was given, and a 'P' frame gets no text at
  // all.
  if (type != 'P' && textLength != 0) {
    fw::Bytes text = text_;
    if (text.empty()) {  // textLength set by hand: blanks
      // With 5 set by hand this gives the byte 5 and five blanks, so that the parts after it begin
      // where the record says.
      text.assign(1, textLength);
      text.insert(text.end(), textLength, ' ');
    }
    out.insert(out.end(), text.begin(), text.end());
  }
  if (type == 'H' || type == 'K' || type == 'M') out.insert(out.end(), menu_.begin(), menu_.end());
  if (type == 'H') out.insert(out.end(), itemPlaces_.begin(), itemPlaces_.end());
  if (type == 'P') {
    out.insert(out.end(), frequencies_.begin(), frequencies_.end());
    out.insert(out.end(), durations_.begin(), durations_.end());
  }
  if (extraFollows) out.insert(out.end(), hotKeyExtra_.begin(), hotKeyExtra_.end());
  out.insert(out.end(), screen_.begin(), screen_.end());
  return out;
}

int32_t Section::Add(const fw::Bytes& bytes) {
  // Taken before the append: the old size is where the new bytes start.
  const int32_t at = Size();
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return at;
}

void Section::PadTo(int32_t position, uint8_t fill) {
  if (position > Size()) bytes_.resize(static_cast<size_t>(position), fill);
}

void Section::Patch(int32_t position, const fw::Bytes& bytes) {
  // Bytes past the end grow the section, and a gap before position is filled with zeros.
  if (static_cast<size_t>(position) + bytes.size() > bytes_.size()) bytes_.resize(position + bytes.size(), 0);
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + position);
}

void Section::Patch32(int32_t position, int32_t value) {
  fw::Bytes four(4, 0);
  PutLE(four, 0, 4, value);
  Patch(position, four);
}

std::string WriteFile(const std::string& dir, const std::string& fileName, const fw::Bytes& bytes) {
  std::filesystem::create_directories(dir);
  const std::string path = (std::filesystem::path(dir) / fileName).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Not fatal: the test is marked failed but goes on, and the path is returned all the same.
  if (!out) ADD_FAILURE() << "frame writer: cannot write " << path;
  return path;
}

std::string WriteSectionFiles(const std::string& dir, const std::string& name,
                              const std::vector<std::pair<int, fw::Bytes>>& sections) {
  std::string first;
  for (const auto& [number, bytes] : sections) {
    std::string digits = std::to_string(number);
    // Section 3 becomes NAME.!03; from 10 on the number is used as it is.
    if (number < 10) digits = "0" + digits;
    const std::string path = WriteFile(dir, name + ".!" + digits, bytes);
    // First in the order given, not the lowest number; with no sections the result stays empty.
    if (first.empty()) first = path;
  }
  return first;
}

}  // namespace fw
