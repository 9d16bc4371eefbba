// Subprogram hot keys: the frames from the hot key's target on are played in
// a nested frame loop in section file 00, and afterwards the viewer is back
// where the key was pressed, with the same screen, cursor, colours, records,
// open file and position.
#include "keys/subprogram.h"

#include <cstring>

#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/memory.h"
#include "pc/video.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"
#include "state/heap_block.h"
#include "state/stack_budget.h"

namespace {

// The save record as it lies on the heap: two buffer references (4 bytes
// each), cursor column and row, attribute, cursor start and end, the
// position (4), the section number (length byte and 2 characters) and the
// failed flag.
constexpr uint32_t kSubprogramSaveBytes = 4 + 4 + 1 + 1 + 1 + 1 + 1 + 4 + 3 + 1;
constexpr uint32_t kScreenCopyBytes = pc::kScreenBytes;
constexpr uint32_t kHeaderCopyBytes = runfile::kFrameRecordSize;

struct SubprogramSave {
  HeapBlock screen;
  HeapBlock header;
  int cursorCol = 1;
  int cursorRow = 1;
  uint8_t attribute = 0;
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;
  int32_t position = 0;
  std::string sectionNumber;  // empty: no switch of file was needed
  bool failed = false;
};

void ReopenRunFile(pc::RecordFile& file, const std::string& name) {
  file.Assign(name);
  pc::MustSucceed(file.Reset());
}

// Runs the stretch in section file 00 and puts back everything the calling
// loop had: records, position, file, cursor and colours. Hands back how the
// stretch ended, for the caller.
Outcome RunStretch(Context& cx, SubprogramSave& save, int32_t target) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  pc::RecordFile& file = s.RunFile;
  save.cursorCol = cx.machine.console.WhereX();
  save.cursorRow = cx.machine.console.WhereY();
  save.position = loop->position;
  save.attribute = CurrentAttr(cx.machine);
  GetCursorShape(cx.machine, save.cursorStart, save.cursorEnd);

  save.header = HeapBlock(cx.machine.memory, kHeaderCopyBytes);
  if (save.header.Held() && run->frameRecord != nullptr)
    std::memcpy(save.header.Bytes(), run->frameRecord, kHeaderCopyBytes);

  // The caller's own name and loop bookkeeping, for a stretch that follows
  // a link out of section file 00 when the caller was running there itself.
  // (Inside another subprogram the open file is 00 while the name variable
  // still names the file that call came from: both are kept.)
  const std::string callerName = run->fileName != nullptr ? *run->fileName : file.name;
  const std::string callerOpenName = file.name;
  const bool callerLoopStarted = run->fileLoopStarted;

  save.failed = false;
  if (run->SectionNumber != "00") {
    save.sectionNumber = run->SectionNumber;
    run->SectionNumber = "00";
    (void)file.Close();  // an error from closing changes nothing here
    file.Assign(SectionFileName(cx));
    if (file.Reset() != 0) {
      ShowProblemBox(cx, 'F');
      save.failed = true;
    }
  }

  Outcome outcome = Outcome::kGoOn;
  if (!save.failed) {
    // The subprogram's frames start from the screen on view.
    std::memcpy(cx.FrameScreen.bytes, VideoMem(cx.machine), kScreenCopyBytes);
    (void)file.Seek(target);  // every read goes through the cache anyway
    // A stop meant for the subprogram's frames does not end the caller's
    // file: only a stop of everything and a jump come back.
    outcome = ForCaller(cx.levels.RunFrameLoop(cx, target));
  }

  if (save.header.Held()) {
    if (run->frameRecord != nullptr) std::memcpy(run->frameRecord, save.header.Bytes(), kHeaderCopyBytes);
    save.header.GiveBack();
  }

  if (!save.sectionNumber.empty()) {
    (void)file.Close();
    run->SectionNumber = save.sectionNumber;
    const std::string name = SectionFileName(cx);
    if (run->fileName != nullptr) *run->fileName = name;
    ReopenRunFile(file, name);
  } else if (run->SectionNumber != "00" || !file.open || file.name != callerOpenName) {
    // The caller was in section file 00, but the stretch followed a link
    // into another file (or to one that was missing): the caller's file is
    // opened again, as for a caller that was elsewhere, and the loop it
    // started there counts as started again.
    (void)file.Close();
    run->SectionNumber = "00";
    if (run->fileName != nullptr) *run->fileName = callerName;
    ReopenRunFile(file, callerOpenName);
    run->fileLoopStarted = callerLoopStarted;
  }
  pc::MustSucceed(file.Seek(save.position));

  SetCursorShape(cx.machine, save.cursorStart, save.cursorEnd);
  cx.machine.console.GotoXY(save.cursorCol, save.cursorRow);
  SetAttr(cx.machine, save.attribute);
  return outcome;
}

}  // namespace

std::string SectionFileName(const Context& cx) {
  const SectionRun* run = cx.run;
  if (run == nullptr || run->fileName == nullptr) return "";
  return runfile::SameNameOtherSection(*run->fileName, run->SectionNumber);
}

Outcome RunSubprogram(Context& cx, int32_t target) {
  if (cx.run == nullptr || cx.loop == nullptr) return Outcome::kGoOn;
  const pc::StackUse use(cx.machine.memory, kSubprogramStackBytes);

  HeapBlock saveBlock;
  if (cx.machine.memory.MaxAvail() >= kSubprogramSaveBytes)
    saveBlock = HeapBlock(cx.machine.memory, kSubprogramSaveBytes);
  if (!saveBlock.Held()) {
    ShowShortageBox(cx, 'H');
    return Outcome::kGoOn;
  }
  SubprogramSave save;

  if (cx.machine.memory.MaxAvail() < kScreenCopyBytes) {
    ShowShortageBox(cx, 'H');
    saveBlock.GiveBack();
    return Outcome::kGoOn;
  }
  save.screen = HeapBlock(cx.machine.memory, kScreenCopyBytes);
  if (!save.screen.Held()) {  // MaxAvail said yes; keep safe all the same
    ShowShortageBox(cx, 'H');
    saveBlock.GiveBack();
    return Outcome::kGoOn;
  }
  std::memcpy(save.screen.Bytes(), VideoMem(cx.machine), kScreenCopyBytes);

  Outcome outcome = Outcome::kGoOn;
  const bool stackShort = cx.machine.memory.StackRemaining() <= kNestingStackFloorBytes;
  if (stackShort || cx.machine.memory.MaxAvail() < kHeaderCopyBytes) {
    ShowShortageBox(cx, stackShort ? 'S' : 'H');
  } else {
    outcome = RunStretch(cx, save, target);
  }

  std::memcpy(VideoMem(cx.machine), save.screen.Bytes(), kScreenCopyBytes);
  std::memcpy(cx.FrameScreen.bytes, save.screen.Bytes(), kScreenCopyBytes);
  save.screen.GiveBack();
  saveBlock.GiveBack();
  return outcome;
}
