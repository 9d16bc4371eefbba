// A frame as the model holds it, between a source reader and the runtime
// writer: its stored records and parts as they will be written, its screen,
// and its links by label, each with its place in the source. A reader
// fills one frame at a time; the writer (runtime/presentation_writer.h)
// places it, links it and writes it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loomer/model/screen.h"
#include "loomer/model/source_error.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace loomer {

// A link to a frame: the next frame, the frame Backspace goes back to, the
// next frame of the hot-key chain.
struct LinkSpec {
  enum Kind { kDefault, kLabel, kEnd, kStop, kSection, kNone } kind = kDefault;
  std::string label;
  int section = 0;
  SourcePlace place;  // of the key that gives it
};

struct ChoiceLink {
  int entry = 0;  // 1..23
  std::string label;
  SourcePlace place;  // of its "go"
};

struct FrameDraft {
  std::string label;
  int sectionIndex = 0;
  int indexInSection = 0;
  uint8_t record[runfile::kFrameRecordSize] = {};
  bool hasText = false;
  std::string text;                       // stored characters, without the length byte
  std::optional<uint8_t> textLengthByte;  // a stored length byte other than the text's length
  bool hasMenu = false;
  uint8_t menu[runfile::kMenuRecordSize] = {};
  bool hasItemPlaces = false;
  uint8_t itemPlaces[runfile::kItemPlacesSize] = {};
  bool hasTune = false;
  uint8_t tune[runfile::kTuneBytes] = {};  // frequencies, then duration codes
  bool hasHotKeyExtra = false;
  uint8_t hotKeyExtra[runfile::kHotKeyExtraSize] = {};
  bool isHotKey = false;
  SourcePlace hotKeyPlace;  // of its "hotkey"

  ScreenImage screen{};  // what the frame shows
  int baseFrame = -1;    // index of the frame whose screen this one changes
  std::string baseLabel;
  bool rawScreen = false;
  StoredScreen stored;
  // The stored form the source asks for ("form", "region"); the smallest
  // one without it.
  std::optional<uint8_t> storeForm;
  std::optional<ScreenRegion> storeRegion;

  LinkSpec next, back, nextHotKey;
  std::vector<ChoiceLink> choiceLinks;
  // Raw values applied once positions are known, then byte patches.
  std::optional<int32_t> rawNextPos, rawPrevPos, rawNextHotKeyPos;
  // The same given by label, for a field the player does not follow here
  // (nextPos beside a nextFile).
  LinkSpec rawNextPosLabel, rawPrevPosLabel, rawNextHotKeyPosLabel;
  // nextFile given by number ("next_file"), over what "next" makes of it.
  std::optional<uint8_t> rawNextFile;
  std::vector<std::pair<int, uint8_t>> recordPatches, menuPatches;

  int32_t position = 0;
  int32_t sizeBytes = 0;

  // The records being written, through their views.
  runfile::FrameRecordEdit Record() { return runfile::FrameRecordEdit(std::span(record)); }
  runfile::FrameRecordView Record() const { return runfile::FrameRecordView(std::span(record)); }
  runfile::MenuTableEdit Menu() { return runfile::MenuTableEdit(std::span(menu)); }
  runfile::ItemPlacesEdit ItemPlaces() { return runfile::ItemPlacesEdit(std::span(itemPlaces)); }
  runfile::TuneEdit Tune() { return runfile::TuneEdit(std::span(tune)); }
};

}  // namespace loomer
