// The three waiting frames: 'T' waits a set time that any key cuts short, 'A'
// waits for any key, 'S' waits for one key and refuses the others. Keys they
// do not consume go to the common key handler.
#include "frames/waits.h"

#include "frames/signals.h"
#include "keys/key_handler.h"
#include "pc/keyboard.h"
#include "pc/timer.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"

namespace {

constexpr uint8_t kBackspace = 8;

}  // namespace

TimedWait TimedWaitFor(bool autoAdvance, uint16_t autoSeconds, uint8_t waitSeconds, uint8_t waitTenths,
                       bool delayedBell) {
  if (autoAdvance) return {autoSeconds, 0};
  TimedWait w{waitSeconds, waitTenths};
  if (delayedBell) {
    // The bell's second has been waited already.
    if (w.seconds == 0)
      w.tenths = 0;
    else
      w.seconds -= 1;
  }
  return w;
}

Outcome WaitTimed(Context& cx) {
  RunState& s = cx.s;
  const uint8_t* rec = cx.run != nullptr ? cx.run->frameRecord : nullptr;
  const TimedWait w = TimedWaitFor(s.AutoAdvance, s.AutoSeconds, FrameRecordOf(cx).waitSeconds(),
                                   FrameRecordOf(cx).waitTenths(), SignalIsDelayedBell(rec));
  // The tenths give a short pause of their own in milliseconds before the
  // timed part, and count again as 100 ms periods below.
  if (w.tenths > 0) cx.machine.timer.Delay(w.tenths);
  const uint32_t periods = static_cast<uint32_t>(w.seconds) * 10u + w.tenths;
  uint32_t waited = 0;
  Outcome outcome = Outcome::kGoOn;
  // Any key cuts the wait short (the key handler sets WaitCut) but a hot key
  // that leaves play where it is: a key to the frame on screen, or a
  // subprogram called and back, unless a key cut a timed wait inside it.
  s.WaitCut = false;
  while (waited < periods && outcome == Outcome::kGoOn && !s.WaitCut) {
    cx.machine.timer.Delay(100);
    ++waited;
    if (cx.machine.keyboard.KeyPressed()) {
      const pc::KeyStroke k = ReadFrameKey(cx);
      outcome = HandleFrameKey(cx, k.ch, k.scan, 'T', cx.escBackTarget).outcome;
    }
  }
  return outcome;
}

Outcome WaitAnyKey(Context& cx) {
  RunState& s = cx.s;
  cx.machine.keyboard.FlushKeys();
  const pc::KeyStroke k = ReadFrameKey(cx);
  const bool back = s.PageMode && k.ch == kBackspace && cx.loop != nullptr;
  const Outcome outcome = HandleFrameKey(cx, k.ch, k.scan, 'A', cx.escBackTarget).outcome;
  return outcome == Outcome::kGoOn && back ? Outcome::kPreviousFrame : outcome;
}

Outcome WaitSpecificKey(Context& cx) {
  const uint8_t waitKeyChar = FrameRecordOf(cx).waitKeyChar();
  const uint8_t waitKeyScan = FrameRecordOf(cx).waitKeyScan();
  bool done = false;
  Outcome outcome = Outcome::kGoOn;
  do {
    const pc::KeyStroke k = ReadFrameKey(cx);
    if (UpCase(k.ch) == UpCase(waitKeyChar)) {
      if (waitKeyChar != 0) {
        done = true;
      } else if (k.scan == waitKeyScan) {
        done = true;
      } else {
        // A wrong extended key: the handler rings for the refusal, and so
        // does this frame unless the key was a hot key.
        const KeyOutcome handled = HandleFrameKey(cx, k.ch, k.scan, 'S', cx.escBackTarget);
        outcome = handled.outcome;
        if (!handled.hotKey) RingBell(cx.machine);
      }
    } else {
      outcome = HandleFrameKey(cx, k.ch, k.scan, 'S', cx.escBackTarget).outcome;
    }
  } while (!done && outcome == Outcome::kGoOn);
  return outcome;
}
