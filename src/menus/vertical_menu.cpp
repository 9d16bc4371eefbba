// 'M' frames: a box of items, one per row, with a bar the viewer moves with
// Up and Down and takes with Enter or with an item's key. After the item's
// choice the menu comes back with the bar on the item taken.
#include "menus/vertical_menu.h"

#include <cstring>

#include "keys/key_handler.h"
#include "keys/subprogram.h"
#include "menus/choices.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/screen_geometry.h"
#include "pc/video.h"
#include "runfile/format.h"
#include "runfile/records.h"
#include "screen/boxes.h"
#include "screen/screen.h"
#include "state/context.h"

namespace {

constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanDown = 80;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kNoValidKey = 1;
constexpr int kMaxLetters = 28;

// Cells are taken linearly, as PutAttrs paints them, so the restore touches
// exactly the cells the bar covered.
void CopyToScreen(pc::Machine& machine, const uint8_t* image) {
  std::memcpy(VideoMem(machine), image, pc::kScreenBytes);
}

// ChoiceLetters lives in the section run's buffer: a length byte and up to
// 28 characters.
void StoreChoiceLetters(SectionRun* run, const std::string& letters) {
  if (run->choiceLetters == nullptr) return;
  const size_t n = letters.size() < kMaxLetters ? letters.size() : kMaxLetters;
  run->choiceLetters[0] = static_cast<uint8_t>(n);
  std::memcpy(run->choiceLetters + 1, letters.data(), n);
}

// A menu's key: the pair, its character upper-cased.
pc::KeyStroke ReadMenuKey(const Context& cx) {
  pc::KeyStroke k = ReadFrameKey(cx);
  k.ch = UpCase(k.ch);
  return k;
}

}  // namespace

bool IsValidChoiceKey(uint8_t key) {
  return key == kEsc || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') ||
         (key >= 187 && key <= 196);
}

std::string BuildChoiceLetters(const uint8_t* menuRecord, int16_t itemCount) {
  std::string letters;
  // Items beyond the 23 entries have no key to offer.
  const int n = itemCount < runfile::kMenuChoices ? itemCount : runfile::kMenuChoices;
  for (int i = 1; i <= n; ++i) {
    const uint8_t key = ChoiceKeyOf(menuRecord, i);
    letters += static_cast<char>(IsValidChoiceKey(key) ? key : kNoValidKey);
  }
  return letters;
}

int16_t StartMenuItem(uint8_t defaultChoice, int16_t itemCount) {
  return (defaultChoice != 0 && defaultChoice <= itemCount) ? defaultChoice : 1;
}

uint8_t MenuBarAttr(uint8_t highlightAttr, bool mono) {
  if (highlightAttr != 0) return highlightAttr;
  return mono ? 7 : 15;
}

int16_t MoveMenuBar(int16_t row, int16_t firstRow, int16_t lastRow, uint8_t scan) {
  if (scan == kScanUp) return row == firstRow ? lastRow : static_cast<int16_t>(row - 1);
  if (scan == kScanDown) return row == lastRow ? firstRow : static_cast<int16_t>(row + 1);
  return row;
}

void PrepareMenuFrame(Context& cx) {
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->frameRecord == nullptr || run->menuRecord == nullptr) return;
  if (runfile::FrameRecordView(run->frameRecord).frameType() != runfile::FrameType::kMenu) return;
  if (loop->menuScreen.Held()) std::memcpy(loop->menuScreen.Bytes(), cx.FrameScreen.bytes, pc::kScreenBytes);
  const runfile::MenuTableEdit menu(run->menuRecord);
  menu.SetHighlightAttr(MenuBarAttr(menu.highlightAttr(), cx.s.MonoDisplay));
  // The bar stands on item 1 while the frame's text or signal runs,
  // whatever the default choice.
  PutAttrs(cx.machine, static_cast<uint8_t>(menu.menuLeft() + 1), static_cast<uint8_t>(menu.menuTop() + 1),
           static_cast<int16_t>(menu.menuRight() - menu.menuLeft() - 1), menu.highlightAttr());
}

void RestoreBarRow(pc::Machine& machine, int16_t row, int16_t column, int16_t width, const uint8_t* saved) {
  if (saved == nullptr) return;
  uint8_t* video = VideoMem(machine);
  const int first = pc::CellIndex(column, row);
  for (int cell = first; cell < first + width; ++cell) {
    if (cell < 0 || cell >= pc::kScreenCells) continue;
    video[cell * 2 + 1] = saved[cell * 2 + 1];
  }
}

Outcome TakeMenuHotKey(Context& cx, int32_t target, bool isCall) {
  RunState& s = cx.s;
  if (!isCall) {
    s.HotKeyTarget = target;
    return Outcome::kJump;
  }
  const int32_t framePos = s.CurrentFramePos;
  const Outcome outcome = RunSubprogram(cx, target);
  s.CurrentFramePos = framePos;
  return outcome;
}

Outcome SelectMenuItem(Context& cx, int16_t firstRow, int16_t lastRow, int16_t column, int16_t width, uint8_t attr,
                       const std::string& letters, int16_t& row, const uint8_t* saved, int32_t escBackTarget) {
  RunState& s = cx.s;
  const uint8_t barAttr = s.MonoDisplay ? kMonoBarAttr : attr;
  auto paintBar = [&] {
    PutAttrs(cx.machine, static_cast<uint8_t>(column), static_cast<uint8_t>(row), width, barAttr);
  };
  paintBar();
  while (true) {
    const pc::KeyStroke k = ReadMenuKey(cx);
    const size_t p = k.ch == 0 ? std::string::npos : letters.find(static_cast<char>(k.ch));
    if (p != std::string::npos) {
      RestoreBarRow(cx.machine, row, column, width, saved);
      row = static_cast<int16_t>(firstRow + static_cast<int16_t>(p));
      paintBar();
      return Outcome::kGoOn;
    }
    if (k.ch == 0 && (k.scan == kScanUp || k.scan == kScanDown)) {
      RestoreBarRow(cx.machine, row, column, width, saved);
      row = MoveMenuBar(row, firstRow, lastRow, k.scan);
      paintBar();
      continue;
    }
    if (k.ch == kEnter) return Outcome::kGoOn;
    int32_t target = -1;
    bool isCall = false;
    Outcome outcome = Outcome::kGoOn;
    if (FindHotKey(s, k.ch, k.scan, target, isCall)) {
      if (target != s.CurrentFramePos) outcome = TakeMenuHotKey(cx, target, isCall);
    } else if (IsExitKey(s, k.ch, k.scan)) {
      outcome = Outcome::kStopAll;
    } else if (k.ch == kEsc) {
      if (s.EscLeaves) outcome = Outcome::kStopSection;
      if (s.EscReturns && escBackTarget >= 0) outcome = Outcome::kBackToMenu;
    }
    // Any other key is ignored, without a sound.
    if (outcome != Outcome::kGoOn) return outcome;
  }
}

Outcome RunMenuFrame(Context& cx) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->frameRecord == nullptr || run->menuRecord == nullptr)
    return Outcome::kGoOn;
  // What the menu plays (its choices, the subprograms its hot keys call)
  // goes back to it on Esc; its own Esc goes back to the menu before it.
  Context inner = cx.BackTo(s.CurrentFramePos);

  // The menu works from its own copy of its record: a subprogram run from
  // the key loop reads other frames into the run's buffer.
  uint8_t menuCopy[runfile::kMenuRecordSize];
  std::memcpy(menuCopy, run->menuRecord, sizeof menuCopy);
  const runfile::MenuTableEdit menu(menuCopy);
  const uint8_t top = menu.menuTop();
  const int16_t itemCount = MenuItemCount(top, menu.menuBottom());
  const int16_t firstRow = static_cast<int16_t>(top + 1);
  const int16_t lastRow = static_cast<int16_t>(top + itemCount);
  const int16_t column = static_cast<int16_t>(menu.menuLeft() + 1);
  const int16_t width = static_cast<int16_t>(menu.menuRight() - menu.menuLeft() - 1);
  loop->itemCount = itemCount;
  loop->selectedItem = StartMenuItem(menu.defaultChoice(), itemCount);

  // The screen under the bar: the frame loop's copy, or for a menu played
  // without one (as a test plays it) a copy of its own.
  HeapBlock ownScreen;
  const uint8_t* menuScreen = loop->menuScreen.Bytes();
  if (menuScreen == nullptr) {
    ownScreen = HeapBlock(cx.machine.memory, pc::kScreenBytes);
    if (!ownScreen.Held()) {
      ShowShortageBox(cx, 'H');
      return Outcome::kStopAll;
    }
    std::memcpy(ownScreen.Bytes(), cx.FrameScreen.bytes, pc::kScreenBytes);
    menuScreen = ownScreen.Bytes();
  }

  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) {
    CopyToScreen(cx.machine, menuScreen);
    menu.SetHighlightAttr(MenuBarAttr(menu.highlightAttr(), s.MonoDisplay));
    PutAttrs(cx.machine, static_cast<uint8_t>(column), static_cast<uint8_t>(top + loop->selectedItem), width,
             menu.highlightAttr());
    const std::string letters = BuildChoiceLetters(menuCopy, itemCount);
    StoreChoiceLetters(run, letters);
    int16_t row = static_cast<int16_t>(top + loop->selectedItem);
    const runfile::FrameRecordView rec(run->frameRecord);
    cx.machine.video.SetCursorPos(rec.cursorCol(), rec.cursorRow());
    SetCursorShape(cx.machine, rec.cursorStart(), rec.cursorEnd());

    const Outcome picked = SelectMenuItem(inner, firstRow, lastRow, column, width, menu.highlightAttr(), letters, row,
                                          menuScreen, cx.escBackTarget);
    if (picked != Outcome::kGoOn) {
      // The menu ends, and with it the frame loop it is in.
      outcome = Stronger(picked, Outcome::kStopSection);
      continue;
    }

    const int cursorCol = cx.machine.video.CursorCol();
    const int cursorRow = cx.machine.video.CursorRow();
    const uint8_t attr = CurrentAttr(cx.machine);
    // The copy lives in the handler's own frame (paid for in the choice's
    // stack budget), so no heap shortage can leave the frame without it.
    uint8_t header[runfile::kFrameRecordSize];
    std::memcpy(header, run->frameRecord, sizeof header);
    // The choice's frames start from the menu as it stands, bar included.
    std::memcpy(cx.FrameScreen.bytes, VideoMem(cx.machine), pc::kScreenBytes);
    loop->selectedItem = static_cast<int16_t>(row - top);
    std::memcpy(run->menuRecord, menuCopy, sizeof menuCopy);
    outcome = TakeChoice(inner);
    std::memcpy(run->frameRecord, header, sizeof header);
    // CurrentFramePos is left as the choice's frames left it: only reading a
    // frame sets it, and hot keys compare their targets with that frame.
    cx.machine.video.SetCursorPos(cursorCol, cursorRow);
    SetAttr(cx.machine, attr);
  }

  if (runfile::FrameRecordView(run->frameRecord).nextFile() == runfile::kNextFileEnd)
    outcome = AtLastFrame(outcome, s.RepeatShow);
  std::memcpy(run->menuRecord, menuCopy, sizeof menuCopy);
  return outcome;
}
