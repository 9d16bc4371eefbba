// Typed views of the stored records: a view per record kind, with an
// accessor named after each stored field. A view holds no bytes of its own:
// it reads (and, over writable bytes, writes) the record where it lies, field
// by field at the format's fixed offsets through pc/bytes.h, so a view
// over a damaged record reads exactly the bytes that are there.
//
//   runfile::FrameRecordView rec(parts.record);
//   if (rec.frameType() == runfile::FrameType::kTune) ... rec.pace() ...
//   runfile::FrameRecordEdit(draft).SetNextPos(-1);
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>

#include "pc/bytes.h"
#include "runfile/format.h"

namespace runfile {

// The frame's type letter. Any byte may be stored: the named ones have a
// handler, every other letter is shown and play goes on.
enum class FrameType : uint8_t {
  kWaitAnyKey = 'A',
  kEntry = 'E',
  kEntryOther = 'O',
  kBarMenu = 'H',
  kKeyChoice = 'K',
  kMenu = 'M',
  kTune = 'P',
  kCommand = 'R',
  kWaitKey = 'S',
  kWaitTimed = 'T',
};
constexpr uint8_t Letter(FrameType t) { return static_cast<uint8_t>(t); }

// The stored form of a frame's screen data, from its screenForm letter:
// 'C' cell list, 'B' block rows, any other byte a run-length block.
enum class ScreenForm : uint8_t { kCellList, kBlockRows, kRunLength };
constexpr uint8_t kCellListLetter = 'C';
constexpr uint8_t kBlockRowsLetter = 'B';
constexpr ScreenForm ScreenFormOf(uint8_t letter) {
  return letter == kCellListLetter    ? ScreenForm::kCellList
         : letter == kBlockRowsLetter ? ScreenForm::kBlockRows
                                      : ScreenForm::kRunLength;
}

// A view over `Size` stored bytes: read-only over const bytes, writable over
// mutable ones.
template <class Byte, size_t Size>
class RecordBytes : public pc::FieldBytes<Byte, Size> {
 public:
  using pc::FieldBytes<Byte, Size>::FieldBytes;
  // The record that starts at p, which must hold Size bytes.
  constexpr explicit RecordBytes(Byte* p) : pc::FieldBytes<Byte, Size>(std::span<Byte, Size>(p, Size)) {}
};

constexpr bool BitOf(uint8_t flags, int bit) { return ((flags >> bit) & 1u) != 0; }

// The 55-byte FrameRecord.
template <class Byte>
class BasicFrameRecord : public RecordBytes<Byte, kFrameRecordSize> {
  using Base = RecordBytes<Byte, kFrameRecordSize>;

 public:
  using Base::Base;

  constexpr uint8_t screenFormLetter() const { return this->U8(fr::screenForm); }
  constexpr ScreenForm screenForm() const { return ScreenFormOf(screenFormLetter()); }
  constexpr int16_t screenDataSize() const { return this->I16(fr::screenDataSize); }
  constexpr uint8_t frameTypeLetter() const { return this->U8(fr::frameType); }
  constexpr FrameType frameType() const { return static_cast<FrameType>(frameTypeLetter()); }
  constexpr uint8_t matchAnyCase() const { return this->U8(fr::matchAnyCase); }
  constexpr uint8_t waitKeyChar() const { return this->U8(fr::waitKeyChar); }
  constexpr uint8_t waitKeyScan() const { return this->U8(fr::waitKeyScan); }
  constexpr uint8_t cursorCol() const { return this->U8(fr::cursorCol); }
  constexpr uint8_t cursorRow() const { return this->U8(fr::cursorRow); }
  constexpr uint8_t textLength() const { return this->U8(fr::textLength); }
  constexpr uint8_t fieldLength() const { return this->U8(fr::fieldLength); }
  constexpr uint8_t editMode() const { return this->U8(fr::editMode); }
  constexpr uint8_t typeColourMode() const { return this->U8(fr::typeColourMode); }
  constexpr uint8_t typeAttr() const { return this->U8(fr::typeAttr); }
  constexpr uint8_t waitSeconds() const { return this->U8(fr::waitSeconds); }
  constexpr uint8_t waitTenths() const { return this->U8(fr::waitTenths); }
  constexpr uint8_t nextFile() const { return this->U8(fr::nextFile); }
  constexpr uint8_t cursorStart() const { return this->U8(fr::cursorStart); }
  constexpr uint8_t cursorEnd() const { return this->U8(fr::cursorEnd); }
  constexpr uint8_t frameFlags19() const { return this->U8(fr::frameFlags19); }
  constexpr int16_t soundValue() const { return this->I16(fr::soundValue); }
  constexpr uint8_t pace() const { return this->U8(fr::pace); }
  constexpr uint8_t showFlags() const { return this->U8(fr::showFlags); }
  constexpr int32_t nextPos() const { return this->I32(fr::nextPos); }
  constexpr int16_t charRunCount() const { return this->I16(fr::charRunCount); }
  constexpr int32_t prevPos() const { return this->I32(fr::prevPos); }
  constexpr uint8_t autoSeconds() const { return this->U8(fr::autoSeconds); }
  constexpr uint8_t exitKeyCode() const { return this->U8(fr::exitKeyCode); }
  constexpr uint8_t effect() const { return this->U8(fr::effect); }
  constexpr uint8_t effectSpeed() const { return this->U8(fr::effectSpeed); }
  constexpr uint8_t hotKeyKind() const { return this->U8(fr::hotKeyKind); }
  constexpr uint8_t hotKeyChar() const { return this->U8(fr::hotKeyChar); }
  constexpr uint8_t hotKeyScan() const { return this->U8(fr::hotKeyScan); }
  constexpr uint8_t frameFlags41() const { return this->U8(fr::frameFlags41); }
  constexpr int32_t nextHotKeyPos() const { return this->I32(fr::nextHotKeyPos); }

  constexpr bool Flag19(int bit) const { return BitOf(frameFlags19(), bit); }
  constexpr bool Flag41(int bit) const { return BitOf(frameFlags41(), bit); }
  constexpr bool ShowFlag(int bit) const { return BitOf(showFlags(), bit); }
  // Which parts follow the record (the frame layout).
  constexpr bool HasText() const { return runfile::HasText(frameTypeLetter(), textLength()); }
  constexpr bool HasMenuRecord() const { return runfile::HasMenuRecord(frameTypeLetter()); }
  constexpr bool HasItemPlaces() const { return runfile::HasItemPlaces(frameTypeLetter()); }
  constexpr bool HasTune() const { return runfile::HasTune(frameTypeLetter()); }
  constexpr bool HasHotKeyExtra() const { return runfile::HasHotKeyExtra(hotKeyKind(), frameFlags41()); }

  constexpr void SetScreenForm(uint8_t letter) const { this->Set8(fr::screenForm, letter); }
  constexpr void SetScreenDataSize(int32_t v) const { this->Set16(fr::screenDataSize, v); }
  constexpr void SetFrameType(FrameType t) const { this->Set8(fr::frameType, Letter(t)); }
  constexpr void SetFrameTypeLetter(uint8_t v) const { this->Set8(fr::frameType, v); }
  constexpr void SetMatchAnyCase(uint8_t v) const { this->Set8(fr::matchAnyCase, v); }
  constexpr void SetWaitKeyChar(uint8_t v) const { this->Set8(fr::waitKeyChar, v); }
  constexpr void SetWaitKeyScan(uint8_t v) const { this->Set8(fr::waitKeyScan, v); }
  constexpr void SetCursorCol(uint8_t v) const { this->Set8(fr::cursorCol, v); }
  constexpr void SetCursorRow(uint8_t v) const { this->Set8(fr::cursorRow, v); }
  constexpr void SetTextLength(uint8_t v) const { this->Set8(fr::textLength, v); }
  constexpr void SetFieldLength(uint8_t v) const { this->Set8(fr::fieldLength, v); }
  constexpr void SetEditMode(uint8_t v) const { this->Set8(fr::editMode, v); }
  constexpr void SetTypeColourMode(uint8_t v) const { this->Set8(fr::typeColourMode, v); }
  constexpr void SetTypeAttr(uint8_t v) const { this->Set8(fr::typeAttr, v); }
  constexpr void SetWaitSeconds(uint8_t v) const { this->Set8(fr::waitSeconds, v); }
  constexpr void SetWaitTenths(uint8_t v) const { this->Set8(fr::waitTenths, v); }
  constexpr void SetNextFile(uint8_t v) const { this->Set8(fr::nextFile, v); }
  constexpr void SetCursorStart(uint8_t v) const { this->Set8(fr::cursorStart, v); }
  constexpr void SetCursorEnd(uint8_t v) const { this->Set8(fr::cursorEnd, v); }
  constexpr void SetFrameFlags19(uint8_t v) const { this->Set8(fr::frameFlags19, v); }
  constexpr void SetSoundValue(int32_t v) const { this->Set16(fr::soundValue, v); }
  constexpr void SetPace(uint8_t v) const { this->Set8(fr::pace, v); }
  constexpr void SetShowFlags(uint8_t v) const { this->Set8(fr::showFlags, v); }
  constexpr void SetNextPos(int32_t v) const { this->Set32(fr::nextPos, v); }
  constexpr void SetCharRunCount(int32_t v) const { this->Set16(fr::charRunCount, v); }
  constexpr void SetPrevPos(int32_t v) const { this->Set32(fr::prevPos, v); }
  constexpr void SetAutoSeconds(uint8_t v) const { this->Set8(fr::autoSeconds, v); }
  constexpr void SetExitKeyCode(uint8_t v) const { this->Set8(fr::exitKeyCode, v); }
  constexpr void SetEffect(uint8_t v) const { this->Set8(fr::effect, v); }
  constexpr void SetEffectSpeed(uint8_t v) const { this->Set8(fr::effectSpeed, v); }
  constexpr void SetHotKeyKind(uint8_t v) const { this->Set8(fr::hotKeyKind, v); }
  constexpr void SetHotKeyChar(uint8_t v) const { this->Set8(fr::hotKeyChar, v); }
  constexpr void SetHotKeyScan(uint8_t v) const { this->Set8(fr::hotKeyScan, v); }
  constexpr void SetFrameFlags41(uint8_t v) const { this->Set8(fr::frameFlags41, v); }
  constexpr void SetNextHotKeyPos(int32_t v) const { this->Set32(fr::nextHotKeyPos, v); }
  // One bit of a flag byte, the others kept.
  constexpr void SetFlag19(int bit, bool on) const { SetFrameFlags19(WithBit(frameFlags19(), bit, on)); }
  constexpr void SetFlag41(int bit, bool on) const { SetFrameFlags41(WithBit(frameFlags41(), bit, on)); }

 private:
  static constexpr uint8_t WithBit(uint8_t flags, int bit, bool on) {
    return static_cast<uint8_t>(on ? flags | (1u << bit) : flags & ~(1u << bit));
  }
};
using FrameRecordView = BasicFrameRecord<const uint8_t>;
using FrameRecordEdit = BasicFrameRecord<uint8_t>;

// The 147-byte MenuRecord: 23 choices of (key, action, target), the box and
// the bar's settings. Choices are numbered 1..23; outside that a choice
// reads as a free entry (all 0).
template <class Byte>
class BasicMenuTable : public RecordBytes<Byte, kMenuRecordSize> {
  using Base = RecordBytes<Byte, kMenuRecordSize>;

 public:
  using Base::Base;

  static constexpr bool IsChoice(int i) { return i >= 1 && i <= kMenuChoices; }
  constexpr uint8_t choiceKey(int i) const { return IsChoice(i) ? this->U8(mr::Choice(i) + mr::choiceKey) : 0; }
  constexpr uint8_t choiceAction(int i) const { return IsChoice(i) ? this->U8(mr::Choice(i) + mr::choiceAction) : 0; }
  constexpr int32_t choiceTarget(int i) const { return IsChoice(i) ? this->I32(mr::Choice(i) + mr::choiceTarget) : 0; }
  constexpr uint8_t menuLeft() const { return this->U8(mr::menuLeft); }
  constexpr uint8_t menuRight() const { return this->U8(mr::menuRight); }
  constexpr uint8_t menuTop() const { return this->U8(mr::menuTop); }
  constexpr uint8_t menuBottom() const { return this->U8(mr::menuBottom); }
  constexpr uint8_t highlightAttr() const { return this->U8(mr::highlightAttr); }
  constexpr uint8_t defaultChoice() const { return this->U8(mr::defaultChoice); }
  constexpr uint8_t stayFlag() const { return this->U8(mr::stayFlag); }
  constexpr uint8_t hOptions() const { return this->U8(mr::hOptions); }

  // Writing a choice outside 1..23 is a programming error (std::out_of_range
  // for the first, a neighbouring entry's bytes never).
  constexpr void SetChoiceKey(int i, uint8_t v) const { this->Set8(ChoiceAt(i) + mr::choiceKey, v); }
  constexpr void SetChoiceAction(int i, uint8_t v) const { this->Set8(ChoiceAt(i) + mr::choiceAction, v); }
  constexpr void SetChoiceTarget(int i, int32_t v) const { this->Set32(ChoiceAt(i) + mr::choiceTarget, v); }
  constexpr void SetMenuLeft(uint8_t v) const { this->Set8(mr::menuLeft, v); }
  constexpr void SetMenuRight(uint8_t v) const { this->Set8(mr::menuRight, v); }
  constexpr void SetMenuTop(uint8_t v) const { this->Set8(mr::menuTop, v); }
  constexpr void SetMenuBottom(uint8_t v) const { this->Set8(mr::menuBottom, v); }
  constexpr void SetHighlightAttr(uint8_t v) const { this->Set8(mr::highlightAttr, v); }
  constexpr void SetDefaultChoice(uint8_t v) const { this->Set8(mr::defaultChoice, v); }
  constexpr void SetStayFlag(uint8_t v) const { this->Set8(mr::stayFlag, v); }
  constexpr void SetHOptions(uint8_t v) const { this->Set8(mr::hOptions, v); }

 private:
  static constexpr int ChoiceAt(int i) {
    if (!IsChoice(i)) throw std::out_of_range("menu choice outside 1..23");
    return mr::Choice(i);
  }
};
using MenuTableView = BasicMenuTable<const uint8_t>;
using MenuTableEdit = BasicMenuTable<uint8_t>;

// The 40 bytes of an 'H' frame's item places: for item i (1..20) the column
// its text starts at and its width.
template <class Byte>
class BasicItemPlaces : public RecordBytes<Byte, kItemPlacesSize> {
  using Base = RecordBytes<Byte, kItemPlacesSize>;

 public:
  using Base::Base;

  static constexpr bool IsItem(int i) { return i >= 1 && i <= kItemPlaces; }
  constexpr uint8_t itemStart(int i) const { return this->U8((i - 1) * 2); }
  constexpr uint8_t itemWidth(int i) const { return this->U8((i - 1) * 2 + 1); }
  constexpr void SetItem(int i, uint8_t start, uint8_t width) const {
    this->Set8((i - 1) * 2, start);
    this->Set8((i - 1) * 2 + 1, width);
  }
};
using ItemPlacesView = BasicItemPlaces<const uint8_t>;
using ItemPlacesEdit = BasicItemPlaces<uint8_t>;

// A 'P' frame's tune as stored: 65 int16 frequencies in Hz, then 65 duration
// codes; note i is 1..65.
constexpr int kTuneBytes = kTuneFrequenciesSize + kTuneDurationsSize;
template <class Byte>
class BasicTune : public RecordBytes<Byte, kTuneBytes> {
  using Base = RecordBytes<Byte, kTuneBytes>;

 public:
  using Base::Base;

  constexpr uint16_t frequency(int i) const { return this->U16((i - 1) * 2); }
  constexpr uint8_t duration(int i) const { return this->U8(kTuneFrequenciesSize + i - 1); }
  constexpr void SetFrequency(int i, int32_t frequencyHz) const { this->Set16((i - 1) * 2, frequencyHz); }
  constexpr void SetDuration(int i, uint8_t durationCode) const {
    this->Set8(kTuneFrequenciesSize + i - 1, durationCode);
  }
  constexpr void SetNote(int i, int32_t frequencyHz, uint8_t durationCode) const {
    SetFrequency(i, frequencyHz);
    SetDuration(i, durationCode);
  }
};
using TuneView = BasicTune<const uint8_t>;
using TuneEdit = BasicTune<uint8_t>;

// The 6-byte block a hot-key frame may carry after its other parts. The
// player reads past it; its bytes mean nothing to it.
template <class Byte>
class BasicHotKeyExtra : public RecordBytes<Byte, kHotKeyExtraSize> {
  using Base = RecordBytes<Byte, kHotKeyExtraSize>;

 public:
  using Base::Base;
  constexpr uint8_t byte(int i) const { return this->U8(i); }
};
using HotKeyExtraView = BasicHotKeyExtra<const uint8_t>;

// Where a field lies in its record, for a writer that learns a field's
// value only later (a position that a frame further on gives) and fills it
// in at its place in the file, and for comparing records byte by byte.
struct FieldPlace {
  int at = 0;
  int width = 0;
  constexpr bool Holds(int offset) const { return offset >= at && offset < at + width; }
};
namespace place {
// In the frame record.
constexpr FieldPlace kScreenForm{fr::screenForm, 1};
constexpr FieldPlace kScreenDataSize{fr::screenDataSize, 2};
constexpr FieldPlace kCharRunCount{fr::charRunCount, 2};
constexpr FieldPlace kNextPos{fr::nextPos, 4};
constexpr FieldPlace kPrevPos{fr::prevPos, 4};
constexpr FieldPlace kNextHotKeyPos{fr::nextHotKeyPos, 4};
// In the menu table: choice i's target (i 1..23), and the choice a byte of
// the table belongs to (0 for the box and bar settings after them).
constexpr FieldPlace ChoiceTarget(int i) { return {mr::Choice(i) + mr::choiceTarget, 4}; }
constexpr int ChoiceOfByte(int offset) {
  return offset >= 0 && offset < kMenuChoices * kChoiceSize ? offset / kChoiceSize + 1 : 0;
}
}  // namespace place

// ---- the menu table's rules (the menus and loomer's check share them) ----
// The rows an 'M' frame's bar may stand on: items 1..MenuItemCount are on
// rows menuTop + 1 on. Bounded to the 23 entries and to the screen; at
// least 1.
int16_t MenuItemCount(uint8_t menuTop, uint8_t menuBottom);
// An 'H' frame's items: the entries among 1..20 whose key is neither 0 nor
// a blank.
int16_t BarItemCount(MenuTableView menu);

}  // namespace runfile
