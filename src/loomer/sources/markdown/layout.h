// Laying out one slide of a Markdown deck on the 80x25 screen: its title,
// its blocks (paragraphs, lists, quotes, code, tables, rules, pictures) in
// the theme's colours and margins, and the commands of its comments
// (pauses, waits, typed text, a menu, columns, alignment, notes). The body
// is laid out as a strip as tall as it needs; the deck cuts it into screens.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "loomer/sources/markdown/text.h"
#include "loomer/sources/markdown/theme.h"

struct cmark_node;

namespace loomer::markdown {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A cell of the strip; step is the reveal step from which it shows (-1: not
// drawn, the background shows).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0;
  int16_t step = -1;
};
using Row = std::array<Cell, kColumns>;

// How a step of the slide ends.
struct StepEnd {
  enum Kind { kNone, kKey, kTimed } kind = kNone;
  double seconds = 0;
};

// A line typed in at its step, where it stands in the strip.
struct TypedLine {
  int row = 0;
  int column = 0;  // 0-based
  std::string text;  // code page 437
  uint8_t attr = 0;
  int speed = 83;
};

// A menu on the slide: a box in the strip whose items branch to headings.
struct MenuDraft {
  int top = 0, bottom = 0;   // strip rows of the box's borders
  int left = 0, right = 0;   // 0-based columns of the borders
  int step = 0;
  std::vector<std::pair<std::string, Place>> targets;  // heading anchors ("intro"), item places
};

struct SlideDraft {
  Place at;
  std::string title;      // code page 437 ("" when the slide has no heading to its name)
  std::string titleUtf8;  // the same as written
  int titleLevel = 0;
  std::vector<std::string> anchors;  // the anchors of the slide's headings
  std::vector<Row> header;           // the title, drawn at the top of every screen of the slide
  std::vector<Row> headerContinued;  // the same with "(continued)"
  std::vector<Row> body;
  std::vector<int> breaks;  // body rows at which a block starts: good places to cut
  std::vector<StepEnd> steps;
  std::map<int, TypedLine> typed;  // step -> its typed line
  std::optional<MenuDraft> menu;
  std::string notes;  // the speaker's notes, UTF-8
  std::string effect;  // "" the theme's
  int effectSpeed = -1;
  bool skip = false;
  bool empty = true;  // no block at all
  // A slide of one art picture as wide as the screen: the picture alone.
  bool wholeScreenArt = false;
  bool hasArt = false;  // an art picture brings colours of its own
  std::vector<uint8_t> art;  // kRows * kColumns cells, character and colour
};

struct LayoutContext {
  const Theme& theme;
  const SourceLines& lines;
  PcText& pc;
  std::vector<Note>& warnings;
  std::string deckDir;              // art files are named from here
  std::vector<std::string>& inputs;  // art files read
};

// Top and height of the body on the screen, for a slide whose header has
// headerRows rows.
int BodyTop(const Theme& theme, int headerRows);
int BodyHeight(const Theme& theme, int headerRows);

// The GitHub-style anchor of a heading's text ("Why a PC?" -> "why-a-pc").
std::string AnchorOf(const std::string& utf8);

SlideDraft LayOutSlide(const std::vector<cmark_node*>& blocks, Place at, LayoutContext& context);

// The place of a node in the deck.
Place PlaceOf(cmark_node* node, const SourceLines& lines);
// The comments (text inside <!-- -->) of an HTML block, trimmed.
std::vector<std::string> CommentsOf(const std::string& html);

}  // namespace loomer::markdown
