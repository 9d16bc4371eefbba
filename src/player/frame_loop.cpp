// The frame interpreter: reads each frame of the running section file, shows
// it, hands it to the handler of its type and decides where play goes next.
// Frame loops nest (menu stretches, subprograms); each one works in the
// section run that was current when it started and puts the current run and
// loop back before anything of its own after a handler has run.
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
#include "pc/video.h"
#include "player/contexts.h"
#include "player/run_state.h"
#include "player/section_run.h"
#include "player/stack_budget.h"
#include "runfile/format.h"
#include "runfile/frame_reader.h"
#include "runfile/section_cache.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "swapexec/run_command.h"

namespace fr = runfile::fr;

namespace {

constexpr uint32_t kMenuFrameHeapBytes = 4000;  // a menu frame's screen copies
// The hidden swap file goes into C:'s current directory, beside the disk
// touch's scratch file, rather than C:'s root: that root is the host's own
// root directory, no place for a scratch file (nor one most users may
// write). A command's change of directory cannot move it: the command is
// a process of its own.
const char* const kSwapFileName = "@!@#$^%.%()";

void Trace(const std::string& fileName, int32_t position, uint8_t frameType) {
  // One note, filled in again for every frame: its strings and lists keep
  // their room, so that reading a frame takes nothing from the allocator.
  static pc::Note note{"frame", {{"file", ""}, {"type", ""}}, {{"pos", 0}}};
  note.text[0].second = fileName;
  note.text[1].second.assign(1, static_cast<char>(frameType));
  note.numbers[0].second = position;
  pc::Observe(note);
}

// Goes on in section file n of the set (1..254) at its position 0, or ends
// the section run when that file is missing.
void ChangeSection(SectionRun* run, FrameLoop* loop, int n) {
  loop->LevelStop = true;
  (void)RunFile.Close();  // an error from closing is of no interest here
  *run->fileName = runfile::SectionFileNameFor(*run->fileName, n);
  RunFile.Assign(*run->fileName);
  if (RunFile.Reset() != 0) {
    ShowProblemBox('F');
    loop->LevelStop = true;
    run->SectionStop = true;
    return;
  }
  run->SectionNumber = runfile::SectionNumberOf(*run->fileName);
  loop->LevelStop = false;
  StopRequested = false;
  FileLoopStarted = false;
  HotKeyJumpPending = false;
  FrameDamaged = false;
  if (SectionIsCached(run->SectionNumber)) {
    run->SectionsReady = true;
  } else {
    PreloadSection(run->SectionsReady);
  }
  if (run->SectionsReady) {
    loop->position = 0;
  } else {
    StopRequested = true;
  }
}

// Step 8: the frame's own work, by its type letter.
void HandleFrame(SectionRun* run, FrameLoop* loop) {
  uint8_t* record = run->frameRecord;
  const uint8_t type = record[fr::frameType];
  if (type == 'P') {
    PlayTune();
    return;
  }
  if (type == 'R') {
    // An empty text runs nothing.
    if (!FrameText.empty()) loop->commandResult = RunCommandSwapped(FrameText, kSwapFileName);
    return;
  }
  if (BitSet(runfile::ff41::kTypeText, record[fr::frameFlags41])) {
    TypeFrameText();
  } else {
    PlayFrameSignal();
  }
  CurrentRun = run;
  CurrentLoop = loop;
  // Automatic advance wins over page mode; both make every frame but 'P' and
  // 'R' a waiting frame, menus included.
  if (PageMode) record[fr::frameType] = 'A';
  if (AutoAdvance) {
    record[fr::frameType] = 'T';
    record[fr::waitKeyChar] = 0;
    record[fr::waitKeyScan] = 0;
  }
  pc::FlushKeys();
  loop->goBack = false;
  switch (record[fr::frameType]) {
    case 'T': WaitTimed(); break;
    case 'A': WaitAnyKey(); break;
    case 'S': WaitSpecificKey(); break;
    case 'E':
    case 'O': RunEntryFrame(); break;
    case 'M': RunMenuFrame(); break;
    case 'K': RunKeyChoiceFrame(); break;
    case 'H': RunHorizontalMenuFrame(); break;
    default: break;  // shown, and play goes on
  }
  CurrentRun = run;
  CurrentLoop = loop;
  if (loop->menuScreen != nullptr) {
    pc::FreeMemPtr(loop->menuScreen, kMenuFrameHeapBytes);
    loop->menuScreen = nullptr;
  }
  if (BitSet(runfile::ff19::kBell, record[fr::frameFlags19]) &&
      runfile::Get16(record, fr::soundValue) == runfile::kBellAfterFrame)
    RingBell();
}

// Step 9: where play goes after the frame.
void ChooseNext(SectionRun* run, FrameLoop* loop) {
  const uint8_t* record = run->frameRecord;
  const uint8_t type = record[fr::frameType];
  if (PageMode && loop->goBack) {
    // goBack stays set: a 'P' or 'R' frame reached this way sends play back
    // once more, to its own previous frame.
    const int32_t prevPos = runfile::Get32(record, fr::prevPos);
    if (prevPos >= 0) loop->position = prevPos;
    return;
  }
  if (!runfile::HasMenuRecord(type)) {
    const uint8_t nextFile = record[fr::nextFile];
    if (nextFile == runfile::kNextFileEnd) {
      loop->LevelStop = true;
      if (!RepeatShow) StopRequested = true;
    } else if (nextFile != 0 && !loop->LevelStop) {
      ChangeSection(run, loop, nextFile);
    } else {
      loop->position = runfile::Get32(record, fr::nextPos);
    }
    return;
  }
  // A menu frame: the handler has left the position where it wants it, so a
  // menu that ends without a stop flag is read and shown again.
  if (!run->SectionStop && run->menuRecord != nullptr)
    std::memcpy(loop->menuCopy, run->menuRecord, runfile::kMenuRecordSize);
  if (StopRequested || (type == 'K' && run->menuRecord != nullptr && run->menuRecord[runfile::mr::stayFlag] == 0))
    loop->LevelStop = true;
}

// Steps 10 to 12: a pending hot-key jump, or Esc back to the last menu.
void TakeUpRequests(SectionRun* run, FrameLoop* loop) {
  if (loop->outermost && StopRequested && HotKeyJumpPending && !AutoAdvance) {
    HotKeyJumpPending = false;
    StopRequested = false;
    loop->LevelStop = false;
    run->SectionStop = false;
    loop->position = HotKeyTarget;
  } else if (GoBackPending && EscBackTarget >= 0) {
    if (*run->fileName != GoBackFile) {
      (void)RunFile.Close();
      *run->fileName = GoBackFile;
      RunFile.Assign(*run->fileName);
      pc::MustSucceed(RunFile.Reset());
      run->SectionNumber = runfile::SectionNumberOf(*run->fileName);
    }
    loop->LevelStop = true;
  }
  GoBackPending = false;
}

// Ends the loop: its heap blocks back, and the loop that started it current
// again.
void EndLoop(FrameLoop* loop, FrameLoop* parent) {
  if (loop->menuCopy != nullptr) pc::FreeMemPtr(loop->menuCopy, runfile::kMenuRecordSize);
  loop->menuCopy = nullptr;
  CurrentLoop = parent;
}

}  // namespace

void RunFrameLoop(int32_t startPos) {
  SectionRun* run = CurrentRun;
  if (run == nullptr || run->frameRecord == nullptr || run->fileName == nullptr) return;
  const pc::StackUse use(kFrameLoopStackBytes);
  // The loop's working values (its LevelBlock) live in this record; the
  // heap pays for the menu copy, which is where the loop's heap test lies.
  FrameLoop loop;
  loop.run = run;
  loop.parent = CurrentLoop;
  loop.position = startPos;
  FrameLoop* const parent = CurrentLoop;
  CurrentLoop = &loop;
  run->SectionStop = false;
  loop.outermost = !FileLoopStarted;
  FileLoopStarted = true;

  if (pc::MaxAvail() < static_cast<uint32_t>(runfile::kMenuRecordSize) ||
      (loop.menuCopy = pc::GetMemPtr(runfile::kMenuRecordSize)) == nullptr) {
    ShowShortageBox('H');
    StopRequested = true;
    EndLoop(&loop, parent);
    return;
  }

  while (!loop.LevelStop && !StopRequested && !run->SectionStop && loop.position >= 0) {
    CurrentRun = run;
    CurrentLoop = &loop;
    CurrentFramePos = loop.position;
    ReadFrame(loop.position);
    // The section cache could not get a block for the frame and has said
    // so: nothing was read, so there is no damaged frame to report either.
    if (StopRequested) break;
    Trace(RunFile.name, loop.position, run->frameRecord[fr::frameType]);
    if (FrameDamaged) {
      ShowProblemBox('C');
      StopRequested = true;
      break;
    }
    LastEndBox = EndBox{};  // play went on after any box
    if (run->menuRecord != nullptr) std::memcpy(loop.menuCopy, run->menuRecord, runfile::kMenuRecordSize);
    ShowFrameScreen();
    const uint8_t type = run->frameRecord[fr::frameType];
    if (runfile::HasMenuRecord(type) && pc::MaxAvail() < kMenuFrameHeapBytes) {
      ShowShortageBox('H');
      StopRequested = true;
      break;
    }
    PrepareMenuFrame();
    CurrentRun = run;
    CurrentLoop = &loop;
    const uint8_t* record = run->frameRecord;
    pc::GotoXY(record[fr::cursorCol], record[fr::cursorRow]);
    if (BitSet(runfile::ff19::kCursorShape, record[fr::frameFlags19])) {
      SetCursorShape(record[fr::cursorStart], record[fr::cursorEnd]);
    } else {
      SetCursorShape(StartCursorStart, StartCursorEnd);
    }
    HandleFrame(run, &loop);
    CurrentRun = run;
    CurrentLoop = &loop;
    ChooseNext(run, &loop);
    TakeUpRequests(run, &loop);
  }
  if (loop.menuScreen != nullptr) {  // a loop that stopped between PrepareMenuFrame and the handler
    pc::FreeMemPtr(loop.menuScreen, kMenuFrameHeapBytes);
    loop.menuScreen = nullptr;
  }
  // A nested loop started where a loop had begun already; if it followed a
  // link into another file, its caller opens its own file again (a menu's
  // choice, a subprogram), where that loop is still the outermost one.
  if (!loop.outermost) FileLoopStarted = true;
  EndLoop(&loop, parent);
}
