// The frame interpreter: reads each frame of the running section file, shows
// it, hands it to the handler of its type and decides where play goes next.
// Frame loops nest (menu stretches, subprograms); each one works in the
// section run of the context it was started in, and hands its handlers a
// context of its own.
#include "player/frame_loop.h"

#include <cstring>

#include "frames/display.h"
#include "frames/entry.h"
#include "frames/signals.h"
#include "frames/waits.h"
#include "menus/horizontal_menu.h"
#include "menus/key_choice.h"
#include "menus/vertical_menu.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/screen_geometry.h"
#include "pc/video.h"
#include "player/cached_reads.h"
#include "player/frame_reader.h"
#include "player/section_run.h"
#include "runfile/format.h"
#include "runfile/records.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"
#include "state/heap_block.h"
#include "state/stack_budget.h"
#include "swapexec/run_command.h"

using runfile::FrameType;

namespace {

constexpr uint32_t kMenuFrameHeapBytes = pc::kScreenBytes;  // a menu frame's screen copies
// The hidden swap file goes into C:'s current directory, beside the disk
// touch's scratch file, rather than C:'s root: that root is the host's own
// root directory, no place for a scratch file (nor one most users may
// write). A command's change of directory cannot move it: the command is
// a process of its own.
const char* const kSwapFileName = "@!@#$^%.%()";

void Trace(pc::Machine& machine, RunState& s, const std::string& fileName, int32_t position, uint8_t frameType) {
  pc::Note& note = s.FrameNote;
  note.text[0].second = fileName;
  note.text[1].second.assign(1, static_cast<char>(frameType));
  note.numbers[0].second = position;
  machine.Observe(note);
}

// Goes on in section file n of the set (1..254) at its position 0: kGoOn.
// A file that is missing ends the section run's loops (kStopSection), a
// section that cannot be read in ends the run (kStopAll).
Outcome ChangeSection(Context& cx, int n) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  (void)s.RunFile.Close();  // an error from closing is of no interest here
  *run->fileName = runfile::SectionFileNameFor(*run->fileName, n);
  s.RunFile.Assign(*run->fileName);
  if (s.RunFile.Reset() != 0) {
    ShowProblemBox(cx, 'F');
    return Outcome::kStopSection;
  }
  run->SectionNumber = runfile::SectionNumberOf(*run->fileName);
  run->fileLoopStarted = false;
  if (SectionIsCached(s, run->SectionNumber)) {
    run->SectionsReady = true;
  } else {
    PreloadSection(cx, run->SectionsReady);
  }
  if (!run->SectionsReady) return Outcome::kStopAll;
  cx.loop->position = 0;
  return Outcome::kGoOn;
}

// Esc back to the menu was pressed in a frame whose link went on into
// another file: the file the key was pressed in is opened again.
void ReopenFileOfTheKey(Context& cx, const std::string& name) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  if (*run->fileName == name) return;
  (void)s.RunFile.Close();
  *run->fileName = name;
  s.RunFile.Assign(*run->fileName);
  pc::MustSucceed(s.RunFile.Reset());
  run->SectionNumber = runfile::SectionNumberOf(*run->fileName);
}

// Step 8: the frame's own work, by its type letter; how it ended.
Outcome HandleFrame(Context& cx) {
  RunState& s = cx.s;
  FrameLoop* loop = cx.loop;
  const runfile::FrameRecordEdit record(cx.run->frameRecord);
  const FrameType type = record.frameType();
  if (type == FrameType::kTune) {
    PlayTune(cx);
    return Outcome::kGoOn;
  }
  if (type == FrameType::kCommand) {
    // An empty text runs nothing.
    if (!s.FrameText.empty())
      loop->commandResult = RunCommandSwapped(cx.machine, s.SwapState, s.FrameText, kSwapFileName);
    return Outcome::kGoOn;
  }
  if (record.Flag41(runfile::ff41::kTypeText)) {
    TypeFrameText(cx);
  } else {
    PlayFrameSignal(cx);
  }
  // Automatic advance wins over page mode; both make every frame but 'P' and
  // 'R' a waiting frame, menus included.
  if (s.PageMode) record.SetFrameType(FrameType::kWaitAnyKey);
  if (s.AutoAdvance) {
    record.SetFrameType(FrameType::kWaitTimed);
    record.SetWaitKeyChar(0);
    record.SetWaitKeyScan(0);
  }
  cx.machine.keyboard.FlushKeys();
  Outcome outcome = Outcome::kGoOn;
  switch (record.frameType()) {
    case FrameType::kWaitTimed: outcome = WaitTimed(cx); break;
    case FrameType::kWaitAnyKey: outcome = WaitAnyKey(cx); break;
    case FrameType::kWaitKey: outcome = WaitSpecificKey(cx); break;
    case FrameType::kEntry:
    case FrameType::kEntryOther: outcome = RunEntryFrame(cx); break;
    case FrameType::kMenu: outcome = RunMenuFrame(cx); break;
    case FrameType::kKeyChoice: outcome = RunKeyChoiceFrame(cx); break;
    case FrameType::kBarMenu: outcome = RunHorizontalMenuFrame(cx); break;
    default: break;  // shown, and play goes on
  }
  loop->pagingBack = outcome == Outcome::kPreviousFrame;
  if (loop->pagingBack) outcome = Outcome::kGoOn;
  loop->menuScreen.GiveBack();
  if (record.Flag19(runfile::ff19::kBell) && record.soundValue() == runfile::kBellAfterFrame) RingBell(cx.machine);
  return outcome;
}

// Step 9: where play goes after the frame, and how the frame's outcome
// stands once its link has been followed.
Outcome ChooseNext(Context& cx, Outcome handled) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  const runfile::FrameRecordView record(run->frameRecord);
  if (s.PageMode && loop->pagingBack) {
    const int32_t prevPos = record.prevPos();
    if (prevPos >= 0) loop->position = prevPos;
    return handled;
  }
  if (!record.HasMenuRecord()) {
    const uint8_t nextFile = record.nextFile();
    // A stop of everything and a jump leave a link to another file
    // unfollowed; Esc back to the menu follows it (the file is opened and
    // read in), then opens the file of the key again.
    const bool leaving = handled == Outcome::kStopAll || handled == Outcome::kJump;
    if (nextFile == runfile::kNextFileEnd) return AtLastFrame(handled, s.RepeatShow);
    if (nextFile != 0 && !leaving) {
      const std::string fileOfTheKey = *run->fileName;
      const Outcome changed = Stronger(handled, ChangeSection(cx, nextFile));
      if (handled == Outcome::kBackToMenu) ReopenFileOfTheKey(cx, fileOfTheKey);
      return changed;
    }
    loop->position = record.nextPos();
    return handled;
  }
  // A menu frame: the handler has left the position where it wants it, so a
  // menu that ends without a stop is read and shown again.
  if (!EndsSection(handled) && run->menuRecord != nullptr)
    std::memcpy(loop->menuCopy.Bytes(), run->menuRecord, runfile::kMenuRecordSize);
  if (record.frameType() == FrameType::kKeyChoice && run->menuRecord != nullptr &&
      runfile::MenuTableView(run->menuRecord).stayFlag() == 0)
    return Stronger(handled, Outcome::kStopLevel);
  return handled;
}

// Steps 10 to 12: the outermost loop takes up a hot-key jump.
Outcome TakeUpRequests(Context& cx, Outcome outcome) {
  const Outcome taken = TakenByFrameLoop(outcome, cx.loop->outermost, cx.s.AutoAdvance);
  if (taken != outcome) cx.loop->position = cx.s.HotKeyTarget;
  return taken;
}

// Ends the loop: its heap blocks back (a menu frame's screen copy, should
// the loop have stopped between PrepareMenuFrame and the handler, then the
// menu copy).
void EndLoop(FrameLoop* loop) {
  loop->menuScreen.GiveBack();
  loop->menuCopy.GiveBack();
}

}  // namespace

Outcome RunFrameLoop(Context& outer, int32_t startPos) {
  SectionRun* run = outer.run;
  if (run == nullptr || run->frameRecord == nullptr || run->fileName == nullptr) return Outcome::kGoOn;
  RunState& s = outer.s;
  const pc::StackUse use(outer.machine.memory, kFrameLoopStackBytes);
  // The loop's working values (its LevelBlock) live in this record; the
  // heap pays for the menu copy, which is where the loop's heap test lies.
  FrameLoop loop;
  loop.position = startPos;
  Context cx = outer.In(loop);
  // However the loop ends, an end of the run by exception included.
  const AtScopeEnd end([&loop] { EndLoop(&loop); });
  loop.outermost = !run->fileLoopStarted;
  run->fileLoopStarted = true;

  if (outer.machine.memory.MaxAvail() >= static_cast<uint32_t>(runfile::kMenuRecordSize))
    loop.menuCopy = HeapBlock(outer.machine.memory, runfile::kMenuRecordSize);
  if (!loop.menuCopy.Held()) {
    ShowShortageBox(cx, 'H');
    return Outcome::kStopAll;
  }

  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn && loop.position >= 0) {
    s.CurrentFramePos = loop.position;
    // The section cache could not get a block for the frame and has said
    // so: the run ends.
    const FrameRead read = ReadFrame(cx, loop.position);
    if (read == FrameRead::kNoHeap) {
      outcome = Outcome::kStopAll;
      break;
    }
    Trace(outer.machine, s, s.RunFile.name, loop.position,
          runfile::FrameRecordView(run->frameRecord).frameTypeLetter());
    if (read == FrameRead::kDamaged) {
      ShowProblemBox(cx, 'C');
      outcome = Outcome::kStopAll;
      break;
    }
    s.LastEndBox = EndBox{};  // play went on after any box
    if (run->menuRecord != nullptr) std::memcpy(loop.menuCopy.Bytes(), run->menuRecord, runfile::kMenuRecordSize);
    ShowFrameScreen(cx);
    if (runfile::FrameRecordView(run->frameRecord).HasMenuRecord() &&
        outer.machine.memory.MaxAvail() < kMenuFrameHeapBytes) {
      ShowShortageBox(cx, 'H');
      outcome = Outcome::kStopAll;
      break;
    }
    // A vertical menu's screen under its bar, for the frame (given back
    // after its handler).
    if (runfile::FrameRecordView(run->frameRecord).frameType() == FrameType::kMenu)
      loop.menuScreen = HeapBlock(outer.machine.memory, kMenuFrameHeapBytes);
    PrepareMenuFrame(cx);
    const runfile::FrameRecordView record(run->frameRecord);
    outer.machine.console.GotoXY(record.cursorCol(), record.cursorRow());
    if (record.Flag19(runfile::ff19::kCursorShape)) {
      SetCursorShape(outer.machine, record.cursorStart(), record.cursorEnd());
    } else {
      SetCursorShape(outer.machine, s.StartCursorStart, s.StartCursorEnd);
    }
    outcome = HandleFrame(cx);
    outcome = ChooseNext(cx, outcome);
    outcome = TakeUpRequests(cx, outcome);
  }
  // A nested loop started where a loop had begun already; if it followed a
  // link into another file, its caller opens its own file again (a menu's
  // choice, a subprogram), where that loop is still the outermost one.
  if (!loop.outermost) run->fileLoopStarted = true;
  return outcome;
}
