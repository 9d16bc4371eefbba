// The TOML source of a deck, line by line with the deck place of each.
#include <array>
#include <filesystem>
#include <map>
#include <set>

#include "loomer/model/names.h"
#include "loomer/sources/markdown/deck.h"
#include "pc/cp437.h"

namespace loomer::markdown {
namespace {

// A TOML basic string.
std::string Quoted(const std::string& utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    // Made unsigned for the range tests. Where char is signed, bytes of 0x80 and up would be
    // negative, fall below 0x20 and be escaped one by one; as it is they pass through and UTF-8
    // sequences stay whole.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A frame's text: braces stand for themselves.
std::string TextOf(const std::string& cp437) {
  // A single brace opens a placeholder such as the footer's {title}, so a brace that is meant as
  // text is doubled: "a{b" becomes "a{{b".
  std::string out;
  for (unsigned char c : cp437) {
    if (c == '{') out += "{{";
    else if (c == '}') out += "}}";
    else out += pc::Cp437ToUtf8(c);
  }
  return out;
}

// One decimal, with a closing ".0" dropped: 2.5 gives "2.5" and 2.0 gives "2". Finer fractions are
// rounded to that decimal by snprintf.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string s = buf;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// Characters a screen block keeps: those whose glyph reads back as the same
// code.
const std::array<bool, 256>& Blockable() {
  // Built on first use and then only read. The loop starts at 1, so code 0 stays false and Screen
  // writes it as a cell.
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c = 1; c < 256; ++c)
      t[c] = pc::UnicodeToCp437(pc::Cp437ToUnicode(static_cast<uint8_t>(c))) == c;
    return t;
  }();
  return table;
}

// The UTF-8 of every code, made once.
const std::array<std::string, 256>& Glyphs() {
  // Screen asks for a glyph per character of each frame, so the conversions are done once here and
  // looked up afterwards.
  static const std::array<std::string, 256> glyphs = [] {
    std::array<std::string, 256> g;
    for (int c = 0; c < 256; ++c) g[c] = pc::Cp437ToUtf8(static_cast<uint8_t>(c));
    return g;
  }();
  return glyphs;
}

// The order is part of the output: the first colour gets 'a', the 27th 'A'. Space is absent
// because it stands for the background colour in the grid, and the apostrophe because the colours
// go into a ''' block. There are 90 letters; colours past that go without one.
constexpr const char* kLegendLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-/:;<=>?@[]^_`{|}~";

// Writes one deck, once: Run moves the result out at its end. Run gives out the legend letters
// before it calls Frame, since Screen looks each colour up in letter_. The deck and the path are
// held by reference and must outlive the writer.
class Writer {
 public:
  Writer(const Deck& deck, const std::string& path) : deck_(deck), path_(path) {}

  DeckSource Run() {
    const Theme& t = deck_.theme;
    // Set before the first call of Legend, which gives this colour no letter.
    background_ = t.Attr(Element::kBackground);
    // Estimates that save reallocation, not limits.
    out_.text.reserve(deck_.frames.size() * 2600 + 4096);
    out_.origins.reserve(deck_.frames.size() * 60 + 64);
    // The legend: the theme's colours in the order of its elements (the same
    // letters in every deck of a theme), then those of art pictures.
    letter_.fill(0);
    // Theme colours come first, so a deck with much art uses up the spare letters and not those of
    // the theme. A colour that several elements share is given one letter, as Legend skips colours
    // it has seen.
    for (int e = 0; e < static_cast<int>(Element::kCount); ++e) Legend(t.Attr(static_cast<Element>(e)));
    // A screen is pairs of character and colour bytes, so the colours are at the odd offsets.
    for (const DeckFrame& f : deck_.frames)
      if (f.hasArt)
        for (size_t i = 1; i < f.screen.size(); i += 2)
          if (letter_[f.screen[i]] == 0) Legend(f.screen[i]);
    // Lines that belong to the deck as a whole, not to a slide, point at the deck's first
    // character.
    const Place top{1, 1};
    Line("# " + std::filesystem::path(path_).filename().string() +
             " as a Lessonloom source (loomer convert): edit it as any source,",
         top);
    Line("# or edit the deck and convert it again. docs/source-format.md tells every key.", top);
    Line("", top);
    Line("[presentation]", top);
    Line("name = " + Quoted(deck_.name), top);
    Line("exit_key = " + Quoted(deck_.exitKey), top);
    Line("esc_returns = true", top);
    Line("", top);
    Line("[defaults]", top);
    Line("attr = " + Quoted(ColourName(background_)), top);
    Line("cursor_shape = \"hidden\"", top);
    std::string legend = "legend = { ";
    bool firstEntry = true;
    // byLetter_ is in the order the letters were given out, so the same colours yield the same
    // text.
    for (const auto& [letter, attr] : byLetter_) {
      legend += std::string(firstEntry ? "" : ", ") + Quoted(std::string(1, letter)) + " = " + Quoted(ColourName(attr));
      firstEntry = false;
    }
    Line(legend + " }", top);
    // The layer is written once here; each frame that shows it names it in its own "layers" line.
    if (t.footer) {
      Line("", top);
      Line("# The footer: the deck's title, the keys, the page.", top);
      Line("[[layer]]", top);
      Line("name = \"footer\"", top);
      Line("row = 25", top);
      Line("attr = " + Quoted(ColourName(t.Attr(Element::kFooter))), top);
      std::string title = deck_.title;
      std::u32string cps;
      // At most 26 characters of the title, clear of the keys in the middle.
      std::string cut;
      int n = 0;
      for (size_t i = 0; i < title.size(); ++i) {
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). The loop stops at the
        // first byte of character 27, so no character is cut in half.
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80 && ++n > 26) break;
        cut += title[i];
      }
      std::string braced;
      // Braces are doubled after the cut, so a doubled brace neither counts twice towards the 26
      // nor gets split.
      for (char ch : cut) braced += ch == '{' ? "{{" : ch == '}' ? "}}" : std::string(1, ch);
      Line("put = [", top);
      Line("  { row = 1, align = \"left\", text = " + Quoted(" " + braced) + " },", top);
      Line("  { row = 1, align = \"centre\", text = " + Quoted(deck_.contentsKey + " contents  " + deck_.exitKey + " ends") +
               " },",
           top);
      Line("  { row = 1, align = \"right\", text = \"{title} \" },", top);
      Line("]", top);
    }
    Line("", top);
    Line("[[section]]", top);
    for (const DeckFrame& f : deck_.frames) Frame(f);
    // A member is not moved by a plain return, so the move is spelled out; it spares a copy of the
    // whole source.
    return std::move(out_);
  }

 private:
  // The one way into out_. Each call adds one line and one origin, so origins[i] is the place of
  // line i + 1. A text with a newline in it would shift the places of all lines after it.
  void Line(const std::string& text, Place at) {
    out_.text += text;
    out_.text += '\n';
    out_.origins.push_back(at);
  }
  void Legend(uint8_t attr) {
    if (attr == background_ || letter_[attr] != 0) return;
    // With the letters used up the colour stays at 0 in letter_, and Screen writes its characters
    // as separate cells.
    if (byLetter_.size() >= std::char_traits<char>::length(kLegendLetters)) return;
    // The index is the number of letters given so far, so it is read before the new pair is added.
    letter_[attr] = kLegendLetters[byLetter_.size()];
    byLetter_.emplace_back(letter_[attr], attr);
  }

  void Frame(const DeckFrame& f) {
    const Place at = f.origin;
    Line("", at);
    Line("[[section.frame]]", at);
    Line("label = " + Quoted(f.label), at);
    if (!f.title.empty()) Line("title = " + Quoted(f.title), at);
    if (f.footer) Line("layers = [\"footer\"]", at);
    Line(std::string("type = \"") + f.type + "\"", at);
    if (f.type == 'T') Line("wait = " + Number(f.wait), at);
    if (!f.effect.empty()) {
      Line("effect = " + Quoted(f.effect), at);
      // A negative speed means none was given, and the key is left out.
      if (f.effectSpeed >= 0) Line("effect_speed = " + std::to_string(f.effectSpeed), at);
    }
    if (!f.hotkey.empty()) Line("hotkey = " + Quoted(f.hotkey), at);
    if (f.stop) Line("next = \"stop\"", at);
    if (!f.typed.empty()) {
      Line("text = " + Quoted(TextOf(f.typed)), at);
      Line("typed = true", at);
      Line("typing_speed = " + std::to_string(f.typingSpeed), at);
      Line("text_attr = " + Quoted(ColourName(f.typedAttr)), at);
      Line("cursor = [" + std::to_string(f.cursorColumn) + ", " + std::to_string(f.cursorRow) + "]", at);
      Line("cursor_shape = \"underline\"", at);
    }
    if (!f.notes.empty()) Line("notes = " + Quoted(f.notes), at);
    if (f.basePrevious) Line("base = \"previous\"", at);
    // Must come before the menu: in TOML a key after the [section.frame.menu] header would belong
    // to that table and not to the frame.
    Screen(f, at);
    if (f.menu) {
      Line("", at);
      Line("[section.frame.menu]", at);
      const DeckFrame::Menu& m = *f.menu;
      Line("box = [" + std::to_string(m.left) + ", " + std::to_string(m.top) + ", " + std::to_string(m.right) + ", " +
               std::to_string(m.bottom) + "]",
           at);
      Line("highlight = " + Quoted(ColourName(m.highlight)), at);
      Line("choices = [", at);
      // The same keys in the same order as the layout's Menu draws in front of the items, so the
      // two strings must change together. The third target gets "3", the tenth "A".
      const char* keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
      for (size_t i = 0; i < m.targets.size(); ++i)
        Line("  { key = \"" + std::string(1, keys[i]) + "\", go = " + Quoted(m.targets[i]) + " },", at);
      Line("]", at);
    }
  }

  // Splits the frame's 80 by 25 cells into three parts: text rows, rows of legend letters, and a
  // list of cells that fit neither. The text and colour rows line up by column, which is why a
  // blank goes into both wherever a cell is listed apart.
  void Screen(const DeckFrame& f, Place at) {
    // Characters in a block (what a block cannot hold as cells below), the
    // colours as a grid of legend letters.
    std::vector<std::string>& text = text_;
    std::vector<std::string>& colours = colours_;
    std::vector<std::string>& cells = cells_;
    text.resize(25);
    colours.resize(25);
    // The strings are cleared, not replaced, so they keep their memory from one frame to the next.
    for (std::string& l : text) l.clear();
    for (std::string& l : colours) l.clear();
    cells.clear();
    bool literal = true;
    const std::array<std::string, 256>& glyphs = Glyphs();
    const std::array<bool, 256>& blockable = Blockable();
    for (int row = 0; row < 25; ++row) {
      std::string& line = text[row];
      std::string& col = colours[row];
      // Only up to the last cell that shows a character or a colour.
      int end = 0;
      // Searches from the right and stops at the first cell that is not a background blank. A row
      // whose last such cell is at column 9 gets end = 10; a blank row gets 0 and yields empty
      // lines.
      for (int c = 79; c >= 0 && end == 0; --c) {
        const size_t o = static_cast<size_t>(row * 80 + c) * 2;
        if (f.screen[o] != ' ' || f.screen[o + 1] != background_) end = c + 1;
      }
      for (int c = 0; c < end; ++c) {
        const size_t o = static_cast<size_t>(row * 80 + c) * 2;
        const uint8_t ch = f.screen[o];
        const uint8_t attr = f.screen[o + 1];
        const char letter = letter_[attr];
        const bool lettered = attr == background_ || letter != 0;
        // Cells count columns and rows from 1 and give character and colour as numbers: code 0 in
        // colour 7 at the top left is [1, 1, 0, 7].
        if (!blockable[ch] || !lettered) {
          cells.push_back("[" + std::to_string(c + 1) + ", " + std::to_string(row + 1) + ", " + std::to_string(ch) +
                          ", " + std::to_string(attr) + "]");
          line += ' ';
          col += ' ';
          continue;
        }
        if (ch >= 0x20 && ch < 0x7F) {
          line += static_cast<char>(ch);
        } else {
          line += glyphs[ch];
        }
        // The background is written as a blank, so it can be trimmed from the end of the row like
        // any other blank.
        col += attr == background_ ? ' ' : letter;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      while (!col.empty() && col.back() == ' ') col.pop_back();
      // Three apostrophes would end a literal block early, and nothing can be escaped inside one.
      // One such row switches the whole screen to a """ block with escapes.
      if (line.find("'''") != std::string::npos) literal = false;
    }
    auto block = [&](const std::string& key, std::vector<std::string>& lines, bool lit) {
      // Empty rows at the bottom are dropped, while those above a used row stay, since a row's
      // position in the block is its row on the screen.
      size_t used = lines.size();
      while (used > 0 && lines[used - 1].empty()) --used;
      if (used == 0) {
        Line(key + " = \"\"", at);
        return;
      }
      // The rows start on the next line because TOML drops a newline that directly follows the
      // opening quotes.
      Line(key + (lit ? " = '''" : " = \"\"\""), at);
      for (size_t i = 0; i < used; ++i) {
        std::string l = lines[i];
        if (!lit) {
          std::string esc;
          for (char ch : l) {
            // Only these two have a meaning inside the """ form. Escaping each quote also keeps
            // three in a row from closing the block.
            if (ch == '\\' || ch == '"') esc += '\\';
            esc += ch;
          }
          l = esc;
        }
        Line(l, at);
      }
      Line(lit ? "'''" : "\"\"\"", at);
    };
    block("screen", text, literal);
    bool anyColour = false;
    for (const std::string& c : colours) anyColour = anyColour || !c.empty();
    // Literal without a check, as neither a legend letter nor a blank is an apostrophe.
    if (anyColour) block("colours", colours, true);
    if (!cells.empty()) {
      Line("cells = [", at);
      for (const std::string& c : cells) Line("  " + c + ",", at);
      Line("]", at);
    }
  }

  const Deck& deck_;
  const std::string& path_;
  uint8_t background_ = 0;
  std::vector<std::pair<char, uint8_t>> byLetter_;  // the legend, in letter order
  std::array<char, 256> letter_{};   // the same by colour; 0 for none
  std::vector<std::string> text_, colours_, cells_;  // one frame's blocks, kept for the next
  DeckSource out_;
};

}  // namespace

DeckSource WriteDeckSource(const Deck& deck, const std::string& path) { return Writer(deck, path).Run(); }

}  // namespace loomer::markdown
