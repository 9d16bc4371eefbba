// Themes of Markdown decks: the colour of every element, margins, the
// title style, box lines, the transition between slides, the footer, and
// what to do with a slide too tall or a character the PC cannot show. Three
// are built in (themes/*.toml); a deck may name a theme file of its own,
// which starts from a built-in one (`base`) and changes what it gives.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace loomer::markdown {

enum class Element {
  kBackground, kText, kTitleBar, kHeading1, kHeading2, kHeading3, kHeading, kEmphasis, kStrong, kStrike,
  kCode, kCodeBlock, kCodeBorder, kLink, kFootnote, kQuote, kQuoteBar, kBullet, kRule, kTable, kTableBorder,
  kTableHeader, kImage, kFooter, kMenu, kMenuHighlight, kTitle, kSubtitle, kByline,
  kCount
};
// The key of each element in a theme's [colours] table.
const char* ElementKey(Element e);

struct Theme {
  std::string name;
  std::string description;
  uint8_t colours[static_cast<int>(Element::kCount)] = {};
  int marginLeft = 4;
  int marginRight = 4;
  int marginTop = 1;
  std::string titleStyle = "bar";  // "bar": a full-width bar; "line": a heading line underlined
  std::string box = "single";      // "single" or "double"
  std::vector<std::string> bullets = {"•", "○", "-"};  // by nesting depth, as UTF-8
  std::string effect = "D";        // a transition letter, or "none"
  int effectSpeed = 93;
  bool footer = true;
  bool splitOverflow = true;       // false: a slide too tall is an error
  bool nearestCharacters = false;  // true: a character the PC lacks becomes the nearest one, with a warning
  int typingSpeed = 83;

  uint8_t Attr(Element e) const { return colours[static_cast<int>(e)]; }
};

// The built-in themes' names, in the order `loomer themes` lists them.
std::vector<std::string> BuiltInThemeNames();
// The TOML text of a built-in theme, or nothing.
std::optional<std::string> BuiltInThemeText(const std::string& name);

// Reads a theme's TOML text. A theme with `base` starts from that built-in
// theme; one without must give every key (the built-in ones do). False with
// the message, its line and column.
struct ThemeError {
  int line = 0;
  int column = 0;
  std::string message;
};
bool ReadTheme(const std::string& text, Theme& theme, ThemeError& error);

// A built-in theme by name.
bool BuiltInTheme(const std::string& name, Theme& theme, std::string& error);

}  // namespace loomer::markdown
