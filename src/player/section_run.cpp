// Playing the runtime file once, and running one section file of it with the
// buffers every frame of the file needs.
#include "player/section_run.h"

#include "keys/key_handler.h"
#include "pc/console.h"
#include "pc/dos_files.h"
#include "pc/memory.h"
#include "pc/screen_geometry.h"
#include "player/cached_reads.h"
#include "player/end_report.h"
#include "player/frame_loop.h"
#include "player/frame_reader.h"
#include "runfile/format.h"
#include "screen/boxes.h"
#include "state/context.h"
#include "state/heap_block.h"
#include "state/stack_budget.h"

namespace {

constexpr uint32_t kFrameRecordBytes = runfile::kFrameRecordSize;  // 55
constexpr uint32_t kMenuRecordBytes = runfile::kMenuRecordSize;    // 147
constexpr uint32_t kChoiceLettersBytes = 29;
constexpr uint32_t kWorkAreaBytes = pc::kScreenBytes;
constexpr uint32_t kSectionBuffersBytes = kFrameRecordBytes + kMenuRecordBytes + kChoiceLettersBytes + kWorkAreaBytes;

// The name of the authoring program's own file: the name up to and including
// the dot of its file part, then "LL!". A dot in a directory above does not
// count; a file part without a dot leaves the directory and "LL!".
std::string AuthoringFileName(const std::string& name) {
  const size_t dot = runfile::NameDotPlace(name);
  if (dot != std::string::npos) return name.substr(0, dot + 1) + "LL!";
  const size_t slash = name.find_last_of("\\/:");
  return (slash == std::string::npos ? std::string() : name.substr(0, slash + 1)) + "LL!";
}

bool OpenRunFile(pc::RecordFile& file, const std::string& name) {
  file.Assign(name);
  return file.Reset() == 0;
}

bool CanOpen(pc::RecordFile& file, const std::string& name) {
  if (!OpenRunFile(file, name)) return false;
  (void)file.Close();
  return true;
}

// The settings of the frame at position 0 of the open file, read as the
// first frame would have given them.
void TakeFirstFrameSettings(RunState& s, uint8_t* record) {
  uint32_t got = 0;
  if (s.RunFile.Seek(0) != 0 || s.RunFile.BlockRead(record, runfile::kFrameRecordSize, got) != 0 ||
      got != static_cast<uint32_t>(runfile::kFrameRecordSize))
    return;
  ApplyFirstFrameSettings(s, record);
}

// Goes on in section file n of the set instead of the one open, as a section
// change does; false (with the problem box) when it does not open.
bool OpenOtherSection(Context& cx, std::string& name, int16_t n) {
  pc::RecordFile& file = cx.s.RunFile;
  (void)file.Close();  // an error from closing is of no interest here
  name = runfile::SectionFileNameFor(name, n);
  file.Assign(name);
  if (file.Reset() != 0) {
    ShowProblemBox(cx, 'F');
    return false;
  }
  cx.run->SectionNumber = runfile::SectionNumberOf(name);
  return true;
}

// The run's four buffers, taken for its lifetime and given back in this
// order when it ends (or as the run's frame goes, should the run end by
// exception).
struct SectionBuffers {
  explicit SectionBuffers(pc::Memory& memory)
      : frameRecord(memory, kFrameRecordBytes),
        menuRecord(memory, kMenuRecordBytes),
        choiceLetters(memory, kChoiceLettersBytes),
        workArea(memory, kWorkAreaBytes) {}

  HeapBlock frameRecord;
  HeapBlock menuRecord;
  HeapBlock choiceLetters;
  HeapBlock workArea;

  bool AllHeld() const { return frameRecord.Held() && menuRecord.Held() && choiceLetters.Held() && workArea.Held(); }
  void GiveBack(SectionRun& run) {
    frameRecord.GiveBack();
    menuRecord.GiveBack();
    choiceLetters.GiveBack();
    workArea.GiveBack();
    run.frameRecord = run.menuRecord = run.choiceLetters = run.workArea = nullptr;
  }
};

}  // namespace

std::string AuthoringFileNameOf(const std::string& name) { return AuthoringFileName(name); }

bool SectionIsCached(const RunState& s, const std::string& sectionNumber) {
  return s.SectionCache.Holds(sectionNumber);
}

Outcome RunPresentation(Context& cx) {
  RunState& s = cx.s;
  if (s.RuntimeFileName.empty()) return Outcome::kGoOn;
  // The file the start-up found is still open for the first pass; a later
  // pass opens it here. Either way the section run takes it as it is.
  const bool held = s.RunFile.open && s.RunFile.name == s.RuntimeFileName;
  if (!held && !OpenRunFile(s.RunFile, s.RuntimeFileName)) {
    // The lines go wherever the cursor is, as the start-up's own lines do.
    const std::string wanted = s.RuntimeFileName;
    const std::string why = cx.machine.files.LastOpenFailure();
    s.RuntimeFileName = AuthoringFileName(s.RuntimeFileName);
    s.EndFailureCode = kExitCannotOpen;
    if (!CanOpen(s.RunFile, s.RuntimeFileName)) {
      cx.machine.console.WriteLn("No tutorial file found with that name.   Try again.");
      s.EndFailureLine = wanted + ": " + why;
    } else {
      cx.machine.console.WriteLn("There is no runtime file of that name, but a developer's version exists.");
      cx.machine.console.WriteLn("You will have to make a runtime file from within the Loomer program.");
      s.EndFailureLine = wanted + ": " + why + "; only the developer's file " + s.RuntimeFileName +
                         " is there (loomer builds runtime files)";
    }
    // The passes end here, with repeat as well: the name now names the
    // authoring file (or a file that is not there), so every further pass
    // would only write the same lines again, without ever waiting.
    return Outcome::kStopAll;
  }
  EmptySectionCache(s);
  // The cache's blocks go back when the pass is over, however it ends.
  const AtScopeEnd cacheBack([&cx] { GiveBackSectionCache(cx); });
  const Outcome outcome = RunSection(cx, s.RuntimeFileName);
  // A run that could not start (a heap shortage) left it open.
  if (s.RunFile.open) (void)s.RunFile.Close();
  GiveBackSectionCache(cx);
  return outcome;
}

Outcome RunSection(Context& outer, std::string& name) {
  RunState& s = outer.s;
  const pc::StackUse use(outer.machine.memory, kSectionRunStackBytes);
  // The run of the presentation's first file that cannot play it ends the
  // passes: with repeat, every further pass would only meet the same
  // failure, box after box. A branch's run goes back to its menu instead.
  const bool firstFile = outer.run == nullptr;
  const Outcome cannotPlay = firstFile ? Outcome::kStopAll : Outcome::kGoOn;

  if (outer.machine.memory.MaxAvail() < kSectionBuffersBytes) {
    ShowShortageBox(outer, 'H');
    return cannotPlay;
  }
  SectionRun run;
  Context cx = outer.In(run);
  run.fileName = &name;
  SectionBuffers buffers(outer.machine.memory);
  run.frameRecord = buffers.frameRecord.Bytes();
  run.menuRecord = buffers.menuRecord.Bytes();
  run.choiceLetters = buffers.choiceLetters.Bytes();
  run.workArea = buffers.workArea.Bytes();
  if (!buffers.AllHeld()) {
    // The largest block held the total but not the four pieces as the heap
    // rounds them: the same shortage, told the same way.
    buffers.GiveBack(run);
    ShowShortageBox(outer, 'H');
    return cannotPlay;
  }

  Outcome outcome = Outcome::kGoOn;
  // The presentation's first file comes open from its check.
  const bool held = firstFile && s.RunFile.open && s.RunFile.name == name;
  if (!held && !OpenRunFile(s.RunFile, name)) {
    ShowProblemBox(cx, 'F');
    outcome = cannotPlay;
  } else {
    run.SectionNumber = runfile::SectionNumberOf(name);
    // Before the first frame of this run of the player no exit key is set.
    if (s.ExitKeyChar == 0 && s.ExitKeyScan == 0) LoadHotKeys(cx);
    // A run asked to start at another frame still takes the presentation's
    // settings from the first frame, as though play had passed it.
    int32_t startPos = 0;
    bool open = true;
    if (firstFile && (s.StartFramePos > 0 || s.StartSectionFile > 0)) {
      startPos = s.StartFramePos;
      const int16_t startFile = s.StartSectionFile;
      s.StartFramePos = 0;  // a repeated pass starts at the beginning
      s.StartSectionFile = 0;
      TakeFirstFrameSettings(s, run.frameRecord);
      if (startFile > 0) open = OpenOtherSection(cx, name, startFile);
    }
    if (!open) {
      outcome = Outcome::kStopAll;
    } else if (SectionIsCached(s, run.SectionNumber)) {
      run.SectionsReady = true;
    } else {
      PreloadSection(cx, run.SectionsReady);
    }
    if (open && run.SectionsReady) {
      outcome = ForCaller(RunFrameLoop(cx, startPos));
    } else if (open) {
      ShowShortageBox(cx, 'H');
      outcome = cannotPlay;
    }
    (void)s.RunFile.Close();  // an error from closing is of no interest here
  }
  buffers.GiveBack(run);
  return outcome;
}
