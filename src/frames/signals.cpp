// What a frame does of its own once its screen is up: a 'P' frame plays its
// tune; other frames type their text into the screen or give one signal (a
// bell, a click, a tone or a touch of the disk).
#include "frames/signals.h"

#include <string>

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/screen_geometry.h"
#include "pc/speaker.h"
#include "pc/timer.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"

namespace {

// The speaker cannot sound at 18 Hz or less: such a note is a rest.
constexpr uint32_t kLowestToneHz = 19;
constexpr char kDiskTouchName[] = "!@$%^.()";

const uint8_t* Record(const Context& cx) { return cx.run != nullptr ? cx.run->frameRecord : nullptr; }

void SoundFor(pc::Machine& machine, uint32_t freqHz, uint32_t ms) {
  if (freqHz >= kLowestToneHz) machine.speaker.Sound(freqHz);
  if (ms > 0) machine.timer.Delay(ms);
  machine.speaker.NoSound();
}

// Creates and erases a scratch file so the drive's light blinks; a file that
// already has the name is not touched. Failures after the create are not
// reported: the signal is only a blink.
void TouchDisk(pc::Machine& machine) {
  // The file is this run's own on the host, beside where the name leads.
  machine.files.KeepPrivate(kDiskTouchName);
  pc::RecordFile f(machine.files);
  f.Assign(kDiskTouchName);
  if (f.Reset() == 0) {
    f.Close();
    return;
  }
  if (f.Rewrite() != 0) return;
  const uint8_t one = 1;
  uint32_t written = 0;
  (void)f.BlockWrite(&one, 1, written);
  (void)f.Close();
  (void)f.Erase();
}

}  // namespace

uint32_t TypingPauseMs(uint8_t pace) { return pace <= 100 ? (100u - pace) * 3u : 0u; }

bool SignalIsDelayedBell(const uint8_t* frameRecord) {
  if (frameRecord == nullptr) return false;
  const runfile::FrameRecordView rec(frameRecord);
  // Typed text gives no signal; the bell is the first signal looked at.
  if (rec.Flag41(runfile::ff41::kTypeText)) return false;
  return rec.Flag19(runfile::ff19::kBell) && rec.soundValue() == runfile::kBellAfterSecond;
}

void PlayTune(Context& cx) {
  if (Record(cx) != nullptr && !cx.machine.keyboard.KeyPressed()) {
    const runfile::FrameRecordView rec(Record(cx));
    int notes = rec.pace();
    // The tables hold 65 notes; a larger count plays them all and no more.
    if (notes > runfile::kTuneNotes) notes = runfile::kTuneNotes;
    for (int i = 1; i <= notes; ++i) {
      if (cx.machine.keyboard.KeyPressed()) break;
      SoundFor(cx.machine, cx.s.TuneFrequencies[i - 1], runfile::DurationMs(cx.s.TuneDurations[i - 1]));
    }
  }
  // The key that cut the tune short goes nowhere.
  cx.machine.keyboard.FlushKeys();
}

void TypeFrameText(Context& cx) {
  const std::string& text = cx.s.FrameText;
  if (Record(cx) == nullptr) return;
  const runfile::FrameRecordView rec(Record(cx));
  const bool clicks = rec.Flag19(runfile::ff19::kTypeClick);
  const bool colours = rec.typeColourMode() == 'C';
  const uint8_t typeAttr = rec.typeAttr();
  const uint32_t pauseMs = TypingPauseMs(rec.pace());
  if (text.empty()) {
    if (clicks) KeyClick(cx.machine);
    return;
  }
  for (const char c : text) {
    const uint8_t ch = static_cast<uint8_t>(c);
    const int x = cx.machine.console.WhereX();
    const int y = cx.machine.console.WhereY();
    switch (ch) {
      case 24:
        if (y > 1) cx.machine.console.GotoXY(x, y - 1);
        break;
      case 25:
        if (y < pc::kScreenRows) cx.machine.console.GotoXY(x, y + 1);
        break;
      case 26:
        if (x < pc::kScreenCols) cx.machine.console.GotoXY(x + 1, y);
        break;
      case 27:
        if (x > 1) cx.machine.console.GotoXY(x - 1, y);
        break;
      default:
        if (ch >= 32 && x <= pc::kScreenCols) {
          const uint8_t col = static_cast<uint8_t>(x);
          const uint8_t row = static_cast<uint8_t>(y);
          PutChars(cx.machine, col, row, std::string(1, c));
          if (colours) PutAttrs(cx.machine, col, row, 1, typeAttr);
          // At column 80 the cursor stays: further characters overwrite it.
          if (x < pc::kScreenCols) cx.machine.console.GotoXY(x + 1, y);
        }
        break;
    }
    if (clicks) KeyClick(cx.machine);
    if (pauseMs > 0) cx.machine.timer.Delay(pauseMs);
  }
  // Typing cannot be interrupted; what was typed meanwhile is thrown away.
  cx.machine.keyboard.FlushKeys();
}

void PlayFrameSignal(Context& cx) {
  if (Record(cx) == nullptr || cx.s.AutoAdvance) return;
  const runfile::FrameRecordView rec(Record(cx));
  const uint8_t flags = rec.frameFlags19();
  const int16_t soundValue = rec.soundValue();
  if (BitSet(runfile::ff19::kBell, flags)) {
    if (soundValue == runfile::kBellAtOnce) {
      RingBell(cx.machine);
    } else if (soundValue == runfile::kBellAfterSecond) {
      cx.machine.timer.Delay(1000);
      RingBell(cx.machine);
    }
    // 200 rings after the frame's handler; other values never ring.
  } else if (BitSet(runfile::ff19::kDiskTouch, flags)) {
    TouchDisk(cx.machine);
  } else if (BitSet(runfile::ff19::kClick, flags)) {
    KeyClick(cx.machine);
  } else if (BitSet(runfile::ff19::kTone, flags)) {
    SoundFor(cx.machine, static_cast<uint16_t>(soundValue), runfile::DurationMs(rec.pace()));
  }
}
