// 'H' frames: items side by side on one row, a highlight moved with Left and
// Right and taken with Enter, or an item taken at once by its key.
#include "menus/horizontal_menu.h"

#include <cstring>

#include "keys/key_handler.h"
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
#include "state/heap_block.h"

namespace {

constexpr uint8_t kScanLeft = 75;
constexpr uint8_t kScanRight = 77;
constexpr uint8_t kEnter = 13;

void RestoreAttr(pc::Machine& machine, const BarMenu& bar, int col, int row) {
  const int cell = pc::CellIndex(col, row);
  if (cell < 0 || cell >= pc::kScreenCells || bar.screenCopy == nullptr) return;
  VideoMem(machine)[cell * 2 + 1] = bar.screenCopy[cell * 2 + 1];
}

}  // namespace

int16_t MoveBarItem(int16_t selected, int16_t count, bool wraps, uint8_t scan) {
  int next = selected;
  if (scan == kScanLeft) {
    next = selected - 1;
    if (next == 0) next = wraps ? count : 1;
  } else if (scan == kScanRight) {
    next = selected + 1;
    if (next > count) next = wraps ? 1 : count;
  }
  // A menu without items has nothing to move to; keep to a pair of
  // ItemPlaces.
  if (next < 1) next = 1;
  if (next > runfile::kItemPlaces) next = runfile::kItemPlaces;
  return static_cast<int16_t>(next);
}

BarCells BarCellsOf(const uint8_t* itemPlaces, int16_t i, uint8_t menuLeft, uint8_t menuRight, bool padded) {
  // Entries 21..23 can be taken by their key but have no place: they show
  // no highlight.
  if (i < 1 || i > runfile::kItemPlaces) return {false, 1, 1, 0, 0};
  const int16_t c = itemPlaces[(i - 1) * 2];
  const int16_t w = itemPlaces[(i - 1) * 2 + 1];
  BarCells cells{true, c, c, static_cast<int16_t>(c + w - 1), static_cast<int16_t>(c + w - 1)};
  if (padded) {
    if (c > menuLeft) cells.firstCol = static_cast<int16_t>(c - 1);
    if (c + w <= menuRight) cells.lastCol = static_cast<int16_t>(c + w);
  }
  return cells;
}

void HighlightBarItem(pc::Machine& machine, const BarMenu& bar, int16_t i) {
  if (bar.menu == nullptr) return;
  const runfile::MenuTableView menu(bar.menu);
  const BarCells cells = BarCellsOf(bar.places, i, menu.menuLeft(), menu.menuRight(), bar.padded);
  if (!cells.placed) return;
  const uint8_t row = menu.menuTop();
  const uint8_t attr = menu.highlightAttr();
  PutAttrs(machine, static_cast<uint8_t>(cells.itemFirst), row,
           static_cast<int16_t>(cells.itemLast - cells.itemFirst + 1), attr);
  if (cells.firstCol < cells.itemFirst) PutAttrs(machine, static_cast<uint8_t>(cells.firstCol), row, 1, attr);
  if (cells.lastCol > cells.itemLast) PutAttrs(machine, static_cast<uint8_t>(cells.lastCol), row, 1, attr);
}

void UnhighlightBarItem(pc::Machine& machine, const BarMenu& bar, int16_t i) {
  if (bar.menu == nullptr) return;
  const runfile::MenuTableView menu(bar.menu);
  const BarCells cells = BarCellsOf(bar.places, i, menu.menuLeft(), menu.menuRight(), bar.padded);
  if (!cells.placed) return;
  for (int col = cells.firstCol; col <= cells.lastCol; ++col) RestoreAttr(machine, bar, col, menu.menuTop());
}

Outcome RunHorizontalMenuFrame(Context& cx) {
  RunState& s = cx.s;
  SectionRun* run = cx.run;
  FrameLoop* loop = cx.loop;
  if (run == nullptr || loop == nullptr || run->frameRecord == nullptr || run->menuRecord == nullptr)
    return Outcome::kGoOn;
  // What the menu plays goes back to it on Esc; its own Esc goes back to
  // the menu before it.
  Context inner = cx.BackTo(s.CurrentFramePos);
  // The copy lives in the handler's own frame (paid for in the choice's
  // stack budget), so no heap shortage can leave the frame without it.
  uint8_t header[runfile::kFrameRecordSize];
  std::memcpy(header, run->frameRecord, sizeof header);
  uint8_t menu[runfile::kMenuRecordSize];
  std::memcpy(menu, run->menuRecord, sizeof menu);
  const int16_t count = BarItemCount(menu);
  loop->itemCount = count;

  HeapBlock screenBlock(cx.machine.memory, pc::kScreenBytes);
  uint8_t* const screenCopy = screenBlock.Bytes();
  if (screenCopy == nullptr) {
    // The frame loop made sure of 4000 bytes; should they be gone, the
    // frame ends as the loop's own heap test would end it.
    ShowShortageBox(cx, 'H');
    return Outcome::kStopAll;
  }
  // The screen itself, with whatever the frame's text or signal put there.
  std::memcpy(screenCopy, VideoMem(cx.machine), pc::kScreenBytes);
  const int cursorCol = cx.machine.video.CursorCol();
  const int cursorRow = cx.machine.video.CursorRow();
  uint8_t cursorStart = 0;
  uint8_t cursorEnd = 0;
  GetCursorShape(cx.machine, cursorStart, cursorEnd);

  // The frame reader puts every 'H' frame's places and options in the run
  // state: the menu keeps its own, which a bar menu played by a choice or a
  // subprogram cannot overwrite.
  BarMenu bar;
  bar.menu = menu;
  bar.screenCopy = screenCopy;
  std::memcpy(bar.places, s.ItemPlaces, sizeof bar.places);
  bar.padded = s.BarPadded;
  const bool wraps = s.BarWraps;
  int16_t selected = 1;
  loop->selectedItem = selected;
  HighlightBarItem(cx.machine, bar, selected);
  const int16_t lastEntry = LastUsedEntry(menu);
  // A key the menu does not take goes to the key handler; the menu ends
  // with anything but kGoOn, Esc leaving included.
  auto offer = [&](uint8_t k, uint8_t sc) {
    const KeyOutcome handled = HandleFrameKey(inner, k, sc, 'H', cx.escBackTarget);
    return Stronger(handled.outcome, handled.escPressed ? Outcome::kStopSection : Outcome::kGoOn);
  };

  Outcome outcome = Outcome::kGoOn;
  while (outcome == Outcome::kGoOn) {
    cx.machine.video.SetCursorPos(cursorCol, cursorRow);
    SetCursorShape(cx.machine, cursorStart, cursorEnd);
    bool found = false;
    bool enter = false;
    while (!enter && !found && outcome == Outcome::kGoOn) {
      bool moved = false;
      const pc::KeyStroke pair = ReadFrameKey(cx);
      const uint8_t key = UpCase(pair.ch);
      const uint8_t scan = pair.scan;
      if (key == 0) {
        if (scan == kScanLeft || scan == kScanRight) {
          UnhighlightBarItem(cx.machine, bar, selected);
          selected = MoveBarItem(selected, count, wraps, scan);
          HighlightBarItem(cx.machine, bar, selected);
          moved = true;
        } else {
          outcome = offer(0, scan);
        }
      }
      if (!moved && outcome == Outcome::kGoOn) {
        const uint8_t code = key == 0 && scan < 128 ? static_cast<uint8_t>(scan + 128) : key;
        const int16_t entry = FindChoiceEntry(menu, lastEntry, code);
        if (entry != 0) {
          UnhighlightBarItem(cx.machine, bar, selected);
          selected = entry;
          HighlightBarItem(cx.machine, bar, selected);
          found = true;
        } else if (key != 0) {
          outcome = offer(key, 0);
        }
        // An extended key that took no entry was offered to the key handler
        // once already; a second offer would run a subprogram twice.
      }
      enter = key == kEnter;
    }
    if (outcome != Outcome::kGoOn || (!enter && !found)) continue;

    loop->selectedItem = selected;
    std::memcpy(run->menuRecord, menu, sizeof menu);
    outcome = TakeChoice(inner);
    std::memcpy(VideoMem(cx.machine), screenCopy, pc::kScreenBytes);
    HighlightBarItem(cx.machine, bar, selected);
  }

  std::memcpy(run->frameRecord, header, sizeof header);
  std::memcpy(run->menuRecord, menu, sizeof menu);
  screenBlock.GiveBack();
  return outcome;
}
