// Reading one [[section.frame]] table into its stored records.
#include <cmath>

#include "loomer/build.h"
#include "loomer/names.h"
#include "loomer/source_reading.h"

namespace loomer {
namespace {

using namespace runfile;

// Sets or clears one bit of the byte at offset and leaves the other seven as they are. Bits count
// from 0 at the low end, so bit 3 is the mask 8. Passing false clears the bit, so a caller can
// hand over a yes/no option directly.
void SetBit(uint8_t* record, int offset, int bit, bool on) {
  if (on)
    record[offset] = static_cast<uint8_t>(record[offset] | (1u << bit));
  else
    record[offset] = static_cast<uint8_t>(record[offset] & ~(1u << bit));
}

// Reads where a frame leads to. allowEnd picks one of two vocabularies: with it, "end", "stop" and
// a { section = N } table have their own meaning; without it, only "none" has. A reserved word of
// the other vocabulary is read as a plain label, so back = "end" means a frame labelled "end".
LinkSpec ReadLink(const toml::node& node, const char* what, bool allowEnd) {
  LinkSpec link;
  // The node is kept with the link, so a label that turns out wrong later can still be reported at
  // its place in the source.
  link.where = &node;
  if (node.is_table()) {
    const toml::table& t = *node.as_table();
    CheckKeys(t, {"section"}, what);
    const toml::node* s = Find(t, "section");
    // A table is refused both when it lacks "section" and when this link may not leave the
    // section, with the same message.
    if (s == nullptr || !allowEnd)
      Fail(node, std::string(what) + " takes a label, \"end\", \"stop\" or { section = N }");
    link.kind = LinkSpec::kSection;
    link.section = static_cast<int>(IntOf(*s, 1, 254, "a section number"));
    return link;
  }
  const std::string& s = StringOf(node, what);
  if (allowEnd && s == "end")
    link.kind = LinkSpec::kEnd;
  else if (allowEnd && s == "stop")
    link.kind = LinkSpec::kStop;
  else if (!allowEnd && s == "none")
    link.kind = LinkSpec::kNone;
  else {
    // Whether the label exists is not checked here: it may belong to a frame that comes further
    // down in the source.
    link.kind = LinkSpec::kLabel;
    link.label = s;
  }
  return link;
}

// Turns [[NOTE, MILLISECONDS], ...] into two parallel tables in the draft, one of 16-bit
// frequencies and one of duration codes, with the number of notes in the pace byte. Places after
// the last note are left as they were, so the count is what tells where the tune ends.
void ReadTune(const toml::node& node, FrameDraft& d) {
  const toml::array& notes = ArrayOf(node, "\"tune\"");
  if (notes.size() > static_cast<size_t>(kTuneNotes))
    Fail(node, "a tune holds at most 65 notes, this one has " + std::to_string(notes.size()));
  // Counts from 1 because the messages name notes that way; the tables count from 0, hence i - 1
  // where they are written.
  int i = 0;
  for (const toml::node& n : notes) {
    ++i;
    const toml::array& pair = ArrayOf(n, "a note");
    if (pair.size() != 2) Fail(n, "note " + std::to_string(i) + " must be [NOTE, MILLISECONDS]");
    const toml::node& what = *pair.get(0);
    int freqHz = 0;
    std::string noteName;
    // A number is taken as the frequency itself, anything else must be a note name. noteName is
    // filled in both cases, as the duration message below quotes it.
    if (what.is_integer()) {
      freqHz = static_cast<int>(IntOf(what, 0, 65535, "a frequency"));
      noteName = std::to_string(freqHz) + " Hz";
    } else {
      noteName = StringOf(what, "a note");
      auto f = NoteFrequencyHz(noteName);
      if (!f)
        Fail(what, "note " + std::to_string(i) + ": unknown note \"" + noteName +
                       "\" (write \"A4\", \"C#5\", \"rest\" or a frequency)");
      freqHz = *f;
    }
    const toml::node& ms = *pair.get(1);
    const int64_t durationMs = IntOf(ms, 0, 100000, "a duration");
    // The record holds a code, not milliseconds, and a length without an exact code is refused
    // instead of being rounded, so the author hears what was written or gets a hint.
    auto code = DurationCodeFor(durationMs);
    if (!code)
      Fail(ms, "note " + std::to_string(i) + " (" + noteName + ", " + std::to_string(durationMs) +
                   " ms): no duration code lasts exactly that long " + DurationHint(durationMs));
    // A frequency takes two bytes and a duration one: the third note (i = 3) goes to offset 4 of
    // the frequencies and to index 2 of the durations.
    Put16(d.tuneFrequencies, (i - 1) * 2, freqHz);
    d.tuneDurations[i - 1] = *code;
  }
  // The same byte holds the typing speed or a tone's duration in other frames. The size check
  // above keeps the count at 65 or less, so it fits; an empty tune stores 0.
  d.record[fr::pace] = static_cast<uint8_t>(notes.size());
}

// Writes one choice into slot entry of the menu record, entries counting from 1. The frame's type
// must already be in d.record, since which keys a choice can have depends on it.
void ReadChoice(const toml::table& c, int entry, FrameDraft& d) {
  CheckKeys(c, {"key", "go", "section", "action", "target", "slot"}, "a choice");
  const int at = mr::Choice(entry);
  if (const toml::node* k = Find(c, "key")) {
    // A choice without "key" passes: the key byte is then simply not written.
    if (k->is_integer()) {
      d.menu[at + mr::choiceKey] = static_cast<uint8_t>(IntOf(*k, 0, 255, "a choice key"));
    } else {
      auto code = ChoiceKeyCode(KeyOf(*k));
      if (!code)
        Fail(*k,
             "the key \"" + KeyName(KeyOf(*k)) + "\" cannot be a choice key: use a letter, a digit, Esc or F1 to F10");
      // A number stores any byte; a key given by name must be one the menu
      // can take.
      if (const std::string problem = ChoiceKeyProblem(d.record[fr::frameType], *code); !problem.empty())
        Fail(*k, "choice " + std::to_string(entry) + ": " + problem + ", so this choice could never be taken by it" +
                     (d.record[fr::frameType] == 'M' ? " (write a letter, a digit or Esc)" : " (write another key)"));
      d.menu[at + mr::choiceKey] = *code;
    }
  }
  // Counts the ways of acting that were given, so that two of them are refused and so is none. The
  // bytes may be written before the count is checked; that does no harm, because a wrong count
  // ends in Fail.
  int actions = 0;
  if (const toml::node* g = Find(c, "go")) {
    ++actions;
    d.menu[at + mr::choiceAction] = 'S';
    // Only the action letter is stored for now. The label waits in choiceLinks with its slot and
    // its node, because the frame it names may not have been read yet.
    d.choiceLinks.push_back({entry, StringOf(*g, "\"go\""), g});
  }
  if (const toml::node* s = Find(c, "section")) {
    ++actions;
    d.menu[at + mr::choiceAction] = 'F';
    // Here the target is a section number, known at once, so unlike "go" it needs no later
    // look-up.
    Put32(d.menu, at + mr::choiceTarget, static_cast<int32_t>(IntOf(*s, 0, 99, "a section number")));
  }
  // Besides the two words, a single character is stored as the action byte itself, so action = "X"
  // gives the same byte as action = "exit".
  if (const toml::node* a = Find(c, "action")) {
    ++actions;
    const std::string& s = StringOf(*a, "\"action\"");
    if (s == "exit")
      d.menu[at + mr::choiceAction] = 'X';
    else if (s == "quit")
      d.menu[at + mr::choiceAction] = 'Q';
    else if (s.size() == 1)
      d.menu[at + mr::choiceAction] = static_cast<uint8_t>(s[0]);
    else
      Fail(*a, "unknown action \"" + s + "\" (write go = \"label\", section = N, action = \"exit\" or \"quit\")");
  }
  if (actions > 1) Fail(c, "a choice has one action: go, section or action");
  if (actions == 0)
    Fail(c,
         "choice " + std::to_string(entry) +
             " does nothing: give it go = \"label\" (run frames of this section), section = N (play section file N), "
             "action = \"exit\" or action = \"quit\"");
  // Comes after "section" so that an explicit target replaces the number stored there. It does not
  // count as an action, so it cannot stand alone.
  if (const toml::node* t = Find(c, "target"))
    Put32(d.menu, at + mr::choiceTarget, static_cast<int32_t>(IntOf(*t, INT32_MIN, INT32_MAX, "\"target\"")));
}

// Fills the menu record from a [section.frame.menu] table. 'M', 'H' and 'K' frames share one
// record layout but use its bytes differently, so the frame type decides which keys are accepted
// and which defaults are stored.
void ReadMenu(const toml::table& m, FrameDraft& d) {
  CheckKeys(m, {"box", "default", "row", "span", "items", "wrap", "padded", "stay", "highlight", "choices"}, "a menu");
  d.hasMenu = true;
  const uint8_t type = d.record[fr::frameType];
  // A key of another kind of menu would be stored where this one reads
  // something else, or not read at all.
  const struct {
    // Each row gives a key, the frame types that may use it and the words that end the message.
    // Keys missing from this table, such as "default", "stay" and "choices", are accepted for the
    // three kinds of menu.
    const char* key;
    const char* types;
    const char* instead;
  } kOwnKeys[] = {{"box", "M", "'H' and 'K' menus have no box"},
                  {"row", "HK", "an 'M' menu is placed with box = [left, top, right, bottom]"},
                  {"span", "H", "only 'H' menus have a span"},
                  {"items", "H", "only 'H' menus have item places"},
                  {"wrap", "H", "only the 'H' menu's highlight wraps; the 'M' bar always does"},
                  {"padded", "H", "only 'H' menus have padding"}};
  for (const auto& k : kOwnKeys)
    if (const toml::node* n = Find(m, k.key);
        n && std::string(k.types).find(static_cast<char>(type)) == std::string::npos)
      Fail(*n, "\"" + std::string(k.key) + "\" is not for a '" + std::string(1, static_cast<char>(type)) +
                   "' menu: " + k.instead);
  if (const toml::node* b = Find(m, "box")) {
    const toml::array& a = ArrayOf(*b, "\"box\"");
    if (a.size() != 4) Fail(*b, "\"box\" is [left, top, right, bottom]");
    const int left = static_cast<int>(IntOf(*a.get(0), 1, 80, "the box's left column"));
    const int top = static_cast<int>(IntOf(*a.get(1), 1, 25, "the box's top row"));
    const int right = static_cast<int>(IntOf(*a.get(2), 1, 80, "the box's right column"));
    const int bottom = static_cast<int>(IntOf(*a.get(3), 1, 25, "the box's bottom row"));
    // The borders take a column and a row on each side, so something must lie between them: with
    // left = 10, right must be 12 or more.
    if (right < left + 2) Fail(*b, "the box's right border must lie at least 2 columns right of its left border");
    if (bottom < top + 2) Fail(*b, "the box must hold at least one item row");
    // The rows between the borders are the item rows: top 1 and bottom 25 leave 25 - 1 - 1 = 23.
    if (bottom - top - 1 > kMenuChoices) Fail(*b, "a menu holds at most 23 items");
    d.menu[mr::menuLeft] = static_cast<uint8_t>(left);
    d.menu[mr::menuTop] = static_cast<uint8_t>(top);
    d.menu[mr::menuRight] = static_cast<uint8_t>(right);
    d.menu[mr::menuBottom] = static_cast<uint8_t>(bottom);
  }
  // The 1 is only for an 'M' menu that leaves "default" out; an explicit default = 0 is kept as 0.
  if (auto v = GetInt(m, "default", 0, 255))
    d.menu[mr::defaultChoice] = static_cast<uint8_t>(*v);
  else if (type == 'M')
    d.menu[mr::defaultChoice] = 1;
  // Shares the top byte with "box". The two cannot meet, because the table above allows "box" only
  // for 'M' and "row" only for 'H' and 'K'.
  if (auto v = GetInt(m, "row", 1, 25)) d.menu[mr::menuTop] = static_cast<uint8_t>(*v);
  // A horizontal menu spans the full width unless told otherwise. This must stay before "span",
  // which overwrites both columns.
  if (type == 'H') {
    d.menu[mr::menuLeft] = 1;
    d.menu[mr::menuRight] = 80;
  }
  if (const toml::node* s = Find(m, "span")) {
    const toml::array& a = ArrayOf(*s, "\"span\"");
    if (a.size() != 2) Fail(*s, "\"span\" is [leftmost, rightmost]");
    d.menu[mr::menuLeft] = static_cast<uint8_t>(IntOf(*a.get(0), 1, 80, "a column"));
    d.menu[mr::menuRight] = static_cast<uint8_t>(IntOf(*a.get(1), 1, 80, "a column"));
  }
  if (const toml::node* it = Find(m, "items")) {
    const toml::array& a = ArrayOf(*it, "\"items\"");
    if (a.size() > static_cast<size_t>(kItemPlaces)) Fail(*it, "a horizontal menu holds at most 20 items");
    int i = 0;
    for (const toml::node& p : a) {
      const toml::array& pair = ArrayOf(p, "an item place");
      if (pair.size() != 2) Fail(p, "an item place is [start column, width]");
      const int start = static_cast<int>(IntOf(*pair.get(0), 1, 80, "a start column"));
      const int width = static_cast<int>(IntOf(*pair.get(1), 1, 80, "a width"));
      // The last column is start + width - 1: start 71 with width 10 ends at 80 and fits, start 72
      // would end at 81.
      if (start + width - 1 > 80) Fail(p, "the item runs past column 80");
      // Places are stored as pairs of bytes, start then width, so the third item (i = 2) takes
      // bytes 4 and 5.
      d.itemPlaces[i * 2] = static_cast<uint8_t>(start);
      d.itemPlaces[i * 2 + 1] = static_cast<uint8_t>(width);
      ++i;
    }
  }
  // Two options share one byte: padded is 1, wrap is 2, both together 3. The byte is written for
  // the other menu kinds too, where it comes out as 0 because they may not give these keys.
  uint8_t options = 0;
  if (GetBool(m, "wrap", false)) options += 2;
  if (GetBool(m, "padded", false)) options += 1;
  d.menu[mr::hOptions] = options;
  d.menu[mr::stayFlag] = GetBool(m, "stay", false) ? 1 : 0;
  if (const toml::node* h = Find(m, "highlight")) d.menu[mr::highlightAttr] = ColourOf(*h);
  if (const toml::node* cs = Find(m, "choices")) {
    // Slots fill from 1 in source order. A "slot" moves the counter, and the choices after it go
    // on from there: slot = 5 is followed by 6 and 7.
    int entry = 0;
    for (const toml::node& c : ArrayOf(*cs, "\"choices\"")) {
      const toml::table& t = TableOf(c, "a choice");
      if (const toml::node* slot = Find(t, "slot"))
        entry = static_cast<int>(IntOf(*slot, 1, kMenuChoices, "\"slot\""));
      else
        ++entry;
      // Catches what the range of "slot" cannot: a choice without a slot that follows slot 23
      // would be number 24 and lie past the last one.
      if (entry > kMenuChoices) Fail(c, "a menu holds at most 23 choices");
      ReadChoice(t, entry, d);
    }
  }
}

// Reads a table of OFFSET = BYTE pairs for a record of size bytes. The pairs are only checked and
// returned; nothing is written into a record here.
std::vector<std::pair<int, uint8_t>> ReadPatches(const toml::node& node, int size, const char* what) {
  std::vector<std::pair<int, uint8_t>> out;
  for (const auto& [key, value] : TableOf(node, what)) {
    int offset = -1;
    try {
      // A key that is no number, or one too big for an int, makes stoi throw. Both become -1, so
      // the range check below gives one message for these and for offsets outside the record.
      offset = std::stoi(std::string(key.str()));
    } catch (...) {
      offset = -1;
    }
    if (offset < 0 || offset >= size)
      Fail(value, std::string(what) + ": \"" + std::string(key.str()) + "\" is not an offset 0 to " +
                      std::to_string(size - 1));
    out.push_back({offset, static_cast<uint8_t>(IntOf(value, 0, 255, "a byte"))});
  }
  return out;
}

}  // namespace

// The list of keys a frame table may have, used to refuse misspelt ones. A key newly read by
// ReadFrameFields must be added here as well. The list is wider than what that method reads: it
// also has the keys that describe a screen, such as "boxes", "fill" and "cells".
void CheckFrameKeys(const toml::table& t, const char* what) {
  CheckKeys(t,
            {"label",
             "type",
             "effect",
             "effect_speed",
             "cursor",
             "cursor_shape",
             "wait",
             "key",
             "text",
             "typed",
             "typing_speed",
             "typing_click",
             "text_attr",
             "text_fg",
             "field_length",
             "edit_mode",
             "any_case",
             "signal",
             "bell_when",
             "tone",
             "tune",
             "hotkey",
             "hotkey_action",
             "next",
             "back",
             "next_hotkey",
             "menu",
             "screen",
             "screen_file",
             "layers",
             "title",
             "boxes",
             "attr",
             "fill",
             "colours",
             "legend",
             "put",
             "base",
             "cells",
             "screen_data",
             "form",
             "region",
             "record",
             "menu_record",
             "next_pos",
             "prev_pos",
             "next_hotkey_pos",
             "next_file",
             "frame_flags19",
             "frame_flags41",
             "sound_value",
             "pace",
             "show_flags",
             "exit_key_code",
             "auto_seconds",
             "wait_seconds",
             "wait_tenths",
             "wait_key_char",
             "wait_key_scan",
             "type_colour_mode",
             "type_attr",
             "hotkey_kind",
             "hotkey_char",
             "hotkey_scan",
             "edit_mode_code",
             "match_any_case",
             "cursor_start",
             "cursor_end",
             "text_bytes",
             "text_length_byte",
             "hotkey_extra",
             "item_places",
             "tune_frequencies",
             "tune_durations"},
            what);
}

// Reads one frame table into the draft, and the order of the steps matters. The type comes first,
// since later checks and defaults depend on it. Then come the named fields, then defaults for
// speeds left out, then the raw values, which overwrite what the named fields stored. Links are
// kept as labels and patches as lists; neither is put into the record here.
void ReadFrameFields(const toml::table& t, const SourceText& text, FrameDraft& d) {
  CheckFrameKeys(t, "a frame");
  uint8_t* r = d.record;
  if (auto l = GetString(t, "label")) d.label = *l;
  const toml::node* typeNode = Find(t, "type");
  if (typeNode == nullptr) Fail(t, "a frame needs a type letter (type = \"T\")");
  // These checks apply to a type given as text. A number skips them and can store a byte that no
  // letter check would pass.
  if (typeNode->is_string()) {
    // Counts characters, not bytes: an accented capital takes two bytes in UTF-8 but is one
    // letter, so it gets the message about capitals and not the one about length.
    const std::u32string letters = Utf8ToCodePoints(typeNode->as_string()->get());
    static const std::string kTypes = "TASEOMKHPR";
    const std::string list =
        "T, A, S, E, O, M, K, H, P or R (any other capital is shown and play goes on; a number stores any byte)";
    if (letters.size() != 1) Fail(*typeNode, "\"type\" is one letter: " + list);
    // The player compares the stored byte as it is: a small letter would
    // be a frame that is shown and passed, never the one meant.
    const char32_t c = letters[0];
    // Small letters get a message of their own, with a suggestion when the capital is a known
    // type: "t" (116) less 32 is "T" (84), which is in the list, while "b" gets no suggestion.
    if (c >= U'a' && c <= U'z') {
      const char upper = static_cast<char>(c - 32);
      Fail(*typeNode,
           "the frame type \"" + std::string(1, static_cast<char>(c)) +
               "\" is a small letter, which the player does not know" +
               (kTypes.find(upper) != std::string::npos ? " (did you mean \"" + std::string(1, upper) + "\"?)"
                                                        : std::string()) +
               ": type letters are capitals, " + list);
    }
    if (c < U'A' || c > U'Z') Fail(*typeNode, "the frame type is a capital letter: " + list);
  }
  r[fr::frameType] = ByteOf(*typeNode, "\"type\"");
  const uint8_t type = r[fr::frameType];
  // Columns and rows count from 1, so a frame without "cursor" starts at the top left corner.
  r[fr::cursorCol] = 1;
  r[fr::cursorRow] = 1;

  if (const toml::node* e = Find(t, "effect")) {
    // A letter outside the list would show the screen at once, as "none"
    // does: a misspelt effect is refused rather than lost. A number stores
    // any byte.
    static const std::string kEffects = "ABDHLRTVahv";
    // "none" is tested first because the one-letter rule below would refuse it. Case matters in
    // the list: "A" and "a" are different effects, and so are "H" and "h", "V" and "v".
    if (e->is_string() && e->as_string()->get() == "none")
      r[fr::effect] = 0;
    else if (e->is_string() &&
             (e->as_string()->get().size() != 1 || kEffects.find(e->as_string()->get()[0]) == std::string::npos))
      Fail(*e, "unknown effect \"" + e->as_string()->get() + "\": write one of A B D H L R T V a h v, or \"none\"");
    else
      r[fr::effect] = ByteOf(*e, "\"effect\"");
  }
  if (auto v = GetInt(t, "effect_speed", 0, 255)) r[fr::effectSpeed] = static_cast<uint8_t>(*v);
  if (const toml::node* c = Find(t, "cursor")) {
    const toml::array& a = ArrayOf(*c, "\"cursor\"");
    if (a.size() != 2) Fail(*c, "\"cursor\" is [column, row]");
    r[fr::cursorCol] = static_cast<uint8_t>(IntOf(*a.get(0), 1, 80, "the cursor's column"));
    r[fr::cursorRow] = static_cast<uint8_t>(IntOf(*a.get(1), 1, 25, "the cursor's row"));
  }
  if (const toml::node* c = Find(t, "cursor_shape")) {
    if (c->is_string()) {
      auto lines = CursorShapeLines(c->as_string()->get());
      if (!lines)
        Fail(*c, "unknown cursor shape \"" + c->as_string()->get() +
                     "\": write \"underline\", \"half\", \"block\", \"hidden\" or [first line, last line]");
      r[fr::cursorStart] = lines->startLine;
      r[fr::cursorEnd] = lines->endLine;
    } else {
      const toml::array& a = ArrayOf(*c, "\"cursor_shape\"");
      if (a.size() != 2)
        Fail(*c, "\"cursor_shape\" is \"underline\", \"half\", \"block\", \"hidden\" or [first line, last line]");
      r[fr::cursorStart] = static_cast<uint8_t>(IntOf(*a.get(0), 0, 255, "a scan line"));
      r[fr::cursorEnd] = static_cast<uint8_t>(IntOf(*a.get(1), 0, 255, "a scan line"));
    }
    // Marks that the shape bytes were given; the two scan lines alone would not show whether 0 and
    // 0 was meant.
    SetBit(r, fr::frameFlags19, ff19::kCursorShape, true);
  }
  if (const toml::node* w = Find(t, "wait")) {
    if (!w->is_number()) Fail(*w, "\"wait\" is a number of seconds (2 or 2.5)");
    const double seconds =
        w->is_integer() ? static_cast<double>(w->as_integer()->get()) : w->as_floating_point()->get();
    // The time is split into whole seconds and tenths: 2.5 gives 25 tenths, stored as 2 and 5. The
    // small tolerance lets through decimals that a double cannot hold exactly, while 2.55 is 25.5
    // tenths and is refused. The limit of 2559 keeps the seconds within a byte.
    const double tenths = std::round(seconds * 10);
    if (seconds < 0 || tenths > 2559 || std::fabs(seconds * 10 - tenths) > 1e-6)
      Fail(*w, "\"wait\" must be 0 to 255.9 seconds in tenths");
    r[fr::waitSeconds] = static_cast<uint8_t>(static_cast<int>(tenths) / 10);
    r[fr::waitTenths] = static_cast<uint8_t>(static_cast<int>(tenths) % 10);
  }
  if (const toml::node* k = Find(t, "key")) {
    const pc::KeyStroke key = KeyOf(*k);
    r[fr::waitKeyChar] = UpperKey(key.ch);  // the player upper-cases the key it reads
    // The scan code is stored only for a key that has no character, such as a function key;
    // otherwise the character alone identifies it and the scan byte is 0.
    r[fr::waitKeyScan] = key.ch == 0 ? key.scan : 0;
  }
  if (const toml::node* x = Find(t, "text")) {
    std::string bytes, error;
    int index = 0;
    if (!ParseText(StringOf(*x, "\"text\""), bytes, error, index)) {
      // index is how far into the text the parser stopped, so the message points at the faulty
      // character and not at the start of the line.
      auto [line, col] = text.ContentStart(*x);
      FailAt(line, col + index, error);
    }
    // The limit is on the converted bytes, not on what is written in the source, which may be
    // longer.
    if (bytes.size() > static_cast<size_t>(kMaxTextLength))
      Fail(*x, "a text holds at most 80 characters, this one has " + std::to_string(bytes.size()));
    d.text = bytes;
    // A 'P' frame does not count as having text even when one is given; the text itself is still
    // kept in the draft.
    d.hasText = !bytes.empty() && type != 'P';
  }
  // Replaces a "text" given as well, and allows 255 bytes instead of 80, as much as the length
  // byte can express.
  if (const toml::node* x = Find(t, "text_bytes")) {
    std::vector<uint8_t> b = BytesOf(*x, -1, "\"text_bytes\"");
    if (b.size() > 255) Fail(*x, "\"text_bytes\" holds at most 255 bytes");
    d.text.assign(b.begin(), b.end());
    d.hasText = !b.empty() && type != 'P';
  }
  // Set after both kinds of text so that it matches whichever was kept. A "text_length_byte" is
  // held apart in the draft and does not change this byte here.
  r[fr::textLength] = static_cast<uint8_t>(d.text.size());
  if (const toml::node* n = Find(t, "text_length_byte"))
    d.textLengthByte = static_cast<uint8_t>(IntOf(*n, 0, 255, "\"text_length_byte\""));
  SetBit(r, fr::frameFlags41, ff41::kTypeText, GetBool(t, "typed", false));
  // The pace byte has several users, and the last one to write wins: typing speed here, then a
  // tone's duration, the default typing speed, a tune's note count and finally the raw "pace".
  if (auto v = GetInt(t, "typing_speed", 0, 255)) r[fr::pace] = static_cast<uint8_t>(*v);
  SetBit(r, fr::frameFlags19, ff19::kTypeClick, GetBool(t, "typing_click", false));
  if (const toml::node* a = Find(t, "text_attr")) {
    r[fr::typeColourMode] = 'C';
    r[fr::typeAttr] = ColourOf(*a);
  }
  if (const toml::node* a = Find(t, "text_fg")) {
    // Both keys store their colour in the same byte and differ only in the mode letter, so the
    // second would silently undo the first.
    if (Find(t, "text_attr") != nullptr) Fail(*a, "give \"text_attr\" or \"text_fg\", not both");
    r[fr::typeColourMode] = 'F';
    r[fr::typeAttr] = ColourOf(*a);
  }
  if (auto v = GetInt(t, "field_length", 0, 80)) r[fr::fieldLength] = static_cast<uint8_t>(*v);
  if (auto m = GetString(t, "edit_mode")) {
    if (*m == "overwrite")
      r[fr::editMode] = 'E';
    else if (*m == "insert")
      r[fr::editMode] = 'I';
    else if (*m == "append")
      r[fr::editMode] = 'A';
    else
      Fail(*Find(t, "edit_mode"), "\"edit_mode\" is \"overwrite\", \"insert\" or \"append\"");
  } else if (type == 'E' || type == 'O') {
    r[fr::editMode] = 'A';
  }
  if (GetBool(t, "any_case", false)) r[fr::matchAnyCase] = 1;

  if (const toml::node* s = Find(t, "signal")) {
    const std::string& name = StringOf(*s, "\"signal\"");
    if (name == "bell")
      SetBit(r, fr::frameFlags19, ff19::kBell, true);
    else if (name == "click")
      SetBit(r, fr::frameFlags19, ff19::kClick, true);
    else if (name == "disk")
      SetBit(r, fr::frameFlags19, ff19::kDiskTouch, true);
    else if (name == "tone")
      SetBit(r, fr::frameFlags19, ff19::kTone, true);
    else if (name != "none")
      Fail(*s, "\"signal\" is \"none\", \"bell\", \"click\", \"tone\" or \"disk\"");
    // The signal bit alone says nothing about pitch or length. The reverse is allowed: a "tone"
    // without this signal stores its values but does not set the bit.
    if (name == "tone") {
      const toml::node* tone = Find(t, "tone");
      if (tone == nullptr) Fail(*s, "a tone signal needs tone = [frequency Hz, milliseconds]");
    }
  }
  if (const toml::node* b = Find(t, "bell_when")) {
    if (b->is_integer()) {
      Put16(r, fr::soundValue, static_cast<int32_t>(IntOf(*b, -32768, 32767, "\"bell_when\"")));
    } else {
      const std::string& w = StringOf(*b, "\"bell_when\"");
      if (w == "at once")
        Put16(r, fr::soundValue, kBellAtOnce);
      else if (w == "after 1 second")
        Put16(r, fr::soundValue, kBellAfterSecond);
      else if (w == "after frame")
        Put16(r, fr::soundValue, kBellAfterFrame);
      else
        Fail(*b, "\"bell_when\" is \"at once\", \"after 1 second\" or \"after frame\"");
    }
  }
  // The frequency goes into the sound value, which "bell_when" uses too, and the duration code
  // into the pace byte.
  if (const toml::node* tone = Find(t, "tone")) {
    const toml::array& a = ArrayOf(*tone, "\"tone\"");
    if (a.size() != 2) Fail(*tone, "\"tone\" is [frequency Hz, milliseconds]");
    Put16(r, fr::soundValue, static_cast<int32_t>(IntOf(*a.get(0), 0, 32767, "a frequency")));
    const int64_t ms = IntOf(*a.get(1), 0, 100000, "a duration");
    auto code = DurationCodeFor(ms);
    if (!code)
      Fail(*a.get(1),
           "the tone's " + std::to_string(ms) + " ms: no duration code lasts exactly that long " + DurationHint(ms));
    r[fr::pace] = *code;
  }
  // Moderate speeds where the source leaves them out (0, what the file
  // would hold otherwise, is the slowest of all).
  if (r[fr::effect] != 0 && Find(t, "effect_speed") == nullptr) r[fr::effectSpeed] = kDefaultEffectSpeed;
  // A frame with a tone is left out because its pace byte already holds the tone's duration code,
  // which a default typing speed would destroy.
  if (GetBool(t, "typed", false) && d.hasText && Find(t, "typing_speed") == nullptr && Find(t, "tone") == nullptr)
    r[fr::pace] = kDefaultTypingSpeed;
  if (const toml::node* tune = Find(t, "tune")) {
    if (type != 'P') Fail(*tune, "only 'P' frames play a tune");
    ReadTune(*tune, d);
  }
  // Depends on the type alone, so it does not matter whether the source gave a "tune".
  d.hasTune = HasTune(type);

  if (const toml::node* h = Find(t, "hotkey")) {
    const pc::KeyStroke key = KeyOf(*h);
    d.isHotKey = true;
    // 'N' is the kind for a jump, which makes "jump" the default: below, that word changes nothing
    // and only "subprogram" stores another letter.
    r[fr::hotKeyKind] = 'N';
    r[fr::hotKeyChar] = UpperKey(key.ch);
    r[fr::hotKeyScan] = key.ch == 0 ? key.scan : 0;
  }
  if (auto a = GetString(t, "hotkey_action")) {
    if (!d.isHotKey) Fail(*Find(t, "hotkey_action"), "\"hotkey_action\" needs a \"hotkey\"");
    if (*a == "subprogram")
      r[fr::hotKeyKind] = 'R';
    else if (*a != "jump")
      Fail(*Find(t, "hotkey_action"), "\"hotkey_action\" is \"jump\" or \"subprogram\"");
  }

  // Only "next" may end the play, stop it or go to another section; "back" and "next_hotkey" take
  // a label or "none".
  if (const toml::node* n = Find(t, "next")) d.next = ReadLink(*n, "\"next\"", true);
  if (const toml::node* n = Find(t, "back")) d.back = ReadLink(*n, "\"back\"", false);
  if (const toml::node* n = Find(t, "next_hotkey")) d.nextHotKey = ReadLink(*n, "\"next_hotkey\"", false);

  if (const toml::node* m = Find(t, "menu")) {
    if (!HasMenuRecord(type)) Fail(*m, "only 'M', 'K' and 'H' frames have a menu");
    ReadMenu(TableOf(*m, "\"menu\""), d);
  }
  // A raw "menu_record" is enough in place of a menu table. With neither, the message shows the
  // keys that this kind of menu needs.
  if (HasMenuRecord(type) && Find(t, "menu") == nullptr && Find(t, "menu_record") == nullptr) {
    const std::string what = type == 'M'   ? "box = [left, top, right, bottom] and choices = [...]"
                             : type == 'H' ? "row = N, items = [[column, width], ...] and choices = [...]"
                                           : "choices = [...]";
    Fail(t, "the '" + std::string(1, static_cast<char>(type)) +
                "' frame has no menu: add a [section.frame.menu] table after it with " + what);
  }
  d.hasMenu = d.hasMenu || HasMenuRecord(type);
  d.hasItemPlaces = HasItemPlaces(type);

  // Raw values by number, for files the named fields cannot describe.
  struct RawByte {
    const char* key;
    int offset;
  };
  static constexpr RawByte kRawBytes[] = {
      {"next_file", fr::nextFile},         {"frame_flags19", fr::frameFlags19},
      {"frame_flags41", fr::frameFlags41}, {"pace", fr::pace},
      {"show_flags", fr::showFlags},       {"exit_key_code", fr::exitKeyCode},
      {"auto_seconds", fr::autoSeconds},   {"wait_seconds", fr::waitSeconds},
      {"wait_tenths", fr::waitTenths},     {"wait_key_char", fr::waitKeyChar},
      {"wait_key_scan", fr::waitKeyScan},  {"type_colour_mode", fr::typeColourMode},
      {"type_attr", fr::typeAttr},         {"hotkey_kind", fr::hotKeyKind},
      {"hotkey_char", fr::hotKeyChar},     {"hotkey_scan", fr::hotKeyScan},
      {"edit_mode_code", fr::editMode},    {"match_any_case", fr::matchAnyCase},
      {"cursor_start", fr::cursorStart},   {"cursor_end", fr::cursorEnd},
  };
  // Runs after the named fields so that a raw byte has the last word. It replaces the whole byte:
  // frame_flags19 = 0 also drops the bits set by "signal", "typing_click" and "cursor_shape". The
  // type is not in the table, so the value taken above stays true.
  for (const RawByte& raw : kRawBytes)
    if (const toml::node* n = Find(t, raw.key)) r[raw.offset] = ByteOf(*n, raw.key);
  // The range covers both ways of writing 16 bits, signed and unsigned: -1 and 65535 are the same
  // two bytes.
  if (auto v = GetInt(t, "sound_value", -32768, 65535)) Put16(r, fr::soundValue, static_cast<int32_t>(*v));
  const struct {
    const char* key;
    std::optional<int32_t>* number;
    LinkSpec* label;
  } kRawPositions[] = {{"next_pos", &d.rawNextPos, &d.rawNextPosLabel},
                       {"prev_pos", &d.rawPrevPos, &d.rawPrevPosLabel},
                       {"next_hotkey_pos", &d.rawNextHotKeyPos, &d.rawNextHotKeyPosLabel}};
  for (const auto& raw : kRawPositions) {
    const toml::node* n = Find(t, raw.key);
    if (n == nullptr) continue;
    // A position may be a number, kept as it is, or a label, kept with its node until positions
    // are known.
    if (n->is_string()) {
      raw.label->kind = LinkSpec::kLabel;
      raw.label->label = n->as_string()->get();
      raw.label->where = n;
    } else {
      *raw.number = static_cast<int32_t>(IntOf(*n, INT32_MIN, INT32_MAX, raw.key));
    }
  }
  if (const toml::node* n = Find(t, "hotkey_extra")) {
    std::vector<uint8_t> b = BytesOf(*n, kHotKeyExtraSize, "\"hotkey_extra\"");
    std::copy(b.begin(), b.end(), d.hotKeyExtra);
    // Set after the raw flags, so giving the extra bytes turns the bit on even when
    // "frame_flags41" left it off.
    SetBit(r, fr::frameFlags41, ff41::kHotKeyExtra, true);
  }
  // Worked out from the finished bytes, not from the keys, because "hotkey_kind" and
  // "frame_flags41" may have changed them above. Moving it up would miss those changes.
  d.hasHotKeyExtra = HasHotKeyExtra(r[fr::hotKeyKind], r[fr::frameFlags41]);
  if (const toml::node* n = Find(t, "item_places")) {
    std::vector<uint8_t> b = BytesOf(*n, kItemPlacesSize, "\"item_places\"");
    std::copy(b.begin(), b.end(), d.itemPlaces);
  }
  // Overwrites the whole frequency table, so all 65 places must be given. The note count in the
  // pace byte is not touched: without a "tune" it has to come from "pace".
  if (const toml::node* n = Find(t, "tune_frequencies")) {
    const toml::array& a = ArrayOf(*n, "\"tune_frequencies\"");
    if (a.size() != static_cast<size_t>(kTuneNotes)) Fail(*n, "\"tune_frequencies\" holds 65 numbers");
    int i = 0;
    for (const toml::node& f : a)
      Put16(d.tuneFrequencies, 2 * i++, static_cast<int32_t>(IntOf(f, -32768, 65535, "a frequency")));
  }
  if (const toml::node* n = Find(t, "tune_durations")) {
    std::vector<uint8_t> b = BytesOf(*n, kTuneNotes, "\"tune_durations\"");
    std::copy(b.begin(), b.end(), d.tuneDurations);
  }
  // The patches stay in the draft as offset and byte; the record in d.record does not show them
  // yet.
  if (const toml::node* n = Find(t, "record")) d.recordPatches = ReadPatches(*n, kFrameRecordSize, "\"record\"");
  if (const toml::node* n = Find(t, "menu_record")) {
    d.menuPatches = ReadPatches(*n, kMenuRecordSize, "\"menu_record\"");
    // A patched menu record must exist to be patched, so the frame counts as having one whatever
    // its type.
    d.hasMenu = true;
  }
}

}  // namespace loomer
