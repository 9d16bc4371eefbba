// Reading a frame's screen: the text grid, the default attribute, filled
// rectangles, the colour grid with its legend, pieces of text and raw cells.
#include <map>

#include "loomer/names.h"
#include "loomer/source_reading.h"
#include "pc/cp437.h"
#include "runfile/frame_decode.h"

namespace loomer {
namespace {

using runfile::CellOffset;
constexpr uint8_t kDefaultAttr = 0x07;  // light grey on black

// The lines of a grid string as code points; faults carry their place.
std::vector<std::u32string> GridLines(const toml::node& node, const SourceText& text, const char* what) {
  const std::string& s = StringOf(node, what);
  std::vector<std::u32string> lines;
  std::u32string cur;
  for (char32_t cp : Utf8ToCodePoints(s)) {
    // Carriage returns are dropped, so both kinds of line end read alike. An inner blank line is
    // kept as an empty one, but a closing newline adds none: "ab\n\ncd\n" is three lines.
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

std::pair<int, int> GridPlace(const toml::node& node, const SourceText& text, size_t line, size_t col) {
  auto [line0, col0] = text.ContentStart(node);
  return {line0 + static_cast<int>(line), (line == 0 ? col0 : 1) + static_cast<int>(col)};
}

// Columns and rows count from 1 and both ends are inside, so equal sides make a rectangle one cell
// wide or high.
void ReadRect(const toml::node& node, int& left, int& top, int& right, int& bottom) {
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
  // Counts code points, so a letter followed by a combining mark is refused as two. The code after
  // this reads cps[0] and relies on Fail not returning.
  if (cps.size() != 1) Fail(node, std::string(what) + " must be one character");
  const int code = pc::UnicodeToCp437(cps[0]);
  if (code < 0) Fail(node, "the character \"" + s + "\" has no place in code page 437");
  return static_cast<uint8_t>(code);
}

}  // namespace

// Builds the picture in layers, in the order of the code and not of the keys in the source: start
// or blank, attr, screen, fill, colours, put, cells, then screen_data. Each layer writes over the
// ones before it, so moving a block changes what frames show. The form and region keys only record
// how the screen is to be stored.
void ReadFrameScreen(const toml::table& t, const SourceText& text, const ScreenImage* start, FrameDraft& d) {
  ScreenImage& s = d.screen;
  if (start != nullptr) {
    s = *start;
  } else {
    for (int i = 0; i < 2000; ++i) {
      s[i * 2] = ' ';
      s[i * 2 + 1] = kDefaultAttr;
    }
  }
  if (const toml::node* a = Find(t, "attr")) {
    const uint8_t attr = ColourOf(*a);
    // Recolours every cell, those taken over from start included; without the key their colours
    // stay.
    for (int i = 0; i < 2000; ++i) s[i * 2 + 1] = attr;
  }
  if (const toml::node* g = Find(t, "screen")) {
    const auto lines = GridLines(*g, text, "\"screen\"");
    // Goes over the whole screen, not just the lines given: short lines and missing rows become
    // blanks even where start had text. Attributes are left alone.
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        uint8_t ch = ' ';
        if (static_cast<size_t>(row) <= lines.size() && static_cast<size_t>(col) <= lines[row - 1].size()) {
          const char32_t cp = lines[row - 1][col - 1];
          const int code = pc::UnicodeToCp437(cp);
          if (code < 0) {
            auto [l, c] = GridPlace(*g, text, row - 1, col - 1);
            FailAt(l, c, NoGlyphMessage(cp, " (screen row " + std::to_string(row) + ", column " + std::to_string(col) + ")"));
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
      // Whichever of the two is not given stays empty and that half of the cell is kept, so a fill
      // with attr alone recolours text without erasing it. Later fills cover earlier ones.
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
  std::map<char32_t, uint8_t> legend;
  if (const toml::node* l = Find(t, "legend")) {
    for (const auto& [key, value] : TableOf(*l, "\"legend\"")) {
      const std::u32string k = Utf8ToCodePoints(std::string(key.str()));
      // A blank and "." are barred as keys because the colour grid skips them as cells to leave as
      // they are.
      if (k.size() != 1 || k[0] == U' ' || k[0] == U'.') Fail(value, "a legend key is one character other than a blank or \".\"");
      legend[k[0]] = ColourOf(value);
    }
  }
  if (const toml::node* g = Find(t, "colours")) {
    const auto lines = GridLines(*g, text, "\"colours\"");
    // Walks only the characters given, unlike the text grid, so cells beyond a short line keep
    // their attribute.
    for (size_t row = 0; row < lines.size(); ++row)
      for (size_t col = 0; col < lines[row].size(); ++col) {
        const char32_t cp = lines[row][col];
        if (cp == U' ' || cp == U'.') continue;
        auto it = legend.find(cp);
        if (it == legend.end()) {
          std::string glyph;
          pc::AppendUtf8(glyph, cp);
          auto [l, c] = GridPlace(*g, text, row, col);
          FailAt(l, c, "the colour letter \"" + glyph + "\" is not in the legend");
        }
        // The grid counts from 0 and the screen from 1, and the last + 1 steps from the character
        // to the attribute: row 0, col 2 colours the cell in column 3, row 1.
        s[CellOffset(static_cast<int>(col) + 1, static_cast<int>(row) + 1) + 1] = it->second;
      }
  }
  if (const toml::node* p = Find(t, "put")) {
    for (const toml::node& item : ArrayOf(*p, "\"put\"")) {
      const toml::table& pt = TableOf(item, "a put");
      CheckKeys(pt, {"at", "text", "attr"}, "a put");
      const toml::node* at = Find(pt, "at");
      const toml::node* tx = Find(pt, "text");
      if (at == nullptr || tx == nullptr) Fail(item, "a put needs at = [column, row] and text = \"...\"");
      const toml::array& a = ArrayOf(*at, "\"at\"");
      if (a.size() != 2) Fail(*at, "\"at\" is [column, row]");
      const int col = static_cast<int>(IntOf(*a.get(0), 1, 80, "a column"));
      const int row = static_cast<int>(IntOf(*a.get(1), 1, 25, "a row"));
      std::string bytes, error;
      int index = 0;
      if (!ParseText(StringOf(*tx, "\"text\""), bytes, error, index)) {
        auto [l, c] = text.ContentStart(*tx);
        FailAt(l, c + index, error);
      }
      // Measured on the converted bytes, one to a cell, not on the source text. Three bytes at
      // column 78 end at 80 and fit; a fourth would need column 81, and text never wraps to the
      // next row.
      if (col + static_cast<int>(bytes.size()) - 1 > 80) Fail(*tx, "the text runs past column 80");
      std::optional<uint8_t> attr;
      if (const toml::node* an = Find(pt, "attr")) attr = ColourOf(*an);
      for (size_t i = 0; i < bytes.size(); ++i) {
        const int o = CellOffset(col + static_cast<int>(i), row);
        s[o] = static_cast<uint8_t>(bytes[i]);
        if (attr) s[o + 1] = *attr;
      }
    }
  }
  if (const toml::node* c = Find(t, "cells")) {
    for (const toml::node& item : ArrayOf(*c, "\"cells\"")) {
      std::vector<uint8_t> cell = BytesOf(item, 4, "a cell [column, row, character, attribute]");
      // The four values are plain bytes, so column and row may be anything up to 255; this check
      // has to come before the offset is used to write. The character goes in as its raw code,
      // with no conversion.
      if (!runfile::OnScreen(cell[0], cell[1])) Fail(item, "the cell lies outside the 80 x 25 screen");
      const int o = CellOffset(cell[0], cell[1]);
      s[o] = cell[2];
      s[o + 1] = cell[3];
    }
  }
  if (const toml::node* f = Find(t, "form")) {
    const std::string& name = StringOf(*f, "\"form\"");
    if (name == "cells") d.storeForm = 'C';
    else if (name == "rows") d.storeForm = 'B';
    else if (name == "runs") d.storeForm = kRunLengthForm;
    else Fail(*f, "unknown screen form \"" + name + "\": write \"cells\", \"rows\" or \"runs\"" + DidYouMean(name, {"cells", "rows", "runs"}));
    if (Find(t, "screen_data") != nullptr) Fail(*f, "\"screen_data\" gives the stored bytes themselves: leave out \"form\"");
    d.formWhere = f;
  }
  if (const toml::node* r = Find(t, "region")) {
    // Reads storeForm, so the form key must have been dealt with before this point.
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
    d.stored = StoredScreen{};
    d.stored.form = 'C';
    if (const toml::node* f = Find(rt, "form")) d.stored.form = ByteOf(*f, "\"form\"");
    // The size and run count are taken as written and not compared with the number of bytes given;
    // negative ones pass too.
    if (auto v = GetInt(rt, "size", -32768, 32767)) d.stored.dataSize = static_cast<int32_t>(*v);
    if (auto v = GetInt(rt, "char_runs", -32768, 32767)) d.stored.charRunCount = static_cast<int32_t>(*v);
    if (const toml::node* b = Find(rt, "bytes")) d.stored.bytes = BytesOf(*b, -1, "\"bytes\"");
    // What the frame shows is what the player decodes from these bytes.
    uint8_t record[runfile::kFrameRecordSize] = {};
    record[runfile::fr::screenForm] = d.stored.form;
    runfile::Put16(record, runfile::fr::screenDataSize, d.stored.dataSize);
    runfile::Put16(record, runfile::fr::charRunCount, d.stored.charRunCount);
    int32_t pos = 0;
    // Decodes into the picture as built so far, not a blank one, so the layers above are what
    // these bytes are applied to. The record is zero but for the three fields just set.
    runfile::DecodeScreen(runfile::MemorySource(d.stored.bytes.data(), d.stored.bytes.size(), pos), record, s.data());
  }
}

}  // namespace loomer
