#include "runfile/records.h"

namespace runfile {

int16_t MenuItemCount(uint8_t menuTop, uint8_t menuBottom) {
  int n = menuBottom - menuTop - 1;
  // A box taller than the 23 entries, or reaching below the screen, keeps
  // the bar on rows that have an entry and are on the screen.
  if (n > kMenuChoices) n = kMenuChoices;
  if (n > pc::kScreenRows - menuTop) n = pc::kScreenRows - menuTop;
  // A box without item rows still has one bar row below its top border;
  // when even that is off the screen the bar is simply not seen.
  if (n < 1) n = 1;
  return static_cast<int16_t>(n);
}

int16_t BarItemCount(MenuTableView menu) {
  int16_t count = 0;
  for (int i = 1; i <= kItemPlaces; ++i) {
    const uint8_t key = menu.choiceKey(i);
    if (key != 0 && key != ' ') ++count;
  }
  return count;
}

}  // namespace runfile
