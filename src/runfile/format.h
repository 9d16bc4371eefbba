// The runtime file format in one place: section file names, the layout of a
// frame, every field of FrameRecord and MenuRecord, the blocks after them, the
// flag bits and the duration code. The player reads with these definitions
// and loomer writes with them; nothing else defines the format.
//
// Stored records are read and written by explicit little-endian access at
// fixed offsets, never by casting bytes to a packed struct.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace runfile {

// ---- sizes ------------------------------------------------------------------
constexpr int kFrameRecordSize = 55;
constexpr int kMenuRecordSize = 147;
constexpr int kItemPlacesSize = 40;  // 20 pairs (start column, width)
constexpr int kTuneNotes = 65;
constexpr int kTuneFrequenciesSize = 130;  // 65 int16
constexpr int kTuneDurationsSize = 65;     // 65 duration codes
constexpr int kHotKeyExtraSize = 6;
constexpr int kMaxTextLength = 80;
constexpr int kMaxCells = pc::kScreenBytes;  // cell list entries (one a byte of the screen at most)
constexpr int kBlockSize = 16384;            // section cache block
constexpr int kMenuChoices = 23;
constexpr int kChoiceSize = 6;
constexpr int kItemPlaces = 20;
constexpr int kMaxHotKeys = 20;

// ---- FrameRecord field offsets ------------------------------------------------
namespace fr {
constexpr int screenForm = 0;      // char: 'C' cell list, 'B' block rows, else run-length
constexpr int screenDataSize = 1;  // int16
constexpr int frameType = 3;       // char
constexpr int matchAnyCase = 4;
constexpr int waitKeyChar = 5;
constexpr int waitKeyScan = 6;
constexpr int cursorCol = 7;
constexpr int cursorRow = 8;
constexpr int textLength = 9;
constexpr int fieldLength = 10;
constexpr int editMode = 11;
constexpr int typeColourMode = 12;
constexpr int typeAttr = 13;
constexpr int waitSeconds = 14;
constexpr int waitTenths = 15;
constexpr int nextFile = 16;
constexpr int cursorStart = 17;
constexpr int cursorEnd = 18;
constexpr int frameFlags19 = 19;
constexpr int soundValue = 20;  // int16
constexpr int pace = 22;
constexpr int showFlags = 23;
constexpr int nextPos = 24;       // int32
constexpr int charRunCount = 28;  // int16
constexpr int prevPos = 30;       // int32
constexpr int autoSeconds = 34;
constexpr int exitKeyCode = 35;
constexpr int effect = 36;  // char
constexpr int effectSpeed = 37;
constexpr int hotKeyKind = 38;  // char: 'N' jump, 'R' subprogram
constexpr int hotKeyChar = 39;
constexpr int hotKeyScan = 40;
constexpr int frameFlags41 = 41;
constexpr int nextHotKeyPos = 42;  // int32
constexpr int unused46 = 46;       // 9 bytes
}  // namespace fr

// ---- MenuRecord field offsets -------------------------------------------------
namespace mr {
constexpr int choices = 0;    // 23 entries of 6 bytes
constexpr int choiceKey = 0;  // within an entry
constexpr int choiceAction = 1;
constexpr int choiceTarget = 2;  // int32
constexpr int menuLeft = 138;
constexpr int menuRight = 139;
constexpr int menuTop = 140;
constexpr int menuBottom = 141;
constexpr int unused142 = 142;
constexpr int highlightAttr = 143;
constexpr int defaultChoice = 144;
constexpr int stayFlag = 145;
constexpr int hOptions = 146;
// Offset of entry i (1..23).
constexpr int Choice(int i) { return (i - 1) * kChoiceSize; }
}  // namespace mr

// ---- flag bits ----------------------------------------------------------------
namespace show {  // showFlags, byte 23 of the first frame
constexpr int kRepeat = 0;
constexpr int kKeyClick = 1;
constexpr int kAutoAdvance = 2;
constexpr int kPageMode = 3;
constexpr int kExitKeyExtended = 4;
constexpr int kNoEscLeaves = 5;   // clear: Esc leaves
constexpr int kNoEscReturns = 6;  // clear: Esc returns to the last menu
}  // namespace show
namespace ff19 {  // frameFlags19
constexpr int kCursorShape = 1;
constexpr int kBell = 2;
constexpr int kClick = 3;
constexpr int kDiskTouch = 4;
constexpr int kTone = 5;
constexpr int kTypeClick = 7;
}  // namespace ff19
namespace ff41 {  // frameFlags41
constexpr int kTypeText = 0;
constexpr int kHotKeyExtra = 1;
}  // namespace ff41

// soundValue with the bell bit: when the bell rings.
constexpr int kBellAtOnce = 0;
constexpr int kBellAfterSecond = 1;
constexpr int kBellAfterFrame = 200;

constexpr uint8_t kNextFileEnd = 255;  // nextFile: end of the presentation

// Stored choice keys of extended keys are scan code + 128 (F1 = 187).
constexpr uint8_t kExtendedChoiceBase = 128;

// ---- frame layout ---------------------------------------------------------------
inline bool HasText(uint8_t frameType, uint8_t textLength) { return frameType != 'P' && textLength != 0; }
inline bool HasMenuRecord(uint8_t frameType) { return frameType == 'H' || frameType == 'K' || frameType == 'M'; }
inline bool HasItemPlaces(uint8_t frameType) { return frameType == 'H'; }
inline bool HasTune(uint8_t frameType) { return frameType == 'P'; }
inline bool HasHotKeyExtra(uint8_t hotKeyKind, uint8_t frameFlags41) {
  return (hotKeyKind == 'N' || hotKeyKind == 'R') && (frameFlags41 & (1u << ff41::kHotKeyExtra)) != 0;
}

// ---- duration code ----------------------------------------------------------------
// 0..100: that many ms; 101..200: (d-100)*10 ms; 201..255: (d-200)*100 ms.
constexpr uint32_t DurationMs(uint8_t code) {
  return code <= 100 ? code : code <= 200 ? (code - 100u) * 10u : (code - 200u) * 100u;
}

// ---- section file names -------------------------------------------------------------
// The longest file name the player keeps (a DOS path string): longer names
// are cut to this many characters.
constexpr size_t kMaxNameLength = 80;
// The place of the "." that section names are cut at: the first "." of the
// file name itself, after the last "\" or "/" (a "." in a directory does not
// count). Returns std::string::npos when the file name has no ".".
size_t NameDotPlace(const std::string& name);
// NAME.!07 -> "07": the two characters after the "!" that follows the dot.
std::string SectionNumberOf(const std::string& name);
// Section text of n: decimal, with a "0" in front below 10. Numbers of 100
// and above simply give more digits: no DOS 8.3 name holds them, so the open
// that follows normally fails and the viewer is told the file is missing.
std::string SectionText(int32_t n);
// The name cut at its dot, then ".!" and the section text.
std::string SectionFileNameFor(const std::string& name, int32_t n);
// The same name with another section number: up to and including the "!"
// after its dot, then sectionNumber (as stored, not reformatted). A name
// without a dot cannot come from a section file; it gets the section part a
// section file name has (".!" and the number).
std::string SameNameOtherSection(const std::string& name, const std::string& sectionNumber);
// Names longer than the limit are cut to it.
inline std::string LimitName(std::string name) {
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// Keys and names of a presentation compare upper-cased, ASCII letters only.
using pc::UpperAscii;

// Stored fields through the one little-endian reader and writer.
using pc::Get16;
using pc::Get32;
using pc::Get8;
using pc::GetU16;
using pc::GetU32;
using pc::Put16;
using pc::Put32;
using pc::Put8;

}  // namespace runfile
