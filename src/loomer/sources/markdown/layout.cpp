/*
 * Lays out the blocks of one slide as a strip of character cells that grows downwards as needed,
 * with title rows, steps, typed lines, a menu and notes beside it. LayOutSlide makes a Slide,
 * whose Run draws an opening heading as the title and sends each further block through Block to
 * the method for its kind. Inline text becomes coloured characters in Inlines, is wrapped and goes
 * into the strip through Put. Comments act as commands that change the column, the alignment, the
 * step or a flag for blocks still to come. The blocks must therefore be taken in document order.
 */
#include "loomer/sources/markdown/layout.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "loomer/art/art_files.h"
#include "pc/cp437.h"

namespace loomer::markdown {
namespace {

namespace fs = std::filesystem;

enum class Align { kLeft, kCenter, kRight };

// Line characters of code page 437.
struct Lines {
  // Corners, the two straight lines, then the joints as Table uses them: tDown in the top rule,
  // tUp in the bottom rule, tRight at the left edge and tLeft at the right edge of a rule in
  // between. Both tables below fill the fields by position.
  uint8_t tl, tr, bl, br, h, v, tDown, tUp, tRight, tLeft, cross;
};
constexpr Lines kSingle = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC2, 0xC1, 0xC3, 0xB4, 0xC5};
constexpr Lines kDouble = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCB, 0xCA, 0xCC, 0xB9, 0xCE};

// Nodes of the cmark extensions (table, strikethrough, tasklist) are told apart by this name, as
// their type numbers are given out at run time and cannot be case labels.
std::string TypeOf(cmark_node* n) {
  const char* s = cmark_node_get_type_string(n);
  return s != nullptr ? s : "";
}

std::string Trim(std::string s) {
  const char* ws = " \t\r\n";
  const size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

// Where blocks go: a column range, the colour of plain text, list nesting.
struct Region {
  // Passed by value or const reference, so a list or a quote makes a narrower copy for its
  // children and the parent's stays as it was.
  int x = 0;
  int width = 72;
  uint8_t base = 0;
  int listDepth = 0;
  bool tight = false;
};

// Lays out a single slide: Run moves the draft out and must be called once. y_ is the next free
// row of the strip, not of the screen, and step_ is the step that newly drawn cells belong to.
class Slide {
 public:
  Slide(LayoutContext& c, Place at) : c_(c), t_(c.theme) {
    d_.at = at;
    d_.body.reserve(kRows);
    lines_ = t_.box == "double" ? kDouble : kSingle;
  }

  SlideDraft Run(const std::vector<cmark_node*>& blocks) {
    // The range between the margins, used whenever no column is chosen.
    full_ = {t_.marginLeft, kColumns - t_.marginLeft - t_.marginRight, t_.Attr(Element::kText), 0, false};
    size_t first = 0;
    // A heading that opens the slide is its title, drawn on every screen.
    while (first < blocks.size() && cmark_node_get_type(blocks[first]) == CMARK_NODE_HTML_BLOCK) {
      // Comments before the title apply to the slide (an effect, notes).
      Commands(blocks[first]);
      d_.empty = false;
      ++first;
    }
    if (first < blocks.size() && cmark_node_get_type(blocks[first]) == CMARK_NODE_HEADING) {
      // The title goes into header rows of its own, so the strip still starts at row 0 after it.
      // Headings further down are drawn in the strip by Heading.
      Title(blocks[first]);
      d_.empty = false;
      ++first;
    }
    for (size_t i = first; i < blocks.size(); ++i) {
      d_.empty = false;
      // The region is asked for again for each block, since a comment just before may have changed
      // the column.
      Block(blocks[i], Current(), true);
    }
    // Addresses of links are gathered while the text is drawn and listed under everything else.
    // Each keeps the step of its link, so it does not show before the link does.
    if (!footnotes_.empty()) {
      Gap();
      for (const auto& [text, step] : footnotes_) {
        StyledText s;
        Append(s, text, t_.Attr(Element::kFootnote));
        for (const StyledText& line : Wrap(s, full_.width)) PutLine(y_++, full_.x, line, step);
      }
    }
    // The last step has no pause of its own; it is closed here so that each step has an end.
    EndStep(StepEnd::kKey, 0);
    return std::move(d_);
  }

 private:
  // --- the strip --------------------------------------------------------
  Row& RowAt(int y) {
    // Makes the missing rows down to y in the background colour. Growing the vector can move its
    // rows, so a returned reference is good only until the next call that may add one.
    while (static_cast<int>(d_.body.size()) <= y) {
      Row r;
      for (Cell& c : r) c.attr = t_.Attr(Element::kBackground);
      d_.body.push_back(r);
    }
    return d_.body[y];
  }
  void Put(int y, int x, uint8_t ch, uint8_t attr, int step) {
    // Cells to the left or right of the screen are dropped without a word. Downwards there is no
    // limit here, as the strip grows.
    if (x < 0 || x >= kColumns) return;
    Cell& c = RowAt(y)[x];
    c = {ch, attr, static_cast<int16_t>(step)};
  }
  void Put(int y, int x, uint8_t ch, uint8_t attr) { Put(y, x, ch, attr, step_); }
  void PutLine(int y, int x, const StyledText& line, int step) {
    // An empty line draws no cell, but its row must still exist.
    RowAt(y);
    for (size_t i = 0; i < line.size(); ++i) Put(y, x + static_cast<int>(i), line[i].ch, line[i].attr, step);
  }
  int AlignedX(const Region& r, int width) const {
    // In a region at x 4 and 72 wide, a text of 20 starts at 30 when centred and at 56 when set
    // right. A text wider than the region starts at its left edge, since the room left over is
    // held at 0.
    if (align_ == Align::kCenter) return r.x + std::max(0, (r.width - width) / 2);
    if (align_ == Align::kRight) return r.x + std::max(0, r.width - width);
    return r.x;
  }
  // One blank row between blocks (none at the top, none in a tight list).
  void Gap() {
    // At the top of a region y_ equals topOfRegion_, so its first block gets no blank row above.
    if (y_ > topOfRegion_) ++y_;
  }
  void EndStep(StepEnd::Kind kind, double seconds) {
    while (static_cast<int>(d_.steps.size()) <= step_) d_.steps.push_back({});
    // Steps that were skipped get a default entry above, so the index always matches the step
    // number stored in the cells.
    d_.steps[step_] = {kind, seconds};
  }
  void NextStep(StepEnd::Kind kind, double seconds) {
    EndStep(kind, seconds);
    // step_ counts from 0, so 1000 ends are accepted and the next is refused. The limit also keeps
    // the number within the int16_t that a cell has for it.
    if (++step_ > kMostSteps)
      FailAt(d_.at, "the slide has more than " + std::to_string(kMostSteps) +
                        " pauses, waits and typed lines: cut it into slides");
  }
  static constexpr int kMostSteps = 1000;
  Region Current() const {
    if (column_ < 0) return full_;
    return columns_[column_];
  }
  Place At(cmark_node* n) const { return PlaceOf(n, c_.lines); }

  // --- text ---------------------------------------------------------------
  std::string Pc(const std::string& utf8, cmark_node* n) { return c_.pc.Convert(utf8, RawPlace(n)); }
  // An inline node may carry no line of its own, so the search climbs to the nearest parent that
  // does, and falls back to the slide's place. The column is cmark's own, unlike in PlaceOf, which
  // converts it to characters.
  Place RawPlace(cmark_node* n) const {
    for (cmark_node* p = n; p != nullptr; p = cmark_node_parent(p))
      if (cmark_node_get_start_line(p) > 0) return {cmark_node_get_start_line(p), cmark_node_get_start_column(p)};
    return d_.at;
  }

  // Walks the inline tree and appends to out. The colour is handed down, so nested nodes start
  // from that of their parent; depth bounds the recursion.
  void Inlines(cmark_node* parent, uint8_t attr, StyledText& out, int depth = 0) {
    if (depth > kDeepestInline) FailAt(At(parent), "emphasis and links nest too deeply here");
    for (cmark_node* n = cmark_node_first_child(parent); n != nullptr; n = cmark_node_next(n)) {
      const cmark_node_type type = cmark_node_get_type(n);
      const std::string ts = TypeOf(n);
      if (type == CMARK_NODE_TEXT) {
        Append(out, Pc(cmark_node_get_literal(n), n), attr);
      } else if (type == CMARK_NODE_SOFTBREAK) {
        out.push_back({' ', attr});
      } else if (type == CMARK_NODE_LINEBREAK) {
        // Kept as a marker character in the text. Title and Heading turn it into a blank, because
        // a heading stays on one line.
        out.push_back({kLineBreak, attr});
      } else if (type == CMARK_NODE_CODE) {
        Append(out, Pc(cmark_node_get_literal(n), n), t_.Attr(Element::kCode));
      } else if (type == CMARK_NODE_EMPH) {
        Inlines(n, Styled(attr, Element::kEmphasis), out, depth + 1);
      } else if (type == CMARK_NODE_STRONG) {
        Inlines(n, Styled(attr, Element::kStrong), out, depth + 1);
      } else if (ts == "strikethrough") {
        Inlines(n, t_.Attr(Element::kStrike), out, depth + 1);
      } else if (type == CMARK_NODE_LINK) {
        // Remembers where the link's text begins, so that what was drawn for it can be compared
        // with the address below.
        const size_t before = out.size();
        Inlines(n, t_.Attr(Element::kLink), out, depth + 1);
        const std::string url = cmark_node_get_url(n) != nullptr ? cmark_node_get_url(n) : "";
        std::string shown;
        for (size_t i = before; i < out.size(); ++i) shown += static_cast<char>(out[i].ch);
        // No footnote for a link within the deck (#...) nor for one whose text already is its
        // address, with or without "mailto:".
        if (!url.empty() && url[0] != '#' && shown != url && "mailto:" + shown != url) {
          // The number is taken before the entry is added here and after it on the next line, so
          // both agree: the first link gives "[1]" twice.
          footnotes_.emplace_back("[" + std::to_string(footnotes_.size() + 1) + "] " + Pc(url, n), step_);
          Append(out, "[" + std::to_string(footnotes_.size()) + "]", t_.Attr(Element::kFootnote));
        }
      } else if (type == CMARK_NODE_IMAGE) {
        // Gathered apart first, so that the brackets can go around it.
        StyledText alt;
        Inlines(n, t_.Attr(Element::kImage), alt, depth + 1);
        Append(out, "[", t_.Attr(Element::kImage));
        out.insert(out.end(), alt.begin(), alt.end());
        Append(out, "]", t_.Attr(Element::kImage));
        c_.warnings.push_back({At(n), "a picture inside a line of text is shown as its text"});
      } else if (type == CMARK_NODE_HTML_INLINE) {
        const std::string html = cmark_node_get_literal(n);
        // Lower case only for the test, so <BR> counts as a line break too; the warning shows the
        // text as written.
        std::string lower = html;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (lower.rfind("<br", 0) == 0) {
          out.push_back({kLineBreak, attr});
        } else {
          c_.warnings.push_back({c_.lines.Find(RawPlace(n), html.substr(0, std::min<size_t>(html.size(), 20))),
                                 "HTML in a line (" + Trim(html).substr(0, 40) + ") is not shown"});
        }
      } else if (type == CMARK_NODE_FOOTNOTE_REFERENCE) {
        // Not read: footnotes are off in the parser.
      } else {
        // Any other inline node shows its content in the colour around it, so no text is lost.
        Inlines(n, attr, out, depth + 1);
      }
    }
  }
  static constexpr int kDeepestInline = 64;
  // Emphasis and strong text take their own colour over plain text; inside
  // a heading or a link they keep its colour.
  uint8_t Styled(uint8_t attr, Element e) const {
    if (attr == t_.Attr(Element::kText) || attr == t_.Attr(Element::kQuote) || attr == t_.Attr(Element::kTable))
      return t_.Attr(e);
    return attr;
  }
  StyledText InlineText(cmark_node* n, uint8_t attr) {
    StyledText s;
    Inlines(n, attr, s);
    // Blanks at the ends of the text show nothing.
    while (!s.empty() && s.back().ch == ' ') s.pop_back();
    return s;
  }

  // --- the title ------------------------------------------------------------
  void Title(cmark_node* h) {
    // Fills the title in two forms, code page 437 for drawing and UTF-8 for the anchor, and makes
    // two headers: one for the first screen and one for the screens that continue the slide.
    const int level = cmark_node_get_heading_level(h);
    StyledText s = InlineText(h, HeadingAttr(level));
    for (StyledChar& ch : s)
      if (ch.ch == kLineBreak) ch.ch = ' ';
    d_.title.clear();
    for (const StyledChar& ch : s) d_.title += static_cast<char>(ch.ch);
    // Taken from the nodes and not from the drawn text, so a footnote mark such as "[1]" does not
    // get into the anchor.
    d_.titleUtf8 = PlainText(h);
    d_.titleLevel = level;
    d_.anchors.push_back(AnchorOf(d_.titleUtf8));
    d_.header = HeaderRows(h, level, s, false);
    StyledText cont = s;
    Append(cont, " (continued)", cont.empty() ? HeadingAttr(level) : cont.back().attr);
    // The suffix has 12 characters. With 72 columns of room, a title of 60 gets it, while one of
    // 61 is repeated as it is.
    const int room = kColumns - (level == 1 && t_.titleStyle == "bar" ? 2 : t_.marginLeft + t_.marginRight);
    d_.headerContinued = HeaderRows(h, level, static_cast<int>(cont.size()) <= room ? cont : s, true);
  }
  uint8_t HeadingAttr(int level) const {
    if (level == 1) return t_.titleStyle == "bar" ? t_.Attr(Element::kTitleBar) : t_.Attr(Element::kHeading1);
    if (level == 2) return t_.Attr(Element::kHeading2);
    if (level == 3) return t_.Attr(Element::kHeading3);
    return t_.Attr(Element::kHeading);
  }
  // A bar gives 2 rows: the bar and a blank. Otherwise levels 1 and 2 give 3, with a rule under
  // the text, and lower levels 2.
  std::vector<Row> HeaderRows(cmark_node* h, int level, const StyledText& s, bool continued) {
    std::vector<Row> rows;
    auto blank = [&] {
      Row r;
      for (Cell& c : r) c = {' ', t_.Attr(Element::kBackground), 0};
      return r;
    };
    const bool bar = level == 1 && t_.titleStyle == "bar";
    const int room = bar ? kColumns - 2 : kColumns - t_.marginLeft - t_.marginRight;
    // Checked on the first call only. Title makes the second with the same text or with one it has
    // already measured, so the cells written below stay inside the row in both.
    if (static_cast<int>(s.size()) > room && !continued)
      FailAt(At(h), "the heading is " + std::to_string(s.size()) + " characters wide; the screen holds " +
                        std::to_string(room) + " (a heading is never wrapped: make it shorter)");
    Row r = blank();
    if (bar) {
      for (Cell& c : r) c = {' ', t_.Attr(Element::kTitleBar), 0};
      const int x = (kColumns - static_cast<int>(s.size())) / 2;
      for (size_t i = 0; i < s.size(); ++i) r[x + i] = {s[i].ch, s[i].attr, 0};
      rows.push_back(r);
    } else {
      int x = t_.marginLeft;
      // Comments ahead of the heading have run by now, so an alignment set there already applies
      // to the title.
      if (align_ == Align::kCenter) x = (kColumns - static_cast<int>(s.size())) / 2;
      for (size_t i = 0; i < s.size(); ++i) r[x + i] = {s[i].ch, s[i].attr, 0};
      rows.push_back(r);
      if (level <= 2) {
        Row u = blank();
        for (size_t i = 0; i < s.size(); ++i)
          u[x + i] = {static_cast<uint8_t>(level == 1 ? 0xCD : 0xC4), t_.Attr(Element::kRule), 0};
        rows.push_back(u);
      }
    }
    rows.push_back(blank());
    return rows;
  }
  // The text without colours, marks or addresses; a line break counts as a blank. Emphasis and
  // links add the text inside them.
  static std::string PlainText(cmark_node* n) {
    std::string out;
    for (cmark_node* c = cmark_node_first_child(n); c != nullptr; c = cmark_node_next(c)) {
      const cmark_node_type t = cmark_node_get_type(c);
      if (t == CMARK_NODE_TEXT || t == CMARK_NODE_CODE) out += cmark_node_get_literal(c);
      else if (t == CMARK_NODE_SOFTBREAK || t == CMARK_NODE_LINEBREAK) out += ' ';
      else out += PlainText(c);
    }
    return out;
  }

  // --- blocks ---------------------------------------------------------------
  void Block(cmark_node* n, const Region& r, bool topLevel) {
    const cmark_node_type type = cmark_node_get_type(n);
    // A comment draws nothing, so it returns before it could cost a blank row or note a break.
    if (type == CMARK_NODE_HTML_BLOCK) {
      Commands(n);
      return;
    }
    const std::string ts = TypeOf(n);
    if (type != CMARK_NODE_HTML_BLOCK && !r.tight) Gap();
    // Only blocks across the whole slide note their first row. Columns stand side by side, and a
    // break at a block in one could fall in the middle of another, so ColumnLayout notes a single
    // one for them all.
    if (topLevel && column_ < 0) d_.breaks.push_back(y_);
    switch (type) {
      case CMARK_NODE_PARAGRAPH: Paragraph(n, r); break;
      case CMARK_NODE_HEADING: Heading(n, r); break;
      case CMARK_NODE_LIST: List(n, r); break;
      case CMARK_NODE_BLOCK_QUOTE: Quote(n, r); break;
      case CMARK_NODE_CODE_BLOCK: Code(n, r); break;
      case CMARK_NODE_THEMATIC_BREAK:
        for (int x = 0; x < r.width; ++x) Put(y_, r.x + x, 0xC4, t_.Attr(Element::kRule));
        ++y_;
        break;
      default:
        if (ts == "table") {
          Table(n, r);
        } else {
          c_.warnings.push_back({At(n), "a \"" + ts + "\" block is not shown"});
        }
    }
    if (topLevel && incremental_ && type == CMARK_NODE_LIST) {}
  }

  void Blocks(cmark_node* parent, const Region& r) {
    // The current row becomes the top for the children, so the first one gets no blank row above.
    // The old top must come back afterwards, or later blocks would be measured against the wrong
    // one.
    const int savedTop = topOfRegion_;
    topOfRegion_ = y_;
    for (cmark_node* n = cmark_node_first_child(parent); n != nullptr; n = cmark_node_next(n)) Block(n, r, false);
    topOfRegion_ = savedTop;
  }

  // The typed command takes the lines of the next paragraph or code block.
  bool TakeTyped(int& speed) {
    // Gives the pending speed once and clears it, so one typed comment covers one paragraph or
    // code block.
    if (!typedNext_) return false;
    speed = *typedNext_;
    typedNext_.reset();
    return true;
  }
  // Puts the line in a step of its own. If step 2 is current, the line is typed in step 3 and what
  // follows is drawn in step 4.
  void TypedLines(int y, int x, const StyledText& line, uint8_t attr, int speed) {
    // The step before ends without a wait: the typing follows at once.
    NextStep(StepEnd::kNone, 0);
    TypedLine tl;
    tl.row = y;
    tl.column = x;
    tl.attr = attr;
    tl.speed = speed;
    for (const StyledChar& ch : line) tl.text += static_cast<char>(ch.ch);
    d_.typed[step_] = tl;
    // The text goes into the strip as well as into the typed entry, so the finished line is part
    // of the picture.
    PutLine(y, x, line, step_);
    NextStep(StepEnd::kNone, 0);
  }

  void Paragraph(cmark_node* n, const Region& r) {
    cmark_node* only = cmark_node_first_child(n);
    // A picture alone in its paragraph is drawn as a picture. One among other text reaches Inlines
    // and is reduced to its text in brackets.
    if (only != nullptr && cmark_node_next(only) == nullptr && cmark_node_get_type(only) == CMARK_NODE_IMAGE) {
      Picture(only, r);
      return;
    }
    const StyledText s = InlineText(n, r.base);
    int speed = 0;
    const bool typed = TakeTyped(speed);
    for (const StyledText& line : Wrap(s, r.width)) {
      const int x = AlignedX(r, static_cast<int>(line.size()));
      // An empty line has nothing to type and takes no steps, only its row.
      if (typed && !line.empty()) {
        TypedLines(y_, x, line, r.base, speed);
      } else {
        PutLine(y_, x, line, step_);
      }
      ++y_;
    }
  }

  void Heading(cmark_node* n, const Region& r) {
    const int level = cmark_node_get_heading_level(n);
    // Each heading adds its anchor, so a menu can name any heading of the slide and not just the
    // title.
    d_.anchors.push_back(AnchorOf(PlainText(n)));
    StyledText s = InlineText(n, HeadingAttr(level));
    for (StyledChar& ch : s)
      if (ch.ch == kLineBreak) ch.ch = ' ';
    const bool bar = level == 1 && t_.titleStyle == "bar";
    const int room = bar ? kColumns - 2 : r.width;
    if (static_cast<int>(s.size()) > room)
      FailAt(At(n), "the heading is " + std::to_string(s.size()) + " characters wide; the slide holds " +
                        std::to_string(room) + " (a heading is never wrapped: make it shorter)");
    // The bar fills the whole width of the screen, so it is drawn only where no column is open
    // beside it.
    if (bar && column_ < 0) {
      for (int x = 0; x < kColumns; ++x) Put(y_, x, ' ', t_.Attr(Element::kTitleBar));
      PutLine(y_, (kColumns - static_cast<int>(s.size())) / 2, s, step_);
      ++y_;
      return;
    }
    const int x = AlignedX(r, static_cast<int>(s.size()));
    PutLine(y_++, x, s, step_);
    if (level <= 2) {
      for (size_t i = 0; i < s.size(); ++i)
        Put(y_, x + static_cast<int>(i), level == 1 ? 0xCD : 0xC4, t_.Attr(Element::kRule));
      ++y_;
    }
  }

  std::string Bullet(int depth) const {
    // Depths past the end of the list use its last bullet: with three bullets, depth 5 takes the
    // third. The list must not be empty, or size() - 1 would wrap around.
    const std::string& b = t_.bullets[std::min<size_t>(depth, t_.bullets.size() - 1)];
    // One glyph of code page 437 (the theme's reader made sure).
    std::vector<Note> none;
    PcText pc(c_.lines, true, none);
    return pc.Convert(b, {});
  }

  void List(cmark_node* n, const Region& r) {
    // The flag is set by the menu comment and cleared before the menu is drawn, so it covers one
    // list.
    if (menuNext_) {
      menuNext_ = false;
      Menu(n, r);
      return;
    }
    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
    const bool tight = cmark_node_get_list_tight(n) != 0;
    int number = cmark_node_get_list_start(n);
    const char delim = cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM ? ')' : '.';
    int count = 0;
    for (cmark_node* i = cmark_node_first_child(n); i != nullptr; i = cmark_node_next(i)) ++count;
    // Sized for the last number, so the texts line up. A list from 8 with 5 items ends at 12,
    // which gives 2 + 2 = 4 columns; "8." then gets one blank in front, "12." gets none, and one
    // column stays free after the marker.
    const int markerWidth =
        ordered ? static_cast<int>(std::to_string(number + count - 1).size()) + 2 : static_cast<int>(2);
    bool firstItem = true;
    for (cmark_node* item = cmark_node_first_child(n); item != nullptr; item = cmark_node_next(item)) {
      // Each item after the first waits for a key, but only in the outermost list; the items of a
      // nested list appear with the item that holds them.
      if (!firstItem && incremental_ && r.listDepth == 0) NextStep(StepEnd::kKey, 0);
      if (!firstItem && !tight) ++y_;
      firstItem = false;
      std::string marker;
      if (ordered) {
        marker = std::to_string(number++) + delim;
        marker.insert(0, markerWidth - 1 - marker.size(), ' ');
      } else {
        marker = Bullet(r.listDepth);
      }
      int width = markerWidth;
      if (TypeOf(item) == "tasklist") {
        // Adds four columns: a blank and the box. 0xFB is the check mark of code page 437.
        marker += cmark_gfm_extensions_get_tasklist_item_checked(item) ? " [\xFB]" : " [ ]";
        width += 4;
      }
      // Each level takes the marker's width from the region, so deep nesting runs out of room.
      // Less than 8 columns for the text is refused.
      if (r.width - width < 8) FailAt(At(item), "the list nests too deeply for the width of the slide");
      const int top = y_;
      Region inner{r.x + width, r.width - width, r.base, r.listDepth + 1, true};
      if (!tight) inner.tight = false;
      const int savedTop = topOfRegion_;
      // Makes the item's first block start on the marker's row, without a gap above.
      topOfRegion_ = y_;
      for (cmark_node* b = cmark_node_first_child(item); b != nullptr; b = cmark_node_next(b)) {
        if (b != cmark_node_first_child(item) && cmark_node_get_type(b) != CMARK_NODE_HTML_BLOCK && !tight) ++y_;
        Block(b, inner, false);
        // The loop itself gives the blank row between the blocks of a loose list; left as it was,
        // Block would add a second one.
        inner.tight = true;
      }
      topOfRegion_ = savedTop;
      StyledText m;
      Append(m, marker, t_.Attr(Element::kBullet));
      // Drawn after the text, at the row remembered in top. Typed text lies in a later step than
      // the one the item began in, and the marker must not appear ahead of it.
      PutLine(top, r.x, m, CellStep(top, r.x + width));
      // An item that drew nothing still gets its row, or the next marker would overwrite this one.
      if (y_ == top) ++y_;
    }
  }
  // The step of the first drawn cell of a row from x on (a marker shows with
  // its item's text).
  int CellStep(int y, int x) {
    // A negative step marks a cell that nothing has drawn. A row with none drawn from x on gives
    // the current step.
    Row& row = RowAt(y);
    for (int i = x; i < kColumns; ++i)
      if (row[i].step >= 0) return row[i].step;
    return step_;
  }

  void Quote(cmark_node* n, const Region& r) {
    const int top = y_;
    // The two columns on the left are for the bar and a blank.
    Region inner{r.x + 2, r.width - 2, t_.Attr(Element::kQuote), r.listDepth, false};
    if (inner.width < 8) FailAt(At(n), "the quote nests too deeply for the width of the slide");
    Blocks(n, inner);
    // The bar comes last, because only then is the height known. Each row takes the step of its
    // own text, so the bar grows along with text that appears in parts.
    for (int y = top; y < y_; ++y) Put(y, r.x, 0xDD, t_.Attr(Element::kQuoteBar), CellStep(y, r.x + 2));
  }

  void Code(cmark_node* n, const Region& r) {
    std::string literal = cmark_node_get_literal(n) != nullptr ? cmark_node_get_literal(n) : "";
    // cmark ends the literal with a newline; left in, it would give an empty row at the bottom of
    // the box.
    if (!literal.empty() && literal.back() == '\n') literal.pop_back();
    std::vector<std::string> lines;
    size_t pos = 0;
    // Empty lines within the code are kept, and an empty block still gives one line, so the box
    // has at least one row.
    while (true) {
      const size_t e = literal.find('\n', pos);
      lines.push_back(literal.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
      if (e == std::string::npos) break;
      pos = e + 1;
    }
    const Place at = At(n);
    int fenceLength = 0, fenceOffset = 0;
    char fenceChar = 0;
    const bool fenced = cmark_node_get_fenced(n, &fenceLength, &fenceOffset, &fenceChar) != 0;
    // Four columns go to the border and a blank on each side.
    const int inside = r.width - 4;
    std::vector<std::string> pcLines;
    size_t widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const Place lineAt{at.line + static_cast<int>(i) + (fenced ? 1 : 0), 1};
      const std::string pcl = c_.pc.Convert(lines[i], lineAt);
      if (static_cast<int>(pcl.size()) > inside)
        FailAt({lineAt.line, c_.lines.CharColumn(lineAt.line, 1) + inside},
               "the code line is " + std::to_string(pcl.size()) + " characters wide; a code box on this slide holds " +
                   std::to_string(inside) + " (code is never wrapped: shorten the line or narrow the margins)");
      widest = std::max(widest, pcl.size());
      pcLines.push_back(pcl);
    }
    // The box fits its widest line and does not fill the region.
    const int boxWidth = static_cast<int>(widest) + 4;
    const int x = AlignedX(r, boxWidth);
    const uint8_t border = t_.Attr(Element::kCodeBorder);
    const uint8_t body = t_.Attr(Element::kCodeBlock);
    // The top border, with the language of a fenced block.
    Put(y_, x, lines_.tl, border);
    for (int i = 1; i < boxWidth - 1; ++i) Put(y_, x + i, lines_.h, border);
    Put(y_, x + boxWidth - 1, lines_.tr, border);
    const char* info = cmark_node_get_fence_info(n);
    if (info != nullptr && *info != 0) {
      std::string lang = Trim(info);
      // Only the first word of the info string names the language; anything after it is left out.
      lang = lang.substr(0, lang.find(' '));
      const std::string pcLang = c_.pc.Convert(lang, at);
      // A name that does not fit the border is left out without a warning. "cpp" needs 3 + 4 = 7,
      // so a box 9 wide is the narrowest that shows it.
      if (static_cast<int>(pcLang.size()) + 4 <= boxWidth - 2) {
        StyledText s;
        Append(s, " " + pcLang + " ", border);
        PutLine(y_, x + 2, s, step_);
      }
    }
    ++y_;
    int speed = 0;
    const bool typed = TakeTyped(speed);
    for (const std::string& l : pcLines) {
      // Frame and fill go in before the text. With typed code TypedLines moves step_ on at each
      // line, so each row of the box shows up only once the line above has been typed, and the
      // bottom border after the last.
      Put(y_, x, lines_.v, border);
      for (int i = 1; i < boxWidth - 1; ++i) Put(y_, x + i, ' ', body);
      Put(y_, x + boxWidth - 1, lines_.v, border);
      StyledText s;
      Append(s, l, body);
      while (!s.empty() && s.back().ch == ' ') s.pop_back();
      if (typed && !s.empty()) {
        TypedLines(y_, x + 2, s, body, speed);
      } else {
        PutLine(y_, x + 2, s, step_);
      }
      ++y_;
    }
    Put(y_, x, lines_.bl, border);
    for (int i = 1; i < boxWidth - 1; ++i) Put(y_, x + i, lines_.h, border);
    Put(y_, x + boxWidth - 1, lines_.br, border);
    ++y_;
  }

  void Table(cmark_node* n, const Region& r) {
    // Works in three passes: gather the cells, settle the column widths, draw. The widths must be
    // final before the first rule, as it already needs the joints in their places.
    const int columns = cmark_gfm_extensions_get_table_columns(n);
    const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(n);
    struct TableRow {
      bool header = false;
      std::vector<StyledText> cells;
    };
    std::vector<TableRow> rows;
    for (cmark_node* row = cmark_node_first_child(n); row != nullptr; row = cmark_node_next(row)) {
      TableRow tr;
      tr.header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
      for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr; cell = cmark_node_next(cell))
        tr.cells.push_back(InlineText(cell, tr.header ? t_.Attr(Element::kTableHeader) : t_.Attr(Element::kTable)));
      // Gives each row the same number of cells, so the loops below can index by column without a
      // check.
      tr.cells.resize(columns);
      rows.push_back(std::move(tr));
    }
    // natural is the width a column would like and least its longest word, below which it cannot
    // wrap. Both start at 1, so an empty column still has a width.
    std::vector<int> natural(columns, 1), least(columns, 1);
    for (const TableRow& tr : rows)
      for (int i = 0; i < columns; ++i) {
        int w = 0;
        for (const StyledText& line : Wrap(tr.cells[i], 1000)) w = std::max(w, static_cast<int>(line.size()));
        natural[i] = std::max(natural[i], w);
        least[i] = std::max(least[i], WidestWord(tr.cells[i]));
      }
    std::vector<int> widths = natural;
    // Each column costs its width, a blank on each side and the line after it, and the table one
    // more line at the left. Widths of 10 and 20 make 1 + 13 + 23 = 37.
    auto total = [&] {
      int t = 1;
      for (int w : widths) t += w + 3;
      return t;
    };
    // Too wide: the widest columns give way, down to their longest word.
    while (total() > r.width) {
      int widest = -1;
      // Takes one column off the widest that can still shrink, the leftmost if several are equal.
      // Widths of 30 and 20 that must lose 12 end at 19 and 19, so narrow columns are spared as
      // long as possible.
      for (int i = 0; i < columns; ++i)
        if (widths[i] > least[i] && (widest < 0 || widths[i] > widths[widest])) widest = i;
      // All columns are down to their longest word; leaving here keeps the loop from running for
      // ever, and the check after it reports the table.
      if (widest < 0) break;
      --widths[widest];
    }
    if (total() > r.width)
      FailAt(At(n), "the table is " + std::to_string(total()) + " characters wide even with its columns wrapped; the "
                        "slide holds " + std::to_string(r.width) + " (fewer columns, or shorter words)");
    const uint8_t border = t_.Attr(Element::kTableBorder);
    const int x0 = AlignedX(r, total());
    auto rule = [&](uint8_t left, uint8_t mid, uint8_t right) {
      int x = x0;
      Put(y_, x++, left, border);
      for (int i = 0; i < columns; ++i) {
        for (int k = 0; k < widths[i] + 2; ++k) Put(y_, x++, lines_.h, border);
        Put(y_, x++, i + 1 < columns ? mid : right, border);
      }
      ++y_;
    };
    rule(lines_.tl, lines_.tDown, lines_.tr);
    for (size_t ri = 0; ri < rows.size(); ++ri) {
      const TableRow& tr = rows[ri];
      std::vector<std::vector<StyledText>> wrapped(columns);
      size_t height = 1;
      for (int i = 0; i < columns; ++i) {
        // A row is as high as its tallest cell. Shorter cells leave their lower lines blank.
        wrapped[i] = Wrap(tr.cells[i], widths[i]);
        height = std::max(height, wrapped[i].size());
      }
      for (size_t line = 0; line < height; ++line) {
        int x = x0;
        Put(y_, x++, lines_.v, border);
        for (int i = 0; i < columns; ++i) {
          const uint8_t cellAttr = tr.header ? t_.Attr(Element::kTableHeader) : t_.Attr(Element::kTable);
          // Painted over the whole width first, so a short or missing line still shows the cell's
          // colour.
          for (int k = 0; k < widths[i] + 2; ++k) Put(y_, x + k, ' ', cellAttr);
          if (line < wrapped[i].size()) {
            const StyledText& s = wrapped[i][line];
            int off = 0;
            const uint8_t a = aligns != nullptr ? aligns[i] : 0;
            // cmark gives the letter 'c', 'r' or 'l', or 0 for none; the last two stay at the
            // left. An odd column left over goes to the right: a text of 5 in a width of 10 is
            // moved by 2.
            if (a == 'c') off = (widths[i] - static_cast<int>(s.size())) / 2;
            if (a == 'r') off = widths[i] - static_cast<int>(s.size());
            PutLine(y_, x + 1 + off, s, step_);
          }
          x += widths[i] + 2;
          Put(y_, x++, lines_.v, border);
        }
        ++y_;
      }
      if (tr.header) rule(lines_.tRight, lines_.cross, lines_.tLeft);
    }
    rule(lines_.bl, lines_.tUp, lines_.br);
  }

  void Picture(cmark_node* img, const Region& r) {
    const std::string url = cmark_node_get_url(img) != nullptr ? cmark_node_get_url(img) : "";
    const Place at = c_.lines.Find(At(img), url.empty() ? "![" : url);
    if (ArtKindOf(url) != ArtKind::kNone) {
      const std::string path = (fs::path(c_.deckDir) / url).lexically_normal().string();
      ArtImage art;
      std::string error;
      // Noted before the read, so the file is listed among the inputs even when it cannot be read.
      c_.inputs.push_back(path);
      if (!ReadArtFile(path, art, error)) FailAt(at, "the picture " + url + ": " + error);
      for (const std::string& w : art.warnings) c_.warnings.push_back({at, "the picture " + url + ": " + w});
      d_.hasArt = true;
      // Takes over the screen only if it is practically as wide and shares the slide with nothing
      // visible: no title, nothing above, no open column, and no block after it but comments.
      if (art.width >= kColumns - 1 && y_ == 0 && column_ < 0 && d_.header.empty() && IsLastBlock(img)) {
        // A whole screen: the picture alone, from the top left.
        d_.wholeScreenArt = true;
        d_.art.assign(static_cast<size_t>(kRows * kColumns * 2), 0);
        // Makes the first row and draws it in step 0, so the strip is not empty though the picture
        // itself is kept in d_.art.
        for (Cell& c : RowAt(0)) c.step = 0;
        for (int row = 0; row < kRows; ++row)
          for (int col = 0; col < kColumns; ++col) {
            const size_t o = static_cast<size_t>(row * kColumns + col) * 2;
            // The art has its own width, so its offset is worked out apart from that of the
            // screen. What it does not cover becomes background, and rows below the screen are cut
            // off.
            if (row < art.height && col < art.width) {
              const size_t a = static_cast<size_t>(row * art.width + col) * 2;
              d_.art[o] = art.cells[a];
              d_.art[o + 1] = art.cells[a + 1];
            } else {
              d_.art[o] = ' ';
              d_.art[o + 1] = t_.Attr(Element::kBackground);
            }
          }
        return;
      }
      // In the flow of the slide the picture takes what it draws: an ANSI
      // file is 80 wide whatever its lines hold.
      int width = 1, height = 1;
      for (int row = 0; row < art.height; ++row)
        for (int col = 0; col < art.width; ++col) {
          const size_t a = static_cast<size_t>(row * art.width + col) * 2;
          const uint8_t ch = art.cells[a];
          // A blank counts as drawn when its background bits are set: a blank in 0x1F widens the
          // picture, one in 0x07 does not. Codes 0 and 255 show nothing and are treated like the
          // space.
          if ((ch != ' ' && ch != 0 && ch != 255) || (art.cells[a + 1] & 0x70) != 0) {
            width = std::max(width, col + 1);
            height = std::max(height, row + 1);
          }
        }
      // A picture wider than its region is centred on the whole screen and may reach into the
      // margins; otherwise it follows the alignment.
      const int x = width > r.width ? std::max(0, (kColumns - width) / 2) : AlignedX(r, width);
      for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
          const size_t a = static_cast<size_t>(row * art.width + col) * 2;
          Put(y_, x + col, art.cells[a], art.cells[a + 1]);
        }
        ++y_;
      }
      return;
    }
    // Any other picture: a box holding its text, so that the deck builds.
    StyledText alt = InlineText(img, t_.Attr(Element::kImage));
    // Without a text of its own the box shows the file's name, and failing that the word
    // "picture".
    if (alt.empty()) {
      const std::string name = fs::path(url).filename().string();
      Append(alt, Pc(name.empty() ? std::string("picture") : name, img), t_.Attr(Element::kImage));
    }
    c_.warnings.push_back({at, "the picture " + url +
                                   " is not an art file (.ans, .bin, .xb): drawn as a box holding its text"});
    const std::vector<StyledText> lines = Wrap(alt, std::max(8, r.width - 4));
    int inner = 0;
    for (const StyledText& l : lines) inner = std::max(inner, static_cast<int>(l.size()));
    const int w = inner + 4;
    const int x = AlignedX(r, w);
    const uint8_t a = t_.Attr(Element::kImage);
    Put(y_, x, lines_.tl, a);
    for (int i = 1; i < w - 1; ++i) Put(y_, x + i, lines_.h, a);
    Put(y_, x + w - 1, lines_.tr, a);
    ++y_;
    for (const StyledText& l : lines) {
      Put(y_, x, lines_.v, a);
      // Each line is centred within the widest one.
      PutLine(y_, x + 2 + (inner - static_cast<int>(l.size())) / 2, l, step_);
      Put(y_, x + w - 1, lines_.v, a);
      ++y_;
    }
    Put(y_, x, lines_.bl, a);
    for (int i = 1; i < w - 1; ++i) Put(y_, x + i, lines_.h, a);
    Put(y_, x + w - 1, lines_.br, a);
    ++y_;
  }
  bool IsLastBlock(cmark_node* img) const {
    // The picture is the only node in its paragraph, so the blocks to look at are the siblings of
    // that parent. Comments draw nothing and do not count.
    cmark_node* p = cmark_node_parent(img);
    for (cmark_node* n = cmark_node_next(p); n != nullptr; n = cmark_node_next(n))
      if (cmark_node_get_type(n) != CMARK_NODE_HTML_BLOCK) return false;
    return true;
  }

  // Draws the list as a box and notes its edges, its step and one target for each item. The items
  // are gathered first, because the box is sized by the widest.
  void Menu(cmark_node* list, const Region& r) {
    MenuDraft m;
    std::vector<StyledText> items;
    const char* keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    int index = 0;
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr; item = cmark_node_next(item)) {
      cmark_node* link = nullptr;
      cmark_node* para = cmark_node_first_child(item);
      if (para != nullptr && cmark_node_get_type(para) == CMARK_NODE_PARAGRAPH)
        for (cmark_node* c = cmark_node_first_child(para); c != nullptr; c = cmark_node_next(c))
          if (cmark_node_get_type(c) == CMARK_NODE_LINK) link = c;
      const std::string url = link != nullptr && cmark_node_get_url(link) != nullptr ? cmark_node_get_url(link) : "";
      // The shortest target that passes is a # and one character. An item without a link has an
      // empty address and fails here as well, so para is known to exist further down.
      if (url.size() < 2 || url[0] != '#')
        FailAt(At(item), "a menu item is a link to a heading of the deck, as [Title](#title)");
      // With its borders a box of 23 items is 25 rows high, as many as a frame's screen has in the
      // source.
      if (index >= 23) FailAt(At(item), "a menu holds at most 23 items");
      m.targets.emplace_back(url.substr(1), c_.lines.Find(At(item), url));
      StyledText s;
      Append(s, std::string(1, keys[index]) + "  ", t_.Attr(Element::kMenu));
      StyledText text = InlineText(para, t_.Attr(Element::kMenu));
      // One colour for all of the item, over that of the link and of any emphasis in it.
      for (StyledChar& ch : text) ch.attr = t_.Attr(Element::kMenu);
      s.insert(s.end(), text.begin(), text.end());
      items.push_back(s);
      ++index;
    }
    int inner = 0;
    for (const StyledText& s : items) inner = std::max(inner, static_cast<int>(s.size()));
    const int w = inner + 4;
    if (w > r.width) FailAt(At(list), "the menu is " + std::to_string(w) + " characters wide; the slide holds " +
                                          std::to_string(r.width));
    const int x = AlignedX(r, w);
    const uint8_t a = t_.Attr(Element::kMenu);
    // The edges are counted from 0 in the strip and include the border.
    m.top = y_;
    m.left = x;
    m.right = x + w - 1;
    Put(y_, x, lines_.tl, a);
    for (int i = 1; i < w - 1; ++i) Put(y_, x + i, lines_.h, a);
    Put(y_, x + w - 1, lines_.tr, a);
    ++y_;
    for (const StyledText& s : items) {
      Put(y_, x, lines_.v, a);
      for (int i = 1; i < w - 1; ++i) Put(y_, x + i, ' ', a);
      PutLine(y_, x + 2, s, step_);
      Put(y_, x + w - 1, lines_.v, a);
      ++y_;
    }
    m.bottom = y_;
    Put(y_, x, lines_.bl, a);
    for (int i = 1; i < w - 1; ++i) Put(y_, x + i, lines_.h, a);
    Put(y_, x + w - 1, lines_.br, a);
    ++y_;
    m.step = step_;
    if (d_.menu) FailAt(At(list), "a slide holds one menu");
    d_.menu = m;
  }

  // --- comments -------------------------------------------------------------
  void Commands(cmark_node* n) {
    const std::string html = cmark_node_get_literal(n) != nullptr ? cmark_node_get_literal(n) : "";
    // The list is empty when anything but comments stands in the block; it is then reported as a
    // whole and none of its comments is run.
    const std::vector<std::string> comments = CommentsOf(html);
    const Place at = At(n);
    if (comments.empty()) {
      c_.warnings.push_back({at, "HTML is not shown (" + Trim(html).substr(0, 40) + ")"});
      return;
    }
    for (const std::string& text : comments) Command(text, c_.lines.Find(at, text.substr(0, text.find('\n'))));
  }

  void Command(const std::string& text, Place at) {
    std::string word = text;
    std::string arg;
    const size_t colon = text.find(':');
    const size_t space = text.find_first_of(" \t\n");
    // npos is the largest size_t, so min picks whichever of the two was found. "wait: 2.5" gives
    // "wait" and "2.5", and "typed 60" works without a colon.
    const size_t cut = std::min(colon, space);
    if (cut != std::string::npos) {
      word = Trim(text.substr(0, cut));
      arg = Trim(text.substr(cut + 1));
    }
    if (word == "pause") {
      NextStep(StepEnd::kKey, 0);
    } else if (word == "end_slide") {
      // Read where the slides are cut.
    } else if (word == "wait") {
      char* end = nullptr;
      const double s = std::strtod(arg.c_str(), &end);
      // *end refuses trailing characters such as "2s". Written as !(s > 0), the test refuses
      // not-a-number too, which s <= 0 would let pass.
      if (arg.empty() || end == nullptr || *end != 0 || !(s > 0) || s > 25.5)
        FailAt(at, "wait takes seconds, 0.1 to 25.5 (<!-- wait: 2.5 -->)");
      NextStep(StepEnd::kTimed, s);
    } else if (word == "typed") {
      int speed = t_.typingSpeed;
      if (!arg.empty()) {
        char* end = nullptr;
        const long v = std::strtol(arg.c_str(), &end, 10);
        if (end == nullptr || *end != 0 || v < 0 || v > 255)
          FailAt(at, "typed takes a typing speed, 0 (slowest) to 255 (<!-- typed: 60 -->)");
        speed = static_cast<int>(v);
      }
      // Only remembered here; the next paragraph or code block takes it, even if other blocks come
      // between.
      typedNext_ = speed;
    } else if (word == "menu") {
      menuNext_ = true;
    } else if (word == "effect" || word == "transition") {
      Effect(arg, at);
    } else if (word == "speaker_note" || word == "speaker_notes" || word == "notes" || word == "note") {
      // A block of lines (written "speaker_note: |" and indented lines, or
      // just lines) keeps its lines, without their indent.
      std::string note;
      size_t pos = arg.rfind('|', 0) == 0 ? 1 : 0;
      // Runs up to and including the end of arg, where e becomes the size and the next pos ends
      // the loop. Empty lines are dropped.
      while (pos <= arg.size()) {
        size_t e = arg.find('\n', pos);
        if (e == std::string::npos) e = arg.size();
        const std::string line = Trim(arg.substr(pos, e - pos));
        if (!line.empty()) note += (note.empty() ? "" : "\n") + line;
        pos = e + 1;
      }
      // Several note comments on a slide add up, one below the other.
      if (!d_.notes.empty() && !note.empty()) d_.notes += "\n";
      d_.notes += note;
    } else if (word == "column_layout") {
      ColumnLayout(arg, at);
    } else if (word == "column") {
      char* end = nullptr;
      const long v = std::strtol(arg.c_str(), &end, 10);
      if (columns_.empty()) FailAt(at, "a column comes after a column_layout (<!-- column_layout: [1, 1] -->)");
      if (arg.empty() || *end != 0 || v < 0 || v >= static_cast<long>(columns_.size()))
        FailAt(at, "the layout has columns 0 to " + std::to_string(columns_.size() - 1));
      // The row of the column being left is saved before the other's is taken up. A column can
      // therefore be chosen again later and goes on below what it already holds.
      if (column_ >= 0) columnY_[column_] = y_;
      column_ = static_cast<int>(v);
      y_ = columnY_[column_];
      topOfRegion_ = columnTop_;
    } else if (word == "reset_layout") {
      if (column_ >= 0) columnY_[column_] = y_;
      // Continues below the longest column, whichever was open last.
      for (int y : columnY_) y_ = std::max(y_, y);
      columns_.clear();
      columnY_.clear();
      column_ = -1;
      topOfRegion_ = 0;
    } else if (word == "alignment" || word == "align") {
      if (arg == "left") align_ = Align::kLeft;
      else if (arg == "center" || arg == "centre") align_ = Align::kCenter;
      else if (arg == "right") align_ = Align::kRight;
      else FailAt(at, "alignment is left, center or right");
    } else if (word == "new_line" || word == "newline") {
      ++y_;
    } else if (word == "new_lines" || word == "newlines") {
      const long v = std::strtol(arg.c_str(), nullptr, 10);
      // Text that is no number gives 0 from strtol and is refused by the same test.
      if (v < 1 || v > 25) FailAt(at, "new_lines takes a number of lines, 1 to 25");
      y_ += static_cast<int>(v);
    } else if (word == "incremental_lists") {
      // Anything but "false" turns it on, including no argument at all.
      incremental_ = arg != "false";
    } else if (word == "skip_slide") {
      d_.skip = true;
    } else {
      c_.warnings.push_back({at, "the comment \"" + Trim(text).substr(0, 40) +
                                     "\" is no command here; it is kept out of the slide"});
    }
  }

  void Effect(const std::string& arg, Place at) {
    struct Named {
      const char* name;
      const char* letter;
    };
    static const Named kNames[] = {{"none", "none"},          {"dissolve", "D"},       {"wipe-right", "L"},
                                   {"wipe-left", "R"},        {"wipe-down", "T"},      {"wipe-up", "B"},
                                   {"open", "A"},             {"open-rows", "V"},      {"open-columns", "H"},
                                   {"close", "a"},            {"close-rows", "v"},     {"close-columns", "h"}};
    std::string name = arg;
    std::string speed;
    const size_t sp = arg.find(' ');
    if (sp != std::string::npos) {
      name = arg.substr(0, sp);
      speed = Trim(arg.substr(sp + 1));
    }
    std::string letter;
    // Letters are told apart by case: "A" is open and "a" is close. As an example of the names,
    // "wipe-right 40" gives the letter L and the speed 40.
    if (name.size() == 1 && std::string("ABDHLRTVahv").find(name[0]) != std::string::npos) letter = name;
    for (const Named& nm : kNames)
      if (name == nm.name) letter = nm.letter;
    if (letter.empty())
      FailAt(at, "effect is a transition letter (A B D H L R T V a h v), a name (dissolve, wipe-right, wipe-left, "
                 "wipe-down, wipe-up, open, open-rows, open-columns, close, close-rows, close-columns) or none, then "
                 "an optional speed 0 to 255");
    d_.effect = letter;
    // Without a speed the draft keeps the value it had.
    if (!speed.empty()) {
      char* end = nullptr;
      const long v = std::strtol(speed.c_str(), &end, 10);
      if (*end != 0 || v < 0 || v > 255) FailAt(at, "an effect's speed is 0 (slowest) to 255");
      d_.effectSpeed = static_cast<int>(v);
    }
  }

  void ColumnLayout(const std::string& arg, Place at) {
    std::vector<int> weights;
    std::string digits;
    // The added comma closes the last number when there is no bracket. In "[2, 1]" the comma
    // closes 2 and the bracket 1, and the added comma finds no digits left and does nothing.
    for (char ch : arg + ",") {
      if (ch >= '0' && ch <= '9') {
        digits += ch;
      } else if (ch == ',' || ch == ']') {
        // At most four digits are converted, so std::stoi cannot overflow.
        if (!digits.empty()) weights.push_back(std::stoi(digits.substr(0, 4)));
        digits.clear();
      } else if (ch != '[' && ch != ' ') {
        FailAt(at, "column_layout takes the columns' widths as parts, as [1, 1] or [2, 1]");
      }
    }
    int sum = 0;
    for (int w : weights) sum += w;
    if (weights.size() < 2 || weights.size() > 4 || sum <= 0)
      FailAt(at, "column_layout takes two to four parts, as [1, 1] or [2, 1]");
    if (column_ >= 0) FailAt(at, "a column_layout inside columns: end the one before with reset_layout");
    Gap();
    const int gap = 2;
    const int usable = full_.width - gap * static_cast<int>(weights.size() - 1);
    int x = full_.x;
    columns_.clear();
    for (size_t i = 0; i < weights.size(); ++i) {
      // The last column takes what is left, so the rounding of the division does not narrow the
      // slide. For 72 columns and [2, 1], 70 are shared out: 70 * 2 / 3 = 46, then a gap of 2,
      // then 24.
      const int w = i + 1 == weights.size() ? full_.x + full_.width - x : usable * weights[i] / sum;
      if (w < 8) FailAt(at, "a column is too narrow for the slide (" + std::to_string(w) + " characters)");
      columns_.push_back({x, w, full_.base, 0, false});
      x += w + gap;
    }
    // All columns start in the same row. It is kept in columnTop_ too, so the first block in each
    // gets no blank row above.
    columnY_.assign(weights.size(), y_);
    columnTop_ = y_;
    d_.breaks.push_back(y_);
  }

  LayoutContext& c_;
  const Theme& t_;
  Lines lines_;
  SlideDraft d_;
  Region full_;
  int y_ = 0;
  int topOfRegion_ = 0;
  int step_ = 0;
  Align align_ = Align::kLeft;
  std::optional<int> typedNext_;
  bool menuNext_ = false;
  bool incremental_ = false;
  std::vector<std::pair<std::string, int>> footnotes_;  // text, step
  std::vector<Region> columns_;
  std::vector<int> columnY_;
  int columnTop_ = 0;
  // An index into columns_ and columnY_; -1 means that none is chosen and blocks use the full
  // width.
  int column_ = -1;
};

}  // namespace

// The first screen row below the header.
int BodyTop(const Theme& theme, int headerRows) { return theme.marginTop + headerRows; }
// Two rows are kept free at the bottom with a footer and one without. On 25 rows, a top margin of
// 1, a header of 3 and a footer leave 25 - 4 - 2 = 19.
int BodyHeight(const Theme& theme, int headerRows) {
  return kRows - BodyTop(theme, headerRows) - (theme.footer ? 2 : 1);
}

// "Q&A: Part 2" gives "qa-part-2": ASCII letters are lowered, blanks become hyphens and other
// ASCII signs are dropped. Bytes of 0x80 and up stay as they are, so accented letters keep their
// case. Equal headings give equal anchors; nothing is added to tell them apart.
std::string AnchorOf(const std::string& utf8) {
  std::string out;
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') out += ch;
    else if (c == ' ') out += '-';
    else if (c >= 0x80) out += ch;
  }
  return out;
}

Place PlaceOf(cmark_node* node, const SourceLines& lines) {
  const int line = cmark_node_get_start_line(node);
  const int col = cmark_node_get_start_column(node);
  if (line <= 0) return {};
  return {line, lines.CharColumn(line, std::max(col, 1))};
}

// Gives the trimmed comments only if the block holds nothing else but blanks. Any other text, or a
// comment that is not closed, gives an empty list, even when good comments came before it.
std::vector<std::string> CommentsOf(const std::string& html) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (;;) {
    const size_t open = html.find("<!--", pos);
    if (open == std::string::npos) break;
    if (Trim(html.substr(pos, open - pos)) != "") return {};
    const size_t close = html.find("-->", open + 4);
    if (close == std::string::npos) return {};
    out.push_back(Trim(html.substr(open + 4, close - open - 4)));
    pos = close + 3;
  }
  if (Trim(html.substr(pos)) != "") return {};
  return out;
}

SlideDraft LayOutSlide(const std::vector<cmark_node*>& blocks, Place at, LayoutContext& context) {
  Slide slide(context, at);
  return slide.Run(blocks);
}

}  // namespace loomer::markdown
