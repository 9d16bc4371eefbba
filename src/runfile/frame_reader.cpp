// Reading one frame of the running section file through the section cache:
// its parts go to the section run's buffers and the global tables, its screen
// data is decoded into FrameScreen, and the very first good frame of a run
// of the player fixes the presentation settings.
#include "runfile/frame_reader.h"

#include <cstring>

#include "player/contexts.h"
#include "player/run_state.h"
#include "runfile/frame_decode.h"
#include "runfile/section_cache.h"

namespace {

bool Bit(uint8_t flags, int bit) { return (flags >> bit) & 1u; }

// Puts the decoded parts where the rest of the player looks for them.
void StoreParts(const runfile::FrameParts& parts) {
  std::memcpy(CurrentRun->frameRecord, parts.record, runfile::kFrameRecordSize);
  FrameText = parts.hasText ? parts.text : std::string();
  if (parts.hasMenuRecord && CurrentRun->menuRecord != nullptr) {
    std::memcpy(CurrentRun->menuRecord, parts.menuRecord, runfile::kMenuRecordSize);
  }
  if (parts.hasItemPlaces) {
    std::memcpy(ItemPlaces, parts.itemPlaces, sizeof ItemPlaces);
    const runfile::BarOptions options = runfile::BarOptionsOf(parts.menuRecord[runfile::mr::hOptions]);
    BarWraps = options.wraps;
    BarPadded = options.padded;
    if (CurrentRun->menuRecord != nullptr) CurrentRun->menuRecord[runfile::mr::hOptions] = options.rest;
  }
  if (parts.hasTune) {
    std::memcpy(TuneFrequencies, parts.tuneFrequencies, sizeof TuneFrequencies);
    std::memcpy(TuneDurations, parts.tuneDurations, sizeof TuneDurations);
  }
}

}  // namespace

FirstFrameSettings FirstFrameSettingsOf(const uint8_t* record) {
  namespace fr = runfile::fr;
  namespace show = runfile::show;
  const uint8_t flags = record[fr::showFlags];
  const uint8_t exitKeyCode = record[fr::exitKeyCode];
  FirstFrameSettings s;
  if (exitKeyCode == 0) {
    s.exitKeyChar = 27;  // Esc
  } else if (Bit(flags, show::kExitKeyExtended)) {
    s.exitKeyScan = exitKeyCode;
  } else {
    s.exitKeyChar = exitKeyCode;
  }
  s.repeat = Bit(flags, show::kRepeat);
  s.autoAdvance = Bit(flags, show::kAutoAdvance);
  s.autoSeconds = record[fr::autoSeconds];
  s.keyClick = Bit(flags, show::kKeyClick);
  s.escLeaves = !Bit(flags, show::kNoEscLeaves);
  s.escReturns = !Bit(flags, show::kNoEscReturns);
  s.pageMode = Bit(flags, show::kPageMode);
  return s;
}

void ApplyFirstFrameSettings(const uint8_t* record) {
  // Once per run of the player: the exit key, once set, is never 0 again.
  if (ExitKeyChar != 0 || ExitKeyScan != 0) return;
  const FirstFrameSettings s = FirstFrameSettingsOf(record);
  ExitKeyChar = s.exitKeyChar;
  ExitKeyScan = s.exitKeyScan;
  // The command line's R and number win: the file can switch repeat and
  // automatic advance on, never off.
  if (!RepeatShow) RepeatShow = s.repeat;
  if (!AutoAdvance && s.autoAdvance) {
    AutoAdvance = true;
    AutoSeconds = s.autoSeconds;
  }
  KeyClickOn = s.keyClick;
  EscLeaves = s.escLeaves;
  EscReturns = s.escReturns;
  PageMode = s.pageMode;
}

void ReadFrame(int32_t position) {
  // No section run, no buffers to read into.
  if (CurrentRun == nullptr || CurrentRun->frameRecord == nullptr) return;
  int32_t at = position;
  const runfile::ByteSource source = runfile::ByteSource::Viewing([&at](uint8_t* scratch, int count) {
    // The decoder takes at most one block's worth at a time, within ViewAt's range.
    return ViewAt(at, scratch, static_cast<int16_t>(count));
  });
  runfile::FrameParts parts;
  runfile::DecodeFrameParts(source, parts);
  StoreParts(parts);
  const runfile::ScreenDecodeResult screen =
      runfile::DecodeScreen(source, parts.record, FrameScreen.bytes, CurrentRun->workArea);
  if (screen.damaged) {
    FrameDamaged = true;
    return;
  }
  if (FrameDamaged) return;
  ApplyFirstFrameSettings(parts.record);
}
