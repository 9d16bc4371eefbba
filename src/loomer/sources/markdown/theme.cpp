/*
 * Reads themes from TOML into a Theme and reports the first fault with its line and column. A
 * theme with a base is read in two layers: the built-in theme fills the Theme first, then the
 * file's own keys overwrite what they name. The helpers check one value each and throw on a bad
 * one; ReadTheme catches that and turns it into a false result, so no Fault leaves it. Built-in
 * themes go through the same reader as a deck's own.
 */
#include "loomer/sources/markdown/theme.h"

#include <toml++/toml.h>

#include "loomer/model/names.h"
#include "pc/cp437.h"

namespace loomer::markdown {
namespace {

struct BuiltIn {
  const char* name;
  const char* text;
};
// themes/*.toml, read into the program when it is built.
#include "markdown_themes.inc"

// Indexed by Element, so the order must match the enum exactly. The assertion below compares only
// the counts; two swapped keys would compile and exchange their colours.
constexpr const char* kElementKeys[] = {
    "background", "text", "title_bar", "heading1", "heading2", "heading3", "heading", "emphasis", "strong",
    "strike", "code", "code_block", "code_border", "link", "footnote", "quote", "quote_bar", "bullet", "rule",
    "table", "table_border", "table_header", "image", "footer", "menu", "menu_highlight", "title", "subtitle",
    "byline"};
static_assert(std::size(kElementKeys) == static_cast<size_t>(Element::kCount));

// Carries an error from any depth of the reading up to ReadTheme, which catches it.
struct Fault {
  ThemeError error;
};
[[noreturn]] void FailAt(const toml::node& node, const std::string& message) {
  throw Fault{{static_cast<int>(node.source().begin.line), static_cast<int>(node.source().begin.column), message}};
}

// The type is checked before the value is dereferenced, since toml++ gives an empty optional when
// the type does not fit. IntValue and BoolValue keep the same order.
std::string StringValue(const toml::node& node, const char* key) {
  if (!node.is_string()) FailAt(node, std::string("\"") + key + "\" is a string");
  return *node.value<std::string>();
}
int IntValue(const toml::node& node, const char* key, int min, int max) {
  if (!node.is_integer()) FailAt(node, std::string("\"") + key + "\" is a whole number");
  // The range is checked on the 64-bit value, before the cast to int could change it.
  const int64_t v = *node.value<int64_t>();
  if (v < min || v > max)
    FailAt(node, std::string("\"") + key + "\" is " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int>(v);
}
bool BoolValue(const toml::node& node, const char* key) {
  if (!node.is_boolean()) FailAt(node, std::string("\"") + key + "\" is true or false");
  return *node.value<bool>();
}
// Builds the list of choices while comparing, so that a failed match can quote them all: "box" is
// "single" or "double", not "triple".
std::string Choice(const toml::node& node, const char* key, std::initializer_list<const char*> choices) {
  const std::string v = StringValue(node, key);
  std::string list;
  for (const char* c : choices) {
    if (v == c) return v;
    list += std::string(list.empty() ? "" : " or ") + "\"" + c + "\"";
  }
  FailAt(node, std::string("\"") + key + "\" is " + list + ", not \"" + v + "\"");
}

// One glyph of code page 437, as UTF-8.
std::string Glyph(const toml::node& node, const char* what) {
  const std::string s = StringValue(node, what);
  std::u32string cps;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    cps += cp;
    i += n;
  }
  if (cps.size() != 1 || pc::UnicodeToCp437(cps[0]) < 0)
    FailAt(node, std::string(what) + " is one character the PC can show, not \"" + s + "\"");
  return s;
}

// Writes only the fields whose keys are in the table, which is what lets a file change a few
// things and keep the rest of its base. A key it does not know is an error, so a misspelt one is
// not passed over.
void Apply(const toml::table& t, Theme& theme) {
  for (const auto& [k, v] : t) {
    const std::string key(k.str());
    if (key == "name") {
      theme.name = StringValue(v, "name");
    } else if (key == "description") {
      theme.description = StringValue(v, "description");
    } else if (key == "base") {
      // Read before the rest (ReadTheme).
    } else if (key == "margin_left") {
      theme.marginLeft = IntValue(v, "margin_left", 0, 20);
    } else if (key == "margin_right") {
      theme.marginRight = IntValue(v, "margin_right", 0, 20);
    } else if (key == "margin_top") {
      theme.marginTop = IntValue(v, "margin_top", 0, 5);
    } else if (key == "title_style") {
      theme.titleStyle = Choice(v, "title_style", {"bar", "line"});
    } else if (key == "box") {
      theme.box = Choice(v, "box", {"single", "double"});
    } else if (key == "bullets") {
      const toml::array* a = v.as_array();
      if (a == nullptr || a->empty() || a->size() > 6) FailAt(v, "\"bullets\" is a list of 1 to 6 characters");
      // The list replaces the bullets of the base as a whole; it is not merged with them by depth.
      theme.bullets.clear();
      for (const toml::node& b : *a) theme.bullets.push_back(Glyph(b, "a bullet"));
    } else if (key == "effect") {
      const std::string e = StringValue(v, "effect");
      // Letters are case-sensitive: "h" and "H" are both accepted as different effects, while "d"
      // is refused though "D" is not.
      if (e != "none" && (e.size() != 1 || std::string("ABDHLRTVahv").find(e[0]) == std::string::npos))
        FailAt(v, "\"effect\" is one of A B D H L R T V a h v, or \"none\"");
      theme.effect = e;
    } else if (key == "effect_speed") {
      theme.effectSpeed = IntValue(v, "effect_speed", 0, 255);
    } else if (key == "footer") {
      theme.footer = BoolValue(v, "footer");
    } else if (key == "overflow") {
      theme.splitOverflow = Choice(v, "overflow", {"split", "error"}) == "split";
    } else if (key == "unknown_characters") {
      theme.nearestCharacters = Choice(v, "unknown_characters", {"error", "nearest"}) == "nearest";
    } else if (key == "typing_speed") {
      theme.typingSpeed = IntValue(v, "typing_speed", 0, 255);
    } else if (key == "colours" || key == "colors") {
      const toml::table* c = v.as_table();
      if (c == nullptr) FailAt(v, "\"colours\" is a table of element = colour");
      for (const auto& [ck, cv] : *c) {
        const std::string name(ck.str());
        int found = -1;
        for (size_t i = 0; i < std::size(kElementKeys); ++i)
          if (name == kElementKeys[i]) found = static_cast<int>(i);
        if (found < 0) {
          std::vector<std::string> names(std::begin(kElementKeys), std::end(kElementKeys));
          FailAt(cv, "unknown element \"" + name + "\" in \"colours\"" + DidYouMean(name, names));
        }
        // A colour may be text or a number from 0 to 255, taken as the attribute byte itself. Any
        // other type, a number out of range or text that ParseColour refuses leaves attr empty and
        // ends in the one message below.
        std::optional<uint8_t> attr;
        if (cv.is_string()) attr = ParseColour(*cv.value<std::string>());
        if (cv.is_integer() && *cv.value<int64_t>() >= 0 && *cv.value<int64_t>() <= 255)
          attr = static_cast<uint8_t>(*cv.value<int64_t>());
        if (!attr) FailAt(cv, "\"" + name + "\" is a colour (\"yellow on blue\")");
        theme.colours[found] = *attr;
      }
    } else {
      std::vector<std::string> names = {"name", "description", "base", "margin_left", "margin_right",
                                        "margin_top", "title_style", "box", "bullets", "effect",
                                        "effect_speed", "footer", "overflow", "unknown_characters",
                                        "typing_speed", "colours"};
      FailAt(v, "unknown theme key \"" + key + "\"" + DidYouMean(key, names));
    }
  }
}

}  // namespace

// kCount is no element: it would index one past the end of the table.
const char* ElementKey(Element e) { return kElementKeys[static_cast<int>(e)]; }

std::vector<std::string> BuiltInThemeNames() {
  std::vector<std::string> out;
  for (const BuiltIn& b : kBuiltInThemes) out.push_back(b.name);
  return out;
}

std::optional<std::string> BuiltInThemeText(const std::string& name) {
  for (const BuiltIn& b : kBuiltInThemes)
    if (name == b.name) return std::string(b.text);
  return std::nullopt;
}

// Theme is not reset first: a field that neither the base nor the text names keeps what the caller
// had in it, such as the defaults of a fresh Theme. When the result is false, theme may already be
// partly changed.
bool ReadTheme(const std::string& text, Theme& theme, ThemeError& error) {
  toml::table t;
  try {
    t = toml::parse(text);
  } catch (const toml::parse_error& e) {
    error = {static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
             std::string(e.description())};
    return false;
  }
  try {
    // The base has to be read before Apply, or it would overwrite the file's own values.
    if (const toml::node* b = t.get("base")) {
      const std::string base = StringValue(*b, "base");
      const std::optional<std::string> baseText = BuiltInThemeText(base);
      if (!baseText) FailAt(*b, "unknown base theme \"" + base + "\"" + DidYouMean(base, BuiltInThemeNames()));
      ThemeError inner;
      // The inner error's line and column belong to the built-in text, not to the file being read,
      // so the fault is placed at the "base" key instead.
      if (!ReadTheme(*baseText, theme, inner)) FailAt(*b, "the built-in theme " + base + " is damaged");
    }
    Apply(t, theme);
    // Without a base there is nothing to fill a missing colour, which would stay at whatever theme
    // held. Only colours are demanded here; the other keys may be left out.
    if (t.get("base") == nullptr) {
      const toml::table* c = t["colours"].as_table();
      for (size_t i = 0; i < std::size(kElementKeys); ++i)
        if (c == nullptr || c->get(kElementKeys[i]) == nullptr)
          throw Fault{{1, 1,
                       std::string("the theme gives no colour for \"") + kElementKeys[i] +
                           "\" (give every element, or base = \"classic\" to start from a built-in theme)"}};
    }
  } catch (const Fault& f) {
    error = f.error;
    return false;
  }
  return true;
}

// An unknown name is refused before theme is touched.
bool BuiltInTheme(const std::string& name, Theme& theme, std::string& error) {
  const std::optional<std::string> text = BuiltInThemeText(name);
  if (!text) {
    error = "unknown theme \"" + name + "\"" + DidYouMean(name, BuiltInThemeNames());
    return false;
  }
  ThemeError e;
  if (!ReadTheme(*text, theme, e)) {
    error = "the built-in theme " + name + " is damaged: " + e.message;
    return false;
  }
  return true;
}

}  // namespace loomer::markdown
