// 'H' frames: a highlight moves along one row of items.
#pragma once
#include <cstdint>

#include "runfile/format.h"
#include "runfile/records.h"
#include "state/outcome.h"

namespace pc {
class Machine;
}
struct Context;

// Items: the entries among 1..20 whose key is neither 0 nor a blank (the
// rule is the menu table's, shared with loomer's check).
inline int16_t BarItemCount(const uint8_t* menuRecord) {
  return runfile::BarItemCount(runfile::MenuTableView(menuRecord));
}
// Left (75) and Right (77) move the highlight one item, wrapping at the ends
// with wraps, stopping there without. The result stays within 1..20 even
// for a menu without items.
int16_t MoveBarItem(int16_t selected, int16_t count, bool wraps, uint8_t scan);
// The cells item i's highlight covers on its row: from firstCol to lastCol,
// the item's own cells (from itemPlaces, the frame's 20 pairs of start
// column and width) and with padded the side cells that lie within
// menuLeft..menuRight. An item without a place (21..23) is not placed.
struct BarCells {
  bool placed;
  int16_t firstCol;
  int16_t itemFirst;
  int16_t itemLast;
  int16_t lastCol;
};
BarCells BarCellsOf(const uint8_t* itemPlaces, int16_t i, uint8_t menuLeft, uint8_t menuRight, bool padded);

// The bar menu a highlight is painted in: its menu record, the screen as the
// frame began (what a highlight leaves behind), and its own item places and
// padding as its frame gave them.
struct BarMenu {
  const uint8_t* menu = nullptr;
  const uint8_t* screenCopy = nullptr;
  uint8_t places[runfile::kItemPlacesSize] = {};
  bool padded = false;
};

// Hands back how the menu ended (kStopSection or more: the frame loop it is
// in ends with it).
Outcome RunHorizontalMenuFrame(Context& cx);
void HighlightBarItem(pc::Machine& machine, const BarMenu& bar, int16_t i);
void UnhighlightBarItem(pc::Machine& machine, const BarMenu& bar, int16_t i);
