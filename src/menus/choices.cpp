// Choice entries and branching: what a taken menu item does ('S' plays a
// stretch of this file, 'F' plays another file of the set, 'X' and 'Q' end
// the menu), and the steps every menu wraps around it so that the menu comes
// back with its own records and its own file open.
#include "menus/choices.h"

#include <cstring>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "runfile/format.h"
#include "runfile/records.h"
#include "screen/boxes.h"
#include "state/context.h"
#include "state/stack_budget.h"

namespace {

// The menu is on view again after a stretch or a branch: observers (the
// trace, the frame log of a preview) learn which frame shows, by the menu's
// own file and place (the last frame read may lie anywhere by now).
void NoteMenuAgain(pc::Machine& machine, const RunState& s, int32_t menuPos) {
  machine.Observe(pc::Note{"resume", {{"file", s.RunFile.name}}, {{"pos", menuPos}}});
}

// A stop that ended only the stretch does not end the menu as well: only a
// stop of everything and a jump come back (ForCaller). The stretch's
// position is its own loop's; the menu's loop stays on the menu.
Outcome PlayStretch(Context& cx, int32_t target) { return ForCaller(cx.levels.RunFrameLoop(cx, target)); }

Outcome PlayOtherFile(Context& cx, int32_t target) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  // A menu in a file that a branch is playing runs under BranchFileName
  // itself, which the nested run is about to take over: its own name is
  // kept here so that it opens its own file again, not the branch's.
  const std::string ownName = *run->fileName;
  run->SectionNumber = BranchSectionNumber(target);
  (void)s.RunFile.Close();  // an error from closing is of no interest here
  // Cut at the dot of the file name itself, so a "." in a directory name
  // does not lead to a file that cannot exist.
  s.BranchFileName = runfile::SectionFileNameFor(ownName, target);
  const Outcome outcome = cx.levels.RunSection(cx, s.BranchFileName);
  *run->fileName = ownName;
  s.RunFile.Assign(*run->fileName);
  pc::MustSucceed(s.RunFile.Reset());
  run->SectionNumber = runfile::SectionNumberOf(*run->fileName);
  return outcome;
}

}  // namespace

// Entries outside 1..23 (and every entry of no menu) read as free.
uint8_t ChoiceKeyOf(const uint8_t* menuRecord, int i) {
  return menuRecord != nullptr ? runfile::MenuTableView(menuRecord).choiceKey(i) : 0;
}

uint8_t ChoiceActionOf(const uint8_t* menuRecord, int i) {
  return menuRecord != nullptr ? runfile::MenuTableView(menuRecord).choiceAction(i) : 0;
}

int32_t ChoiceTargetOf(const uint8_t* menuRecord, int i) {
  return menuRecord != nullptr ? runfile::MenuTableView(menuRecord).choiceTarget(i) : 0;
}

int16_t LastUsedEntry(const uint8_t* menuRecord) {
  for (int i = runfile::kMenuChoices; i >= 1; --i)
    if (ChoiceKeyOf(menuRecord, i) != 0) return static_cast<int16_t>(i);
  return 0;
}

int16_t FindChoiceEntry(const uint8_t* menuRecord, int16_t lastEntry, uint8_t key) {
  // Key 0 marks a free entry; a key that comes out as 0 (an extended key
  // with scan code 128) must not take one.
  if (key == 0) return 0;
  const int last = lastEntry < runfile::kMenuChoices ? lastEntry : runfile::kMenuChoices;
  for (int i = 1; i <= last; ++i)
    if (ChoiceKeyOf(menuRecord, i) == key) return static_cast<int16_t>(i);
  return 0;
}

std::string BranchSectionNumber(int32_t target) {
  // Targets of 100 and more name a file with all their digits, while the
  // section number keeps the first two of them.
  return runfile::SectionText(target).substr(0, 2);
}

std::string MenuFileNameFor(const std::string& runningName, const std::string& sectionNumber) {
  return runfile::SameNameOtherSection(runningName, sectionNumber);
}

Outcome CarryOutChoice(Context& cx) {
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->menuRecord == nullptr) return Outcome::kGoOn;
  const int item = loop->selectedItem;
  // An item without an entry (a bar below the 23rd row) does nothing.
  if (item < 1 || item > runfile::kMenuChoices) return Outcome::kGoOn;
  const int32_t target = ChoiceTargetOf(run->menuRecord, item);
  switch (ChoiceActionOf(run->menuRecord, item)) {
    // Both end the menu and the frame loop it is in, and with them the
    // stretch that loop plays.
    case 'X':
    case 'Q': return Outcome::kStopSection;
    case 'S': return PlayStretch(cx, target);
    case 'F': return run->fileName != nullptr ? PlayOtherFile(cx, target) : Outcome::kGoOn;
    default: return Outcome::kGoOn;  // any other action leaves the menu as it is
  }
}

Outcome TakeChoice(Context& cx) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->menuRecord == nullptr) return Outcome::kGoOn;
  // A nested frame loop reads its own frames into the same buffer.
  uint8_t menuCopy[runfile::kMenuRecordSize];
  std::memcpy(menuCopy, run->menuRecord, sizeof menuCopy);
  const std::string savedNumber = run->SectionNumber;
  const std::string savedName = run->fileName != nullptr ? *run->fileName : std::string();

  // The stack limit guards nesting: 'X' and 'Q' nest nothing, so they are
  // carried out even when the stack is short (otherwise the deepest menu
  // could not be quit).
  const uint8_t action = ChoiceActionOf(run->menuRecord, loop->selectedItem);
  const bool nests = action == 'S' || action == 'F';
  const int32_t menuPos = loop->position;
  bool nested = false;
  Outcome outcome = Outcome::kGoOn;
  if (nests && cx.machine.memory.StackRemaining() <= kNestingStackFloorBytes) {
    ShowShortageBox(cx, 'S');
  } else {
    nested = nests;
    pc::StackUse use(cx.machine.memory, kChoiceStackBytes);
    outcome = CarryOutChoice(cx);
  }

  // The choice's frames went on into another file of the set, or tried to
  // and found it missing (which leaves the missing name behind, the file
  // closed and the number as it was): the menu's own file is opened again.
  if (run->fileName != nullptr && (run->SectionNumber != savedNumber || *run->fileName != savedName)) {
    (void)s.RunFile.Close();
    *run->fileName = MenuFileNameFor(*run->fileName, savedNumber);
    s.RunFile.Assign(*run->fileName);
    pc::MustSucceed(s.RunFile.Reset());
    run->SectionNumber = savedNumber;
  }
  if (nested) NoteMenuAgain(cx.machine, s, menuPos);
  std::memcpy(run->menuRecord, menuCopy, sizeof menuCopy);
  return outcome;
}
