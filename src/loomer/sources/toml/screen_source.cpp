// Reading a frame's screen: the text grid, the default attribute, filled
// rectangles, the colour grid with its legend, pieces of text and raw cells.
#include <map>

#include "loomer/art/art_files.h"
#include "loomer/model/names.h"
#include "loomer/sources/toml/source_reading.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"
#include "runfile/frame_decode.h"

namespace loomer {
namespace {

// DrawBox needs ReadRect before its definition. Reopening the unnamed namespace further down
// continues the same one, so both declarations name one function.
void ReadRect(const toml::node& node, int& left, int& top, int& right, int& bottom);

using runfile::CellOffset;
constexpr uint8_t kDefaultAttr = 0x07;  // light grey on black

// Line and column of the character at index (0-based) of a string node.
std::pair<int, int> PlaceOfIndex(const toml::node& node, const SourceText& text, const std::string& s, int index) {
  auto [line, col] = text.ContentStart(node);
  const std::u32string cps = Utf8ToCodePoints(s);
  for (int i = 0; i < index && static_cast<size_t>(i) < cps.size(); ++i) {
    if (cps[i] == U'\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return {line, col};
}

// The string of a node, with a layer's placeholders filled in.
std::string Filled(const toml::node& node, const ScreenContext& context, const char* what, bool forText) {
  const std::string& s = StringOf(node, what);
  // Outside a layer there are no placeholders and the string passes unchanged, so "{{" in a
  // frame's grid is two characters, while in a layer's grid it is one.
  if (context.placeholders == nullptr) return s;
  std::string out, error;
  int index = 0;
  if (!FillPlaceholders(s, *context.placeholders, forText, out, error, index)) {
    auto [l, c] = PlaceOfIndex(node, context.text, s, index);
    FailAt(l, c, error);
  }
  return out;
}

// The lines of a grid string as code points; faults carry their place.
std::vector<std::u32string> GridLines(const toml::node& node, const SourceText& text, const char* what,
                                      const std::string& s) {
  // Carriage returns are dropped, and text after the last newline counts as a line only if there
  // is some. Both size limits are checked before the lines are returned, so a caller can use their
  // indexes as places inside 80 x 25.
  std::vector<std::u32string> lines;
  std::u32string cur;
  for (char32_t cp : Utf8ToCodePoints(s)) {
    if (cp == U'\n') {
      lines.push_back(cur);
      cur.clear();
    } else if (cp != U'\r') {
      cur += cp;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  auto [line0, col0] = text.ContentStart(node);
  if (lines.size() > 25)
    FailAt(line0 + 25, 1, std::string(what) + " has " + std::to_string(lines.size()) + " lines; a screen has 25");
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() > 80)
      FailAt(line0 + static_cast<int>(i), (i == 0 ? col0 : 1) + 80,
             std::string(what) + " line " + std::to_string(i + 1) + " is longer than 80 columns (" +
                 std::to_string(lines[i].size()) + ")");
  return lines;
}

// Takes the string as written, without filling placeholders. The colour grid comes this way, so a
// brace there is an ordinary legend letter, in a layer too.
std::vector<std::u32string> GridLines(const toml::node& node, const SourceText& text, const char* what) {
  return GridLines(node, text, what, StringOf(node, what));
}

// Text with {Step} escapes into code page 437; faults at their place.
std::string TextBytes(const toml::node& node, const ScreenContext& context, const std::string& filled) {
  // The result has one byte for each screen cell, so callers use its size as a width in columns. A
  // character of two UTF-8 bytes, such as "é", counts once here.
  std::string bytes, error;
  int index = 0;
  if (!ParseText(filled, bytes, error, index)) {
    auto [l, c] = context.text.ContentStart(node);
    FailAt(l, c + index, error);
  }
  return bytes;
}

// Box lines by name: corners top left, top right, bottom left, bottom
// right, then the horizontal and the vertical line, as code page 437.
struct BoxLines {
  const char* name;
  uint8_t tl, tr, bl, br, h, v;
};
// The first entry is the one DrawBox uses when "line" is absent, so moving it changes the default.
// The names are also spelled out in BoxLinesOf's message, which has to follow a change here.
constexpr BoxLines kBoxLines[] = {
    {"single", 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},        {"double", 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {"double across", 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // double horizontal lines, single vertical
    {"double down", 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},    // single horizontal lines, double vertical
    {"block", 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
};

const BoxLines& BoxLinesOf(const toml::node& node) {
  const std::string& name = StringOf(node, "\"line\"");
  std::vector<std::string> names;
  for (const BoxLines& b : kBoxLines) {
    if (name == b.name) return b;
    names.push_back(b.name);
  }
  Fail(node, "unknown box line \"" + name + "\"" + DidYouMean(name, names) +
                 ": write \"single\", \"double\", \"double across\", \"double down\" or \"block\"");
}

// One cell: character, and attribute when one is given.
void PutCell(ScreenImage& s, int col, int row, uint8_t ch, std::optional<uint8_t> attr) {
  // Without an attribute the cell keeps the colour it had, which lets text take on the background
  // drawn before it. Nothing is checked here: col and row count from 1 and must lie on the screen.
  const int o = CellOffset(col, row);
  s[o] = ch;
  if (attr) s[o + 1] = *attr;
}

void DrawBox(const toml::table& bt, const ScreenContext& context, ScreenImage& s) {
  CheckKeys(bt, {"rect", "line", "attr", "title", "inside"}, "a box");
  const toml::node* rect = Find(bt, "rect");
  if (rect == nullptr) Fail(bt, "a box needs rect = [left, top, right, bottom]");
  int left, top, right, bottom;
  ReadRect(*rect, left, top, right, bottom);
  // ReadRect accepts a single cell, but the four corners need cells of their own. At 2 x 2 both
  // edge loops below are empty and just the corners are drawn.
  if (right < left + 1 || bottom < top + 1) Fail(*rect, "a box is at least 2 columns wide and 2 rows tall");
  const BoxLines& lines = Find(bt, "line") ? BoxLinesOf(*Find(bt, "line")) : kBoxLines[0];
  std::optional<uint8_t> attr, inside;
  if (const toml::node* a = Find(bt, "attr")) attr = ColourOf(*a);
  if (const toml::node* a = Find(bt, "inside")) inside = ColourOf(*a);
  for (int col = left + 1; col < right; ++col) {
    PutCell(s, col, top, lines.h, attr);
    PutCell(s, col, bottom, lines.h, attr);
  }
  for (int row = top + 1; row < bottom; ++row) {
    PutCell(s, left, row, lines.v, attr);
    PutCell(s, right, row, lines.v, attr);
    // Without "inside" the cells between the lines are left as they are, so a box can be set
    // around text from the grid; with it they become blanks in that colour.
    if (inside)
      for (int col = left + 1; col < right; ++col) PutCell(s, col, row, ' ', inside);
  }
  PutCell(s, left, top, lines.tl, attr);
  PutCell(s, right, top, lines.tr, attr);
  PutCell(s, left, bottom, lines.bl, attr);
  PutCell(s, right, bottom, lines.br, attr);
  if (const toml::node* tn = Find(bt, "title")) {
    const std::string title = " " + TextBytes(*tn, context, Filled(*tn, context, "a box's \"title\"", true)) + " ";
    const int room = right - left - 1;
    if (static_cast<int>(title.size()) > room)
      Fail(*tn, "the title takes " + std::to_string(title.size()) + " columns with its blanks; the box's top holds " +
                    std::to_string(room));
    // The title replaces part of the top line, so it is written after it. An odd cell is left on
    // the right: with left 10 and right 20 the room is 9; "Menu" takes 6 with its blanks and
    // starts at 11 + 3 / 2 = 12, leaving one line cell before it and two after.
    const int at = left + 1 + (room - static_cast<int>(title.size())) / 2;
    for (size_t i = 0; i < title.size(); ++i)
      PutCell(s, at + static_cast<int>(i), top, static_cast<uint8_t>(title[i]), attr);
  }
}

enum class Align { kLeft, kCentre, kRight };

Align AlignOf(const toml::table& pt, Align fallback) {
  const toml::node* a = Find(pt, "align");
  if (a == nullptr) return fallback;
  const std::string& name = StringOf(*a, "\"align\"");
  if (name == "left") return Align::kLeft;
  if (name == "centre" || name == "center") return Align::kCentre;
  if (name == "right") return Align::kRight;
  Fail(*a, "unknown alignment \"" + name + "\"" + DidYouMean(name, {"left", "centre", "right"}) +
               ": write \"left\", \"centre\" or \"right\"");
}

// Where a line of width cells starts in columns left..right.
int AlignedStart(Align align, int left, int right, int width) {
  // Callers make sure that width fits, so the start does not fall before left. Centring 5 cells in
  // columns 1 to 80 gives 1 + 75 / 2 = 38, with 37 columns free before and 38 after.
  const int room = right - left + 1;
  if (align == Align::kRight) return right - width + 1;
  if (align == Align::kCentre) return left + (room - width) / 2;
  return left;
}

}  // namespace

// Words of a paragraph set into lines of at most width characters; a word
// longer than the width gives nothing (the caller says so).
std::optional<std::vector<std::string>> WrapWords(const std::string& paragraph, int width) {
  // Runs of blanks count as one break, and blanks at either end vanish. At width 7, "one two
  // three" gives "one two" (3 + 1 + 3 = 7) and "three". Sizes are bytes, so the paragraph must
  // already be in code page 437 for them to be columns.
  std::vector<std::string> lines;
  std::string line, word;
  auto endWord = [&]() -> bool {
    if (word.empty()) return true;
    if (static_cast<int>(word.size()) > width) return false;
    if (line.empty())
      line = word;
    else if (static_cast<int>(line.size() + 1 + word.size()) <= width)
      line += " " + word;
    else {
      lines.push_back(line);
      line = word;
    }
    word.clear();
    return true;
  };
  for (char c : paragraph) {
    if (c == ' ') {
      if (!endWord()) return std::nullopt;
    } else {
      word += c;
    }
  }
  if (!endWord()) return std::nullopt;
  // An empty paragraph still gives one empty line; ReadPut relies on this to keep the blank lines
  // of its text.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

namespace {

void ReadPut(const toml::table& pt, const ScreenContext& context, ScreenImage& s) {
  CheckKeys(pt, {"at", "row", "box", "span", "align", "text", "attr"}, "a put");
  const toml::node* tx = Find(pt, "text");
  const toml::node* at = Find(pt, "at");
  const toml::node* rowNode = Find(pt, "row");
  const toml::node* boxNode = Find(pt, "box");
  if (tx == nullptr || (at == nullptr && rowNode == nullptr && boxNode == nullptr))
    Fail(pt, "a put needs text = \"...\" and one of at = [column, row], row = N or box = [left, top, right, bottom]");
  if ((at != nullptr) + (rowNode != nullptr) + (boxNode != nullptr) > 1)
    Fail(pt, "a put is placed by one of \"at\", \"row\" or \"box\"");
  std::optional<uint8_t> attr;
  if (const toml::node* an = Find(pt, "attr")) attr = ColourOf(*an);
  const std::string filled = Filled(*tx, context, "\"text\"", true);
  // Does not check the screen's edges; each of the three placements below measures its text before
  // calling it.
  auto write = [&](int col, int row, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      PutCell(s, col + static_cast<int>(i), row, static_cast<uint8_t>(bytes[i]), attr);
  };
  if (at != nullptr) {
    if (Find(pt, "align") || Find(pt, "span"))
      Fail(pt, "\"align\" and \"span\" go with row = N or box = [...], not with \"at\"");
    const toml::array& a = ArrayOf(*at, "\"at\"");
    if (a.size() != 2) Fail(*at, "\"at\" is [column, row]");
    const int col = static_cast<int>(IntOf(*a.get(0), 1, 80, "a column"));
    const int row = static_cast<int>(IntOf(*a.get(1), 1, 25, "a row"));
    const std::string bytes = TextBytes(*tx, context, filled);
    // The first character takes column col itself, hence the - 1: five characters from column 76
    // end at 80 and fit, six do not.
    if (col + static_cast<int>(bytes.size()) - 1 > 80) Fail(*tx, "the text runs past column 80");
    write(col, row, bytes);
    return;
  }
  if (rowNode != nullptr) {
    // One line, centred (or aligned) between the span's columns.
    const int row = static_cast<int>(IntOf(*rowNode, 1, 25, "a row"));
    int left = 1, right = 80;
    if (const toml::node* sp = Find(pt, "span")) {
      const toml::array& a = ArrayOf(*sp, "\"span\"");
      if (a.size() != 2) Fail(*sp, "\"span\" is [leftmost, rightmost]");
      left = static_cast<int>(IntOf(*a.get(0), 1, 80, "a column"));
      right = static_cast<int>(IntOf(*a.get(1), 1, 80, "a column"));
      if (right < left) Fail(*sp, "the span's rightmost column lies before its leftmost");
    }
    const std::string bytes = TextBytes(*tx, context, filled);
    if (static_cast<int>(bytes.size()) > right - left + 1)
      Fail(*tx, "the text has " + std::to_string(bytes.size()) + " characters; columns " + std::to_string(left) +
                    " to " + std::to_string(right) + " hold " + std::to_string(right - left + 1));
    write(AlignedStart(AlignOf(pt, Align::kCentre), left, right, static_cast<int>(bytes.size())), row, bytes);
    return;
  }
  // A paragraph wrapped into the box at word breaks; a new line in the text
  // starts a new line.
  if (Find(pt, "span")) Fail(*Find(pt, "span"), "\"span\" goes with row = N; a box has its own columns");
  int left, top, right, bottom;
  ReadRect(*boxNode, left, top, right, bottom);
  const Align align = AlignOf(pt, Align::kLeft);
  std::vector<std::string> lines;
  size_t from = 0;
  // The text is cut at newlines before it goes through TextBytes and is then wrapped as cells, so
  // widths are true columns. A newline at the very end opens one more empty paragraph: "a\n" takes
  // two lines of the box.
  for (;;) {
    const size_t nl = filled.find('\n', from);
    const std::string paragraph = filled.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    const auto wrapped = WrapWords(TextBytes(*tx, context, paragraph), right - left + 1);
    if (!wrapped) Fail(*tx, "a word is longer than the box is wide (" + std::to_string(right - left + 1) + " columns)");
    lines.insert(lines.end(), wrapped->begin(), wrapped->end());
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  if (static_cast<int>(lines.size()) > bottom - top + 1)
    Fail(*tx, "the text takes " + std::to_string(lines.size()) + " lines in a box " + std::to_string(right - left + 1) +
                  " columns wide; the box holds " + std::to_string(bottom - top + 1));
  for (size_t i = 0; i < lines.size(); ++i)
    write(AlignedStart(align, left, right, static_cast<int>(lines[i].size())), top + static_cast<int>(i), lines[i]);
}

std::pair<int, int> GridPlace(const toml::node& node, const SourceText& text, size_t line, size_t col) {
  auto [line0, col0] = text.ContentStart(node);
  return {line0 + static_cast<int>(line), (line == 0 ? col0 : 1) + static_cast<int>(col)};
}

void ReadRect(const toml::node& node, int& left, int& top, int& right, int& bottom) {
  // Corners count from 1 and are both included, so equal left and right is one column wide. Once
  // the checks pass, the whole rectangle is on the screen, and callers loop over it without
  // testing again.
  const toml::array& a = ArrayOf(node, "a rectangle");
  if (a.size() != 4) Fail(node, "a rectangle is [left, top, right, bottom]");
  left = static_cast<int>(IntOf(*a.get(0), 1, 80, "a column"));
  top = static_cast<int>(IntOf(*a.get(1), 1, 25, "a row"));
  right = static_cast<int>(IntOf(*a.get(2), 1, 80, "a column"));
  bottom = static_cast<int>(IntOf(*a.get(3), 1, 25, "a row"));
  if (right < left || bottom < top) Fail(node, "the rectangle's right and bottom must not lie before its left and top");
}

uint8_t OneGlyph(const toml::node& node, const char* what) {
  const std::string& s = StringOf(node, what);
  const std::u32string cps = Utf8ToCodePoints(s);
  if (cps.size() != 1) Fail(node, std::string(what) + " must be one character");
  const int code = pc::UnicodeToCp437(cps[0]);
  if (code < 0) Fail(node, "the character \"" + s + "\" has no place in code page 437");
  return static_cast<uint8_t>(code);
}

}  // namespace

// The steps run in a fixed order and later ones write over earlier ones: start screen or blanks,
// attr, art file, text grid, fills, boxes, colour grid, puts, cells, stored data. Changing the
// order changes the picture. DrawLayer calls this too, with a table whose keys ReadLayer has
// limited, so cells, form, region and screen_data do not occur there.
void ReadFrameScreen(const toml::table& t, const ScreenContext& context, const ScreenImage* start, FrameDraft& d) {
  const SourceText& text = context.text;
  ScreenImage& s = d.screen;
  if (start != nullptr) {
    s = *start;
  } else {
    for (int i = 0; i < pc::kScreenCells; ++i) {
      s[i * 2] = ' ';
      s[i * 2 + 1] = kDefaultAttr;
    }
  }
  // Repaints the whole screen, also when it came from a start screen, whose characters stay.
  if (const toml::node* a = Find(t, "attr")) {
    const uint8_t attr = ColourOf(*a);
    for (int i = 0; i < pc::kScreenCells; ++i) s[i * 2 + 1] = attr;
  }
  if (const toml::node* f = Find(t, "screen_file")) {
    if (t.get("screen") != nullptr && t.get("screen_file") != nullptr)
      Fail(*f, "give \"screen\" or \"screen_file\", not both");
    const ArtImage& art = context.art.Get(*f, StringOf(*f, "\"screen_file\""));
    for (int row = 0; row < art.height; ++row)
      for (int col = 0; col < art.width; ++col) {
        // Art is laid out row by row at its own width. In art 40 wide, row 2 and col 5, counted
        // from 0, lie at (2 * 40 + 5) * 2 = 170 and land in column 6, row 3. Cells outside the art
        // keep what they had.
        const size_t from = (static_cast<size_t>(row) * art.width + col) * 2;
        s[CellOffset(col + 1, row + 1)] = art.cells[from];
        s[CellOffset(col + 1, row + 1) + 1] = art.cells[from + 1];
      }
  }
  if (const toml::node* g = Find(t, "screen")) {
    const auto lines = GridLines(*g, text, "\"screen\"", Filled(*g, context, "\"screen\"", false));
    // The loops cover the whole screen and not just the lines given, so a short grid blanks the
    // rest, also over a start screen. Only characters change; the colours set before stay.
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        uint8_t ch = ' ';
        if (static_cast<size_t>(row) <= lines.size() && static_cast<size_t>(col) <= lines[row - 1].size()) {
          const char32_t cp = lines[row - 1][col - 1];
          const int code = pc::UnicodeToCp437(cp);
          if (code < 0) {
            auto [l, c] = GridPlace(*g, text, row - 1, col - 1);
            FailAt(l, c,
                   NoGlyphMessage(cp, " (screen row " + std::to_string(row) + ", column " + std::to_string(col) + ")"));
          }
          ch = static_cast<uint8_t>(code);
        }
        s[CellOffset(col, row)] = ch;
      }
  }
  if (const toml::node* f = Find(t, "fill")) {
    for (const toml::node& item : ArrayOf(*f, "\"fill\"")) {
      const toml::table& ft = TableOf(item, "a fill");
      CheckKeys(ft, {"rect", "attr", "char"}, "a fill");
      const toml::node* rect = Find(ft, "rect");
      if (rect == nullptr) Fail(item, "a fill needs rect = [left, top, right, bottom]");
      int left, top, right, bottom;
      ReadRect(*rect, left, top, right, bottom);
      // Either may be left out: without "char" a fill recolours the text already there, without
      // "attr" it changes characters and keeps their colours.
      std::optional<uint8_t> attr, ch;
      if (const toml::node* a = Find(ft, "attr")) attr = ColourOf(*a);
      if (const toml::node* c = Find(ft, "char")) ch = OneGlyph(*c, "\"char\"");
      for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
          if (ch) s[CellOffset(col, row)] = *ch;
          if (attr) s[CellOffset(col, row) + 1] = *attr;
        }
    }
  }
  if (const toml::node* b = Find(t, "boxes"))
    for (const toml::node& item : ArrayOf(*b, "\"boxes\"")) DrawBox(TableOf(item, "a box"), context, s);
  std::map<char32_t, uint8_t> legend;
  if (const toml::node* l = Find(t, "legend")) {
    for (const auto& [key, value] : TableOf(*l, "\"legend\"")) {
      const std::u32string k = Utf8ToCodePoints(std::string(key.str()));
      // A blank and "." mean "leave this cell's colour" in the grid below, so neither can stand
      // for a colour.
      if (k.size() != 1 || k[0] == U' ' || k[0] == U'.')
        Fail(value, "a legend key is one character other than a blank or \".\"");
      legend[k[0]] = ColourOf(value);
    }
  }
  if (const toml::node* g = Find(t, "colours")) {
    // Only attribute bytes change. Unlike in "screen", cells past the end of a short line or grid
    // are left alone.
    const auto lines = GridLines(*g, text, "\"colours\"");
    for (size_t row = 0; row < lines.size(); ++row)
      for (size_t col = 0; col < lines[row].size(); ++col) {
        const char32_t cp = lines[row][col];
        if (cp == U' ' || cp == U'.') continue;
        // Looked up with find because operator[] would add an unknown letter with attribute 0 and
        // hide the mistake.
        auto it = legend.find(cp);
        if (it == legend.end()) {
          std::string glyph;
          pc::AppendUtf8(glyph, cp);
          auto [l, c] = GridPlace(*g, text, row, col);
          FailAt(l, c, "the colour letter \"" + glyph + "\" is not in the legend");
        }
        s[CellOffset(static_cast<int>(col) + 1, static_cast<int>(row) + 1) + 1] = it->second;
      }
  }
  if (const toml::node* p = Find(t, "put"))
    for (const toml::node& item : ArrayOf(*p, "\"put\"")) ReadPut(TableOf(item, "a put"), context, s);
  if (const toml::node* c = Find(t, "cells")) {
    for (const toml::node& item : ArrayOf(*c, "\"cells\"")) {
      std::vector<uint8_t> cell = BytesOf(item, 4, "a cell [column, row, character, attribute]");
      // A byte can hold 0 or 200, which is no column, so the place is tested before CellOffset
      // turns it into an index. The character byte then goes in as given, without a Unicode
      // lookup.
      if (!runfile::OnScreen(cell[0], cell[1])) Fail(item, "the cell lies outside the 80 x 25 screen");
      const int o = CellOffset(cell[0], cell[1]);
      s[o] = cell[2];
      s[o + 1] = cell[3];
    }
  }
  // The form notes how the screen is to be stored; the cells drawn so far do not change. Without
  // the key, d.storeForm stays as the caller gave it.
  if (const toml::node* f = Find(t, "form")) {
    const std::string& name = StringOf(*f, "\"form\"");
    if (name == "cells")
      d.storeForm = 'C';
    else if (name == "rows")
      d.storeForm = 'B';
    else if (name == "runs")
      d.storeForm = kRunLengthForm;
    else
      Fail(*f, "unknown screen form \"" + name + "\": write \"cells\", \"rows\" or \"runs\"" +
                   DidYouMean(name, {"cells", "rows", "runs"}));
    if (Find(t, "screen_data") != nullptr)
      Fail(*f, "\"screen_data\" gives the stored bytes themselves: leave out \"form\"");
  }
  if (const toml::node* r = Find(t, "region")) {
    // This test reads d.storeForm, so "form" has to be handled first. The region keeps ReadRect's
    // columns and rows, counted from 1 with both ends included.
    if (!d.storeForm || *d.storeForm == 'C')
      Fail(*r, "\"region\" is the rectangle of form = \"rows\" or \"runs\"; a cell list stores the cells that change");
    ScreenRegion region;
    ReadRect(*r, region.left, region.top, region.right, region.bottom);
    d.storeRegion = region;
  }
  if (const toml::node* raw = Find(t, "screen_data")) {
    const toml::table& rt = TableOf(*raw, "\"screen_data\"");
    CheckKeys(rt, {"form", "size", "char_runs", "bytes"}, "\"screen_data\"");
    d.rawScreen = true;
    // Starting afresh means that keys left out take StoredScreen's own defaults and not values
    // already in the draft; the form is then 'C' unless one is given.
    d.stored = StoredScreen{};
    d.stored.form = 'C';
    if (const toml::node* f = Find(rt, "form")) d.stored.form = ByteOf(*f, "\"form\"");
    if (auto v = GetInt(rt, "size", -32768, 32767)) d.stored.dataSize = static_cast<int32_t>(*v);
    if (auto v = GetInt(rt, "char_runs", -32768, 32767)) d.stored.charRunCount = static_cast<int32_t>(*v);
    if (const toml::node* b = Find(rt, "bytes")) d.stored.bytes = BytesOf(*b, -1, "\"bytes\"");
    // What the frame shows is what the player decodes from these bytes.
    uint8_t record[runfile::kFrameRecordSize] = {};
    // The decoder takes the form and the sizes from a frame record, so a zeroed one is filled in
    // for this call. The setters write through the span into record itself and must run before
    // DecodeScreen reads it.
    const runfile::FrameRecordEdit r{std::span(record)};
    r.SetScreenForm(d.stored.form);
    r.SetScreenDataSize(d.stored.dataSize);
    r.SetCharRunCount(d.stored.charRunCount);
    int32_t pos = 0;
    // Decoding comes last and writes into the same screen, over what the steps above have drawn.
    runfile::DecodeScreen(runfile::MemorySource(d.stored.bytes.data(), d.stored.bytes.size(), pos), record, s.data());
  }
}

}  // namespace loomer
