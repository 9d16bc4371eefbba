// 'K' frames: the screen tells which keys do what; a key that belongs to a
// choice carries it out at once. By its stayFlag the frame ends after one
// choice or comes back and waits for the next key.
#include "menus/key_choice.h"

#include <cstring>

#include "keys/key_handler.h"
#include "menus/choices.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/video.h"
#include "runfile/format.h"
#include "runfile/records.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"
#include "state/heap_block.h"

uint8_t KeyChoiceCode(uint8_t ch, uint8_t scan) {
  if (ch == 0) return static_cast<uint8_t>(scan + runfile::kExtendedChoiceBase);
  return UpCase(ch);
}

KeyChoicePair KeyChoiceHandOver(uint8_t ch, uint8_t scan) {
  if (ch == 0) return {0, scan};
  // A typed character above 128 goes on as an extended key; it brings no
  // scan code with it, and (0, 0) is no hot key and no exit key.
  if (UpCase(ch) > 128) return {0, 0};
  return {UpCase(ch), 0};
}

Outcome RunKeyChoiceFrame(Context& cx) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->frameRecord == nullptr || run->menuRecord == nullptr)
    return Outcome::kGoOn;
  // What the frame plays goes back to it on Esc; its own Esc goes back to
  // the menu before it.
  Context inner = cx.BackTo(s.CurrentFramePos);

  HeapBlock screenBlock(cx.machine.memory, pc::kScreenBytes);
  uint8_t* const screenCopy = screenBlock.Bytes();
  if (screenCopy == nullptr) {
    // The frame loop made sure of 4000 bytes; should they be gone, the
    // frame ends as the loop's own heap test would end it.
    ShowShortageBox(cx, 'H');
    return Outcome::kStopAll;
  }
  std::memcpy(screenCopy, cx.FrameScreen.bytes, pc::kScreenBytes);
  const int cursorCol = cx.machine.video.CursorCol();
  const int cursorRow = cx.machine.video.CursorRow();
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;
  GetCursorShape(cx.machine, cursorStart, cursorEnd);
  // The copy lives in the handler's own frame (paid for in the choice's
  // stack budget), so no heap shortage can leave the frame without it.
  uint8_t header[runfile::kFrameRecordSize];
  std::memcpy(header, run->frameRecord, sizeof header);
  // Kept apart from the run's buffer, which a subprogram run from a key
  // fills with other frames.
  uint8_t menu[runfile::kMenuRecordSize];
  std::memcpy(menu, run->menuRecord, sizeof menu);

  const int16_t lastEntry = LastUsedEntry(menu);
  bool done = false;
  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn && !done) {
    cx.machine.video.SetCursorPos(cursorCol, cursorRow);
    SetCursorShape(cx.machine, cursorStart, cursorEnd);

    const pc::KeyStroke read = ReadFrameKey(cx);
    const uint8_t ch = read.ch;
    const uint8_t scan = read.scan;
    const int16_t entry = FindChoiceEntry(menu, lastEntry, KeyChoiceCode(ch, scan));
    if (entry == 0) {
      const KeyChoicePair pair = KeyChoiceHandOver(ch, scan);
      outcome = HandleFrameKey(inner, pair.ch, pair.scan, 'K', cx.escBackTarget).outcome;
      continue;
    }
    loop->selectedItem = entry;
    std::memcpy(run->menuRecord, menu, sizeof menu);
    outcome = TakeChoice(inner);
    // 'X' and 'Q' end the frame, and so does any choice without stayFlag.
    if (outcome == Outcome::kStopSection || runfile::MenuTableView(menu).stayFlag() == 0) done = true;
    if (outcome == Outcome::kGoOn && !done) std::memcpy(VideoMem(cx.machine), screenCopy, pc::kScreenBytes);
  }

  std::memcpy(run->frameRecord, header, sizeof header);
  std::memcpy(run->menuRecord, menu, sizeof menu);
  screenBlock.GiveBack();
  return outcome;
}
