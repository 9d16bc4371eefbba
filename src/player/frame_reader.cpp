// Reading one frame of the running section file through the section cache:
// its parts go to the section run's buffers and the global tables, its screen
// data is decoded into FrameScreen, and the very first good frame of a run
// of the player fixes the presentation settings.
#include "player/frame_reader.h"

#include <cstring>

#include "player/cached_reads.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"
#include "state/context.h"

namespace {

bool Bit(uint8_t flags, int bit) { return (flags >> bit) & 1u; }

// Puts the decoded parts where the rest of the player looks for them.
void StoreParts(Context& cx, const runfile::FrameParts& parts) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  std::memcpy(run->frameRecord, parts.record, runfile::kFrameRecordSize);
  s.FrameText = parts.hasText ? parts.text : std::string();
  if (parts.hasMenuRecord && run->menuRecord != nullptr) {
    std::memcpy(run->menuRecord, parts.menuRecord, runfile::kMenuRecordSize);
  }
  if (parts.hasItemPlaces) {
    std::memcpy(s.ItemPlaces, parts.itemPlaces, sizeof s.ItemPlaces);
    const runfile::BarOptions options = runfile::BarOptionsOf(runfile::MenuTableView(parts.menuRecord).hOptions());
    s.BarWraps = options.wraps;
    s.BarPadded = options.padded;
    if (run->menuRecord != nullptr) runfile::MenuTableEdit(run->menuRecord).SetHOptions(options.rest);
  }
  if (parts.hasTune) {
    std::memcpy(s.TuneFrequencies, parts.tuneFrequencies, sizeof s.TuneFrequencies);
    std::memcpy(s.TuneDurations, parts.tuneDurations, sizeof s.TuneDurations);
  }
}

}  // namespace

FirstFrameSettings FirstFrameSettingsOf(const uint8_t* record) {
  namespace show = runfile::show;
  const runfile::FrameRecordView rec(record);
  const uint8_t flags = rec.showFlags();
  const uint8_t exitKeyCode = rec.exitKeyCode();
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
  s.autoSeconds = rec.autoSeconds();
  s.keyClick = Bit(flags, show::kKeyClick);
  s.escLeaves = !Bit(flags, show::kNoEscLeaves);
  s.escReturns = !Bit(flags, show::kNoEscReturns);
  s.pageMode = Bit(flags, show::kPageMode);
  return s;
}

void ApplyFirstFrameSettings(RunState& s, const uint8_t* record) {
  // Once per run of the player: the exit key, once set, is never 0 again.
  if (s.ExitKeyChar != 0 || s.ExitKeyScan != 0) return;
  const FirstFrameSettings f = FirstFrameSettingsOf(record);
  s.ExitKeyChar = f.exitKeyChar;
  s.ExitKeyScan = f.exitKeyScan;
  // The command line's R and number win: the file can switch repeat and
  // automatic advance on, never off.
  if (!s.RepeatShow) s.RepeatShow = f.repeat;
  if (!s.AutoAdvance && f.autoAdvance) {
    s.AutoAdvance = true;
    s.AutoSeconds = f.autoSeconds;
  }
  s.KeyClickOn = f.keyClick;
  s.EscLeaves = f.escLeaves;
  s.EscReturns = f.escReturns;
  s.PageMode = f.pageMode;
}

FrameRead ReadFrame(Context& cx, int32_t position) {
  // No section run, no buffers to read into.
  if (cx.run == nullptr || cx.run->frameRecord == nullptr) return FrameRead::kRead;
  int32_t at = position;
  const runfile::ByteSource source = runfile::ByteSource::Viewing([&cx, &at](uint8_t* scratch, int count) {
    // The decoder takes at most one block's worth at a time, within ViewAt's range.
    return ViewAt(cx, at, scratch, static_cast<int16_t>(count));
  });
  runfile::FrameParts& parts = cx.run->frameParts;
  runfile::DecodeFrameParts(source, parts);
  StoreParts(cx, parts);
  const runfile::ScreenDecodeResult screen =
      runfile::DecodeScreen(source, parts.record, cx.FrameScreen.bytes, cx.run->workArea);
  if (!screen.damaged) ApplyFirstFrameSettings(cx.s, parts.record);
  // The cache had no heap for a block: what was read is of no use, and
  // there is no damaged frame to report either.
  if (cx.run->readShortage) return FrameRead::kNoHeap;
  return screen.damaged ? FrameRead::kDamaged : FrameRead::kRead;
}
