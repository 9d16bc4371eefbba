/*
 * Turns an 80 by 25 picture of character and attribute bytes into stored screen data. The cell
 * list and the changed rectangle rest on one cell-by-cell comparison with the earlier picture,
 * while block rows and run lengths copy a whole rectangle of the new one, unchanged cells
 * included. EncodeScreen weighs the three against each other; StoreScreenAs builds just the one
 * asked for.
 */
#include "loomer/runtime/screen_store.h"

#include "runfile/frame_decode.h"

namespace loomer {
namespace {

using runfile::CellOffset;

bool Differs(const ScreenImage* before, const ScreenImage& after, int col, int row) {
  if (before == nullptr) return true;
  const size_t o = static_cast<size_t>(CellOffset(col, row));
  return (*before)[o] != after[o] || (*before)[o + 1] != after[o + 1];
}

// Runs of equal bytes (every `step`th byte from `first`), as value and count.
void AppendRuns(const std::vector<uint8_t>& values, std::vector<uint8_t>& out, int& runs) {
  // The cap keeps a count within a signed 16-bit number; a longer run goes on as another. Values 5
  // 5 5 7 become 5,3,0 and 7,1,0. The caller's runs is added to, not reset.
  size_t i = 0;
  while (i < values.size()) {
    size_t j = i;
    while (j < values.size() && values[j] == values[i] && j - i < 32767) ++j;
    const int count = static_cast<int>(j - i);
    out.push_back(values[i]);
    out.push_back(static_cast<uint8_t>(count & 0xFF));
    out.push_back(static_cast<uint8_t>((count >> 8) & 0xFF));
    ++runs;
    i = j;
  }
}

}  // namespace

StoredScreen CellListOf(const ScreenImage* before, const ScreenImage& after) {
  StoredScreen s;
  s.form = 'C';
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (!Differs(before, after, col, row)) continue;
      const size_t o = static_cast<size_t>(CellOffset(col, row));
      s.bytes.insert(s.bytes.end(), {static_cast<uint8_t>(col), static_cast<uint8_t>(row), after[o], after[o + 1]});
      // Counts cells, not bytes: three changed cells give 3 here and 12 bytes.
      ++s.dataSize;
    }
  return s;
}

StoredScreen BlockRowsOf(const ScreenImage& after, int left, int top, int right, int bottom) {
  StoredScreen s;
  s.form = 'B';
  s.bytes = {static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
             static_cast<uint8_t>(bottom)};
  // Both ends are inclusive, and the + 2 takes in the right-hand cell's attribute: 3 columns by 2
  // rows make 4 + 12 bytes.
  for (int row = top; row <= bottom; ++row)
    s.bytes.insert(s.bytes.end(), after.begin() + CellOffset(left, row), after.begin() + CellOffset(right, row) + 2);
  return s;
}

StoredScreen RunLengthOf(const ScreenImage& after, int left, int top, int right, int bottom) {
  StoredScreen s;
  s.form = kRunLengthForm;
  // The fourth byte is not read by the player beyond its 1..80 check; the
  // bottom row keeps it meaningful to a reader of the file.
  s.bytes = {static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
             static_cast<uint8_t>(bottom)};
  std::vector<uint8_t> chars, attrs;
  for (int row = top; row <= bottom; ++row)
    for (int col = left; col <= right; ++col) {
      const size_t o = static_cast<size_t>(CellOffset(col, row));
      chars.push_back(after[o]);
      attrs.push_back(after[o + 1]);
    }
  int runs = 0;
  AppendRuns(chars, s.bytes, runs);
  // Taken between the two calls, so it holds the character runs alone; dataSize covers both kinds
  // but not the four leading bytes. A blank screen in one colour gives 1 and 6.
  s.charRunCount = runs;
  AppendRuns(attrs, s.bytes, runs);
  s.dataSize = runs * 3;
  return s;
}

bool ChangedRegion(const ScreenImage* before, const ScreenImage& after, ScreenRegion& region) {
  // Limits just off the screen let the first change set all four sides; right stays 0 only when
  // nothing differed, and region is then left untouched.
  int left = 81, right = 0, top = 26, bottom = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (Differs(before, after, col, row)) {
        if (col < left) left = col;
        if (col > right) right = col;
        if (row < top) top = row;
        if (row > bottom) bottom = row;
      }
  if (right == 0) return false;
  region = {left, top, right, bottom};
  return true;
}

StoredScreen EncodeScreen(const ScreenImage* before, const ScreenImage& after) {
  StoredScreen best = CellListOf(before, after);
  ScreenRegion r;
  if (!ChangedRegion(before, after, r)) return best;  // nothing changes: an empty cell list
  // Only strictly fewer bytes win, so a tie keeps the earlier form. One changed cell takes 4 bytes
  // as a list, 6 as rows and 10 as runs.
  for (StoredScreen other :
       {BlockRowsOf(after, r.left, r.top, r.right, r.bottom), RunLengthOf(after, r.left, r.top, r.right, r.bottom)})
    if (other.bytes.size() < best.bytes.size()) best = std::move(other);
  return best;
}

StoredScreen StoreScreenAs(uint8_t form, const ScreenImage* before, const ScreenImage& after,
                           const ScreenRegion* region) {
  if (form == 'C') return CellListOf(before, after);
  ScreenRegion r{1, 1, 1, 1};  // nothing changes: one cell stands for the rectangle
  if (region != nullptr)
    r = *region;
  else
    ChangedRegion(before, after, r);
  return form == 'B' ? BlockRowsOf(after, r.left, r.top, r.right, r.bottom)
                     : RunLengthOf(after, r.left, r.top, r.right, r.bottom);
}

}  // namespace loomer
