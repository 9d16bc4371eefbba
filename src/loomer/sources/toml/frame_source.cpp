// Reading one [[section.frame]] table into its stored records.
#include <algorithm>
#include <cmath>

#include "loomer/model/frame_defaults.h"
#include "loomer/model/frame_keys.h"
#include "loomer/model/names.h"
#include "loomer/sources/toml/source_reading.h"

namespace loomer {
namespace {

using namespace runfile;

// Reads one link value into a kind with its payload; a label is kept as text and is not looked up
// here. With allowEnd (used for "next") the words "end" and "stop" and a section table are
// special. Without it (used for "back" and "next_hotkey") only "none" is, so back = "end" means a
// frame labelled end.
LinkSpec ReadLink(const toml::node& node, const char* what, bool allowEnd) {
  LinkSpec link;
  // Noted before the branches, so a link of whatever kind carries the place it was written at.
  link.place = SourcePlaceOf(node);
  if (node.is_table()) {
    const toml::table& t = *node.as_table();
    CheckKeys(t, {"section"}, what);
    const toml::node* s = Find(t, "section");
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
    // No word is refused here: next = "none" is taken as a label called none, since "none" is
    // special only where allowEnd is false.
    link.kind = LinkSpec::kLabel;
    link.label = s;
  }
  return link;
}

// Fills the draft's tune from [note, milliseconds] pairs, numbered from 1, and stores how many
// there are in the frame's pace. A pair's first part is either a frequency or a note name, and its
// duration must have an exact code.
void ReadTune(const toml::node& node, FrameDraft& d) {
  const toml::array& notes = ArrayOf(node, "\"tune\"");
  // Checked before the loop, so the index handed to SetNote stays within kTuneNotes and the count
  // still fits the byte stored at the end.
  if (notes.size() > static_cast<size_t>(kTuneNotes))
    Fail(node, "a tune holds at most 65 notes, this one has " + std::to_string(notes.size()));
  int i = 0;
  for (const toml::node& n : notes) {
    ++i;
    const toml::array& pair = ArrayOf(n, "a note");
    if (pair.size() != 2) Fail(n, "note " + std::to_string(i) + " must be [NOTE, MILLISECONDS]");
    const toml::node& what = *pair.get(0);
    int freqHz = 0;
    std::string noteName;
    if (what.is_integer()) {
      freqHz = static_cast<int>(IntOf(what, 0, 65535, "a frequency"));
      // The name is kept only for the messages below; a frequency given as a number goes into the
      // tune without a lookup by name.
      noteName = std::to_string(freqHz) + " Hz";
    } else {
      noteName = StringOf(what, "a note");
      // The value is read straight after the test, so this relies on Fail not returning, as do the
      // other readers here.
      auto f = NoteFrequencyHz(noteName);
      if (!f)
        Fail(what, "note " + std::to_string(i) + ": unknown note \"" + noteName +
                       "\" (write \"A4\", \"C#5\", \"rest\" or a frequency)");
      freqHz = *f;
    }
    const toml::node& ms = *pair.get(1);
    const int64_t durationMs = IntOf(ms, 0, 100000, "a duration");
    // A duration is never rounded to a neighbouring code: one without an exact match stops the
    // reading, and the message carries a hint for that length.
    auto code = DurationCodeFor(durationMs);
    if (!code)
      Fail(ms, "note " + std::to_string(i) + " (" + noteName + ", " + std::to_string(durationMs) +
                   " ms): no duration code lasts exactly that long " + DurationHint(durationMs));
    d.Tune().SetNote(i, freqHz, *code);
  }
  // The pace also holds a tone's duration code and the default typing speed. "tune" comes after
  // both in kFieldKeys, so the note count is what stays; an empty tune stores 0.
  d.Record().SetPace(static_cast<uint8_t>(notes.size()));
}

// Reads one choice into menu entry number `entry`, which ReadMenu has already held to
// kMenuChoices. Exactly one of go, section and action must be given; the key and the target are
// optional.
void ReadChoice(const toml::table& c, int entry, FrameDraft& d) {
  // "slot" is allowed here although this function does not read it: ReadMenu has already used it
  // to pick the entry.
  CheckKeys(c, {"key", "go", "section", "action", "target", "slot"}, "a choice");
  if (const toml::node* k = Find(c, "key")) {
    if (k->is_integer()) {
      d.Menu().SetChoiceKey(entry, static_cast<uint8_t>(IntOf(*k, 0, 255, "a choice key")));
    } else {
      auto code = ChoiceKeyCode(KeyOf(*k));
      if (!code)
        Fail(*k,
             "the key \"" + KeyName(KeyOf(*k)) + "\" cannot be a choice key: use a letter, a digit, Esc or F1 to F10");
      // A number stores any byte; a key given by name must be one the menu
      // can take.
      if (const std::string problem = ChoiceKeyProblem(d.Record().frameTypeLetter(), *code); !problem.empty())
        Fail(*k,
             "choice " + std::to_string(entry) + ": " + problem + ", so this choice could never be taken by it" +
                 (d.Record().frameTypeLetter() == 'M' ? " (write a letter, a digit or Esc)" : " (write another key)"));
      d.Menu().SetChoiceKey(entry, *code);
    }
  }
  // The actions are counted instead of chained with else, so go and section given together are
  // refused rather than one quietly winning over the other.
  int actions = 0;
  if (const toml::node* g = Find(c, "go")) {
    ++actions;
    d.Menu().SetChoiceAction(entry, 'S');
    // The label cannot become a position yet, so it waits in choiceLinks with its entry and its
    // place in the source.
    d.choiceLinks.push_back({entry, StringOf(*g, "\"go\""), SourcePlaceOf(*g)});
  }
  if (const toml::node* s = Find(c, "section")) {
    ++actions;
    d.Menu().SetChoiceAction(entry, 'F');
    // For an 'F' action the target is the section number itself: section = 7 stores 'F' and 7.
    d.Menu().SetChoiceTarget(entry, static_cast<int32_t>(IntOf(*s, 0, 99, "a section number")));
  }
  if (const toml::node* a = Find(c, "action")) {
    ++actions;
    // Apart from the two words, a single character is stored as it stands, so action = "Q" gives
    // the same byte as "quit". Longer unknown words, and an empty one, are refused.
    const std::string& s = StringOf(*a, "\"action\"");
    if (s == "exit")
      d.Menu().SetChoiceAction(entry, 'X');
    else if (s == "quit")
      d.Menu().SetChoiceAction(entry, 'Q');
    else if (s.size() == 1)
      d.Menu().SetChoiceAction(entry, static_cast<uint8_t>(s[0]));
    else
      Fail(*a, "unknown action \"" + s + "\" (write go = \"label\", section = N, action = \"exit\" or \"quit\")");
  }
  if (actions > 1) Fail(c, "a choice has one action: go, section or action");
  if (actions == 0)
    Fail(c,
         "choice " + std::to_string(entry) +
             " does nothing: give it go = \"label\" (run frames of this section), section = N (play section file N), "
             "action = \"exit\" or action = \"quit\"");
  // Read last so that a raw number wins: section = 7 with target = 12 keeps the action 'F' but
  // stores 12. A target does not count as an action, so alone it is not enough.
  if (const toml::node* t = Find(c, "target"))
    d.Menu().SetChoiceTarget(entry, static_cast<int32_t>(IntOf(*t, INT32_MIN, INT32_MAX, "\"target\"")));
}

// Reads a menu table in three stages: refuse keys that belong to another kind of menu, store the
// placement and options, then hand each choice to ReadChoice. The frame's type must already be in
// the record, because it decides what is allowed and which defaults apply.
void ReadMenu(const toml::table& m, FrameDraft& d) {
  CheckKeys(m, {"box", "default", "row", "span", "items", "wrap", "padded", "stay", "highlight", "choices"}, "a menu");
  d.hasMenu = true;
  const uint8_t type = d.Record().frameTypeLetter();
  // A key of another kind of menu would be stored where this one reads
  // something else, or not read at all.
  const struct {
    const char* key;
    // The menu types that may use the key, one letter each: "HK" means either 'H' or 'K'.
    const char* types;
    const char* instead;
  } kOwnKeys[] = {{"box", "M", "'H' and 'K' menus have no box"},
                  {"row", "HK", "an 'M' menu is placed with box = [left, top, right, bottom]"},
                  {"span", "H", "only 'H' menus have a span"},
                  {"items", "H", "only 'H' menus have item places"},
                  {"wrap", "H", "only the 'H' menu's highlight wraps; the 'M' bar always does"},
                  {"padded", "H", "only 'H' menus have padding"}};
  // Presence is enough to be refused, whatever the value: wrap = false in an 'M' menu fails as
  // well. The text in `instead` ends the message, telling the user what that menu takes.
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
    // Leaves at least one column between the borders: with left 10, a right of 11 is refused and
    // 12 leaves column 11 for the items.
    if (right < left + 2) Fail(*b, "the box's right border must lie at least 2 columns right of its left border");
    if (bottom < top + 2) Fail(*b, "the box must hold at least one item row");
    // Items lie strictly between the borders, so top 5 and bottom 10 give 10 - 5 - 1 = 4 rows, 6
    // to 9.
    if (bottom - top - 1 > kMenuChoices) Fail(*b, "a menu holds at most 23 items");
    d.Menu().SetMenuLeft(static_cast<uint8_t>(left));
    d.Menu().SetMenuTop(static_cast<uint8_t>(top));
    d.Menu().SetMenuRight(static_cast<uint8_t>(right));
    d.Menu().SetMenuBottom(static_cast<uint8_t>(bottom));
  }
  // Only an 'M' menu gets a default of 1 when the key is left out; for the other types the field
  // stays as the draft had it.
  if (auto v = GetInt(m, "default", 0, 255))
    d.Menu().SetDefaultChoice(static_cast<uint8_t>(*v));
  else if (type == 'M')
    d.Menu().SetDefaultChoice(1);
  // This is the same field as the box's top. The two cannot clash, since the check above keeps
  // "box" to 'M' and "row" to 'H' and 'K'.
  if (auto v = GetInt(m, "row", 1, 25)) d.Menu().SetMenuTop(static_cast<uint8_t>(*v));
  // An 'H' menu spans the full width unless told otherwise. This must come before "span", which
  // writes over both columns.
  if (type == 'H') {
    d.Menu().SetMenuLeft(1);
    d.Menu().SetMenuRight(80);
  }
  if (const toml::node* s = Find(m, "span")) {
    const toml::array& a = ArrayOf(*s, "\"span\"");
    if (a.size() != 2) Fail(*s, "\"span\" is [leftmost, rightmost]");
    d.Menu().SetMenuLeft(static_cast<uint8_t>(IntOf(*a.get(0), 1, 80, "a column")));
    d.Menu().SetMenuRight(static_cast<uint8_t>(IntOf(*a.get(1), 1, 80, "a column")));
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
      // The last column is start + width - 1: start 71 with width 10 ends at 80 and passes, while
      // width 11 would end at 81.
      if (start + width - 1 > 80) Fail(p, "the item runs past column 80");
      d.ItemPlaces().SetItem(++i, static_cast<uint8_t>(start), static_cast<uint8_t>(width));
    }
  }
  // Two bits in one byte: wrap is 2 and padded is 1, so both give 3. The byte is written for every
  // menu type, and is 0 for 'M' and 'K', where these keys are refused.
  uint8_t options = 0;
  if (GetBool(m, "wrap", false)) options += 2;
  if (GetBool(m, "padded", false)) options += 1;
  d.Menu().SetHOptions(options);
  d.Menu().SetStayFlag(GetBool(m, "stay", false) ? 1 : 0);
  if (const toml::node* h = Find(m, "highlight")) d.Menu().SetHighlightAttr(ColourOf(*h));
  if (const toml::node* cs = Find(m, "choices")) {
    // Entries count from 1. A slot moves the count, and later choices go on from there: three
    // choices with slot = 5 on the second land in entries 1, 5 and 6.
    int entry = 0;
    for (const toml::node& c : ArrayOf(*cs, "\"choices\"")) {
      const toml::table& t = TableOf(c, "a choice");
      if (const toml::node* slot = Find(t, "slot"))
        entry = static_cast<int>(IntOf(*slot, 1, kMenuChoices, "\"slot\""));
      else
        ++entry;
      // Catches the counted case, since a slot has its own range: after slot 23 the next choice
      // would be 24. It must come before ReadChoice, which uses the entry as it is.
      if (entry > kMenuChoices) Fail(c, "a menu holds at most 23 choices");
      ReadChoice(t, entry, d);
    }
  }
}

// Reads a table of offset = byte pairs, used to set single bytes of a stored record. The pairs are
// only collected; nothing is written to a record here. `size` is the record's length, so the last
// valid offset is size - 1.
std::vector<std::pair<int, uint8_t>> ReadPatches(const toml::node& node, int size, const char* what) {
  std::vector<std::pair<int, uint8_t>> out;
  for (const auto& [key, value] : TableOf(node, what)) {
    int offset = -1;
    // Table keys are text, so the offset has to be parsed. std::stoi throws both for text that is
    // no number and for one too large for an int; either becomes -1, and the range check below
    // then gives one message for all these cases.
    try {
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

// Refuses keys that no frame knows. The list of names is built on the first call and kept for
// later ones.
void CheckFrameKeys(const toml::table& t, const char* what) {
  static const std::vector<std::string> names = FrameKeyNames();
  CheckKeys(t, names, what);
}

namespace {

// What reading one frame's fields works on.
struct FieldReading {
  // The table, the text and the draft are held by reference, so they must outlive the reading; the
  // draft is the caller's own and is changed in place.
  const toml::table& t;
  const SourceText& text;
  FrameDraft& d;
  FrameRecordEdit r;
  // Looks the type up in the record at each call, so it is meaningful only once ReadType has run.
  // The text, menu, tune and edit mode readers depend on that.
  uint8_t Type() const { return r.frameTypeLetter(); }
};

using FieldRead = void (*)(const toml::node* n, FieldReading& f);

void ReadLabel(const toml::node* n, FieldReading& f) { f.d.label = StringOf(*n, "\"label\""); }

// Called even when the key is missing, so that a frame without a type is refused. A type given as
// a string must pass the letter checks; one given as a number skips them and goes straight to
// ByteOf.
void ReadType(const toml::node* n, FieldReading& f) {
  if (n == nullptr) Fail(f.t, "a frame needs a type letter (type = \"T\")");
  if (n->is_string()) {
    // Counted in code points rather than bytes: an accented capital is two bytes in UTF-8 but one
    // letter, so it gets the message about capitals and not the one about length.
    const std::u32string letters = Utf8ToCodePoints(n->as_string()->get());
    static const std::string kTypes = "TASEOMKHPR";
    const std::string list =
        "T, A, S, E, O, M, K, H, P or R (any other capital is shown and play goes on; a number stores any byte)";
    if (letters.size() != 1) Fail(*n, "\"type\" is one letter: " + list);
    // The player compares the stored byte as it is: a small letter would
    // be a frame that is shown and passed, never the one meant.
    const char32_t c = letters[0];
    // Capitals lie 32 below their small letters in ASCII, so 't' (116) gives 'T' (84). The
    // suggestion is added only if that capital is in kTypes: "t" gets one, "b" does not.
    if (c >= U'a' && c <= U'z') {
      const char upper = static_cast<char>(c - 32);
      Fail(*n, "the frame type \"" + std::string(1, static_cast<char>(c)) +
                   "\" is a small letter, which the player does not know" +
                   (kTypes.find(upper) != std::string::npos ? " (did you mean \"" + std::string(1, upper) + "\"?)"
                                                            : std::string()) +
                   ": type letters are capitals, " + list);
    }
    if (c < U'A' || c > U'Z') Fail(*n, "the frame type is a capital letter: " + list);
  }
  f.r.SetFrameTypeLetter(ByteOf(*n, "\"type\""));
  // Default cursor place, top left. "cursor" comes later in kFieldKeys and writes over it; read
  // before the type, its position would be lost here.
  f.r.SetCursorCol(1);
  f.r.SetCursorRow(1);
}

// For an effect given by a name: the letter of that name.
std::string EffectHint(const std::string& name) {
  // Full words people may write for an effect, compared without regard to case: "Fade" suggests
  // "D". Case does matter in the letters, as "open" is 'A' and "close" is 'a'.
  const struct {
    const char* name;
    char letter;
  } kNames[] = {{"dissolve", 'D'}, {"fade", 'D'},   {"wipe", 'L'}, {"left", 'L'}, {"right", 'R'}, {"top", 'T'},
                {"down", 'T'},     {"bottom", 'B'}, {"up", 'B'},   {"open", 'A'}, {"close", 'a'}};
  for (const auto& n : kNames)
    if (pc::SameIgnoringAsciiCase(name, n.name)) return std::string(" (did you mean \"") + n.letter + "\"?)";
  return "";
}

void ReadEffect(const toml::node* e, FieldReading& f) {
  // A letter outside the list would show the screen at once, as "none"
  // does: a misspelt effect is refused rather than lost. A number stores
  // any byte.
  static const std::string kEffects = "ABDHLRTVahv";
  // "none" is tested first, as it would otherwise fail for its length. An empty string fails on
  // its size before its first character is looked at. Letters are matched exactly, so "l" is
  // refused although "L" is an effect.
  if (e->is_string() && e->as_string()->get() == "none")
    f.r.SetEffect(0);
  else if (e->is_string() &&
           (e->as_string()->get().size() != 1 || kEffects.find(e->as_string()->get()[0]) == std::string::npos))
    Fail(*e, "unknown effect \"" + e->as_string()->get() + "\"" + EffectHint(e->as_string()->get()) +
                 ": write a letter, L a wipe from the left, R from the right, T from the top, B from the bottom, "
                 "A opening from the centre, V from the middle row, H from the middle columns, a closing to the "
                 "centre, v from the top and bottom, h from the sides, D a dissolve; or \"none\"");
  else
    f.r.SetEffect(ByteOf(*e, "\"effect\""));
}

void ReadCursor(const toml::node* c, FieldReading& f) {
  const toml::array& a = ArrayOf(*c, "\"cursor\"");
  if (a.size() != 2) Fail(*c, "\"cursor\" is [column, row]");
  f.r.SetCursorCol(static_cast<uint8_t>(IntOf(*a.get(0), 1, 80, "the cursor's column")));
  f.r.SetCursorRow(static_cast<uint8_t>(IntOf(*a.get(1), 1, 25, "the cursor's row")));
}

void ReadCursorShape(const toml::node* c, FieldReading& f) {
  if (c->is_string()) {
    auto lines = CursorShapeLines(c->as_string()->get());
    if (!lines)
      Fail(*c, "unknown cursor shape \"" + c->as_string()->get() +
                   "\": write \"underline\", \"half\", \"block\", \"hidden\" or [first line, last line]");
    f.r.SetCursorStart(lines->startLine);
    f.r.SetCursorEnd(lines->endLine);
  } else {
    const toml::array& a = ArrayOf(*c, "\"cursor_shape\"");
    if (a.size() != 2)
      Fail(*c, "\"cursor_shape\" is \"underline\", \"half\", \"block\", \"hidden\" or [first line, last line]");
    f.r.SetCursorStart(static_cast<uint8_t>(IntOf(*a.get(0), 0, 255, "a scan line")));
    f.r.SetCursorEnd(static_cast<uint8_t>(IntOf(*a.get(1), 0, 255, "a scan line")));
  }
  // Set whichever way the shape was given, by name or by scan lines, to mark that this frame has a
  // cursor shape of its own.
  f.r.SetFlag19(ff19::kCursorShape, true);
}

void ReadWait(const toml::node* w, FieldReading& f) {
  if (!w->is_number()) Fail(*w, "\"wait\" is a number of seconds (2 or 2.5)");
  // TOML keeps whole numbers and floats apart, so 2 and 2.0 arrive as different node types and are
  // brought together here.
  const double seconds = w->is_integer() ? static_cast<double>(w->as_integer()->get()) : w->as_floating_point()->get();
  // nan and inf pass no comparison: told as what they are.
  if (!std::isfinite(seconds)) Fail(*w, "\"wait\" is a number of seconds (2 or 2.5), not nan or inf");
  // The wait is handled as a count of tenths and split at the end: 2.5 becomes 25, stored as 2
  // seconds and 5 tenths. The limit 2559 is 255.9 s, the most that a byte of seconds and one digit
  // of tenths can hold.
  const double tenths = std::round(seconds * 10);
  // The sign is tested on the seconds themselves, because a small negative such as -0.04 would
  // round to zero tenths and slip through.
  if (seconds < 0 || tenths > 2559) Fail(*w, "\"wait\" must be 0 to 255.9 seconds in tenths");
  // A decimal fraction often has no exact binary form, so a tiny difference from the rounded value
  // is accepted. 2.37 is not: it gives 23.7 against 24.
  if (std::fabs(seconds * 10 - tenths) > 1e-6) {
    // Between two tenths: the two to choose from.
    const int below = static_cast<int>(std::floor(seconds * 10));
    auto shown = [](int t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); };
    Fail(*w, "\"wait\" is counted in tenths of a second: write " + shown(below) + " or " +
                 shown(std::min(below + 1, 2559)));
  }
  f.r.SetWaitSeconds(static_cast<uint8_t>(static_cast<int>(tenths) / 10));
  f.r.SetWaitTenths(static_cast<uint8_t>(static_cast<int>(tenths) % 10));
}

void ReadKey(const toml::node* k, FieldReading& f) {
  const pc::KeyStroke key = KeyOf(*k);
  f.r.SetWaitKeyChar(UpperKey(key.ch));  // the player upper-cases the key it reads
  // The scan code is stored only for a key that has no character; for the others it is 0 and the
  // character alone identifies the key. ReadHotKey stores its key in the same way.
  f.r.SetWaitKeyScan(key.ch == 0 ? key.scan : 0);
}

void ReadText(const toml::node* x, FieldReading& f) {
  std::string bytes, error;
  int index = 0;
  if (!ParseText(StringOf(*x, "\"text\""), bytes, error, index)) {
    // ParseText reports its fault as an index into the text, so the column where the content
    // starts is added: content from column 8 and index 3 point at column 11.
    auto [line, col] = f.text.ContentStart(*x);
    FailAt(line, col + index, error);
  }
  if (bytes.size() > static_cast<size_t>(kMaxTextLength))
    Fail(*x, "a text holds at most 80 characters, this one has " + std::to_string(bytes.size()));
  f.d.text = bytes;
  // The length limit and this test use the parsed bytes, not the characters in the source. A 'P'
  // frame never counts as having text, even when some was given.
  f.d.hasText = !bytes.empty() && f.Type() != 'P';
}

// Comes after "text" in kFieldKeys, so with both keys given these bytes replace the parsed text.
// The limit is 255, not 80, because the length has to fit the one byte that StoreTextLength
// writes.
void ReadTextBytes(const toml::node* x, FieldReading& f) {
  std::vector<uint8_t> b = BytesOf(*x, -1, "\"text_bytes\"");
  if (b.size() > 255) Fail(*x, "\"text_bytes\" holds at most 255 bytes");
  f.d.text.assign(b.begin(), b.end());
  f.d.hasText = !b.empty() && f.Type() != 'P';
}

// A step that runs for every frame after both text readers, so the stored length matches whichever
// text was kept and is 0 when there is none.
void StoreTextLength(const toml::node*, FieldReading& f) { f.r.SetTextLength(static_cast<uint8_t>(f.d.text.size())); }

void ReadTextLengthByte(const toml::node* n, FieldReading& f) {
  // Kept apart in the draft: the length StoreTextLength put in the record stays as it is.
  f.d.textLengthByte = static_cast<uint8_t>(IntOf(*n, 0, 255, "\"text_length_byte\""));
}

void ReadTextAttr(const toml::node* a, FieldReading& f) {
  f.r.SetTypeColourMode('C');
  f.r.SetTypeAttr(ColourOf(*a));
}

void ReadTextFg(const toml::node* a, FieldReading& f) {
  // Both keys write the same attribute field and differ only in the mode, 'C' or 'F', so the
  // second would silently undo the first.
  if (Find(f.t, "text_attr") != nullptr) Fail(*a, "give \"text_attr\" or \"text_fg\", not both");
  f.r.SetTypeColourMode('F');
  f.r.SetTypeAttr(ColourOf(*a));
}

// Runs for every frame, so that 'E' and 'O' frames start in append mode when the key is missing;
// other types are left alone. The letters stored here are modes, so the 'E' for overwrite has
// nothing to do with the frame type 'E'.
void ReadEditMode(const toml::node* n, FieldReading& f) {
  if (n == nullptr) {
    if (f.Type() == 'E' || f.Type() == 'O') f.r.SetEditMode('A');
    return;
  }
  const std::string& m = StringOf(*n, "\"edit_mode\"");
  if (m == "overwrite")
    f.r.SetEditMode('E');
  else if (m == "insert")
    f.r.SetEditMode('I');
  else if (m == "append")
    f.r.SetEditMode('A');
  else
    Fail(*n, "\"edit_mode\" is \"overwrite\", \"insert\" or \"append\"");
}

void ReadAnyCase(const toml::node*, FieldReading& f) {
  if (GetBool(f.t, "any_case", false)) f.r.SetMatchAnyCase(1);
}

void ReadSignal(const toml::node* s, FieldReading& f) {
  const std::string& name = StringOf(*s, "\"signal\"");
  if (name == "bell")
    f.r.SetFlag19(ff19::kBell, true);
  else if (name == "click")
    f.r.SetFlag19(ff19::kClick, true);
  else if (name == "disk")
    f.r.SetFlag19(ff19::kDiskTouch, true);
  else if (name == "tone")
    f.r.SetFlag19(ff19::kTone, true);
  else if (name != "none")
    Fail(*s, "\"signal\" is \"none\", \"bell\", \"click\", \"tone\" or \"disk\"");
  // "tone" is read later than "signal", so the table is asked directly whether it is there. Its
  // values are checked by ReadTone.
  if (name == "tone" && Find(f.t, "tone") == nullptr)
    Fail(*s, "a tone signal needs tone = [frequency Hz, milliseconds]");
}

// Stores into the sound value, which ReadTone also uses for its frequency. "tone" is read later,
// so with both keys given the frequency is what stays.
void ReadBellWhen(const toml::node* b, FieldReading& f) {
  if (b->is_integer()) {
    f.r.SetSoundValue(static_cast<int32_t>(IntOf(*b, -32768, 32767, "\"bell_when\"")));
    return;
  }
  const std::string& w = StringOf(*b, "\"bell_when\"");
  if (w == "at once")
    f.r.SetSoundValue(kBellAtOnce);
  else if (w == "after 1 second")
    f.r.SetSoundValue(kBellAfterSecond);
  else if (w == "after frame")
    f.r.SetSoundValue(kBellAfterFrame);
  else
    Fail(*b, "\"bell_when\" is \"at once\", \"after 1 second\" or \"after frame\"");
}

void ReadTone(const toml::node* tone, FieldReading& f) {
  const toml::array& a = ArrayOf(*tone, "\"tone\"");
  if (a.size() != 2) Fail(*tone, "\"tone\" is [frequency Hz, milliseconds]");
  f.r.SetSoundValue(static_cast<int32_t>(IntOf(*a.get(0), 0, 32767, "a frequency")));
  const int64_t ms = IntOf(*a.get(1), 0, 100000, "a duration");
  auto code = DurationCodeFor(ms);
  if (!code)
    Fail(*a.get(1),
         "the tone's " + std::to_string(ms) + " ms: no duration code lasts exactly that long " + DurationHint(ms));
  // The duration code takes the pace, where the default typing speed would go; that is why
  // StoreDefaultSpeeds leaves the pace alone when a tone is given.
  f.r.SetPace(*code);
}

// Moderate speeds where the source leaves them out (0, what the file would
// hold otherwise, is the slowest of all).
void StoreDefaultSpeeds(const toml::node*, FieldReading& f) {
  // Must run after the effect and the text have been read, as it looks at what they stored. A
  // speed written in the source is kept, even 0, because the test is whether the key is present
  // and not what it holds.
  if (f.r.effect() != 0 && Find(f.t, "effect_speed") == nullptr) f.r.SetEffectSpeed(kDefaultEffectSpeed);
  if (GetBool(f.t, "typed", false) && f.d.hasText && Find(f.t, "typing_speed") == nullptr &&
      Find(f.t, "tone") == nullptr)
    f.r.SetPace(kDefaultTypingSpeed);
}

void ReadTuneKey(const toml::node* tune, FieldReading& f) {
  if (f.Type() != 'P') Fail(*tune, "only 'P' frames play a tune");
  ReadTune(*tune, f.d);
}

// Decided by the type alone, so a 'P' frame without a "tune" key still has a tune.
void StoreHasTune(const toml::node*, FieldReading& f) { f.d.hasTune = HasTune(f.Type()); }

void ReadHotKey(const toml::node* h, FieldReading& f) {
  const pc::KeyStroke key = KeyOf(*h);
  f.d.isHotKey = true;
  f.d.hotKeyPlace = SourcePlaceOf(*h);
  // 'N' is the plain jump. ReadHotKeyAction comes later and changes it to 'R' for a subprogram; in
  // the other order this line would undo that, and isHotKey would not yet be set for its check.
  f.r.SetHotKeyKind('N');
  f.r.SetHotKeyChar(UpperKey(key.ch));
  f.r.SetHotKeyScan(key.ch == 0 ? key.scan : 0);
}

void ReadHotKeyAction(const toml::node* n, FieldReading& f) {
  const std::string& a = StringOf(*n, "\"hotkey_action\"");
  if (!f.d.isHotKey) Fail(*n, "\"hotkey_action\" needs a \"hotkey\"");
  if (a == "subprogram")
    f.r.SetHotKeyKind('R');
  else if (a != "jump")
    Fail(*n, "\"hotkey_action\" is \"jump\" or \"subprogram\"");
}

void ReadNext(const toml::node* n, FieldReading& f) { f.d.next = ReadLink(*n, "\"next\"", true); }
void ReadBack(const toml::node* n, FieldReading& f) { f.d.back = ReadLink(*n, "\"back\"", false); }
void ReadNextHotKey(const toml::node* n, FieldReading& f) { f.d.nextHotKey = ReadLink(*n, "\"next_hotkey\"", false); }

void ReadMenuKey(const toml::node* m, FieldReading& f) {
  if (!HasMenuRecord(f.Type())) Fail(*m, "only 'M', 'K' and 'H' frames have a menu");
  ReadMenu(TableOf(*m, "\"menu\""), f.d);
}

// A menu frame without its table would be a menu of nothing.
void StoreMenuParts(const toml::node*, FieldReading& f) {
  const uint8_t type = f.Type();
  // Raw bytes in "menu_record" count as a menu too, so such a frame needs no menu table. That key
  // is read much later, which is why the table is searched for it here.
  if (HasMenuRecord(type) && Find(f.t, "menu") == nullptr && Find(f.t, "menu_record") == nullptr) {
    const std::string what = type == 'M'   ? "box = [left, top, right, bottom] and choices = [...]"
                             : type == 'H' ? "row = N, items = [[column, width], ...] and choices = [...]"
                                           : "choices = [...]";
    Fail(f.t, "the '" + std::string(1, static_cast<char>(type)) +
                  "' frame has no menu: add a [section.frame.menu] table after it with " + what);
  }
  // A flag already set is kept and the type can only add to it. Item places, in contrast, depend
  // on the type alone.
  f.d.hasMenu = f.d.hasMenu || HasMenuRecord(type);
  f.d.hasItemPlaces = HasItemPlaces(type);
}

void ReadSoundValue(const toml::node* n, FieldReading& f) {
  // The range takes in both signed and unsigned 16-bit numbers. As a raw value it comes after
  // "bell_when" and "tone" and replaces what they stored.
  f.r.SetSoundValue(static_cast<int32_t>(IntOf(*n, -32768, 65535, "\"sound_value\"")));
}

// A raw position: a number, or a label for a field the player does not
// follow here (nextPos beside a nextFile).
void ReadRawPosition(const toml::node* n, std::optional<int32_t>& number, LinkSpec& label, const char* key) {
  // Fills either the label or the number, never both, and leaves the other as it was. A label
  // keeps its place in the source and is not resolved here.
  if (n->is_string()) {
    label.kind = LinkSpec::kLabel;
    label.label = n->as_string()->get();
    label.place = SourcePlaceOf(*n);
  } else {
    number = static_cast<int32_t>(IntOf(*n, INT32_MIN, INT32_MAX, key));
  }
}
void ReadNextPos(const toml::node* n, FieldReading& f) {
  ReadRawPosition(n, f.d.rawNextPos, f.d.rawNextPosLabel, "next_pos");
}
void ReadPrevPos(const toml::node* n, FieldReading& f) {
  ReadRawPosition(n, f.d.rawPrevPos, f.d.rawPrevPosLabel, "prev_pos");
}
void ReadNextHotKeyPos(const toml::node* n, FieldReading& f) {
  ReadRawPosition(n, f.d.rawNextHotKeyPos, f.d.rawNextHotKeyPosLabel, "next_hotkey_pos");
}

void ReadHotKeyExtra(const toml::node* n, FieldReading& f) {
  std::vector<uint8_t> b = BytesOf(*n, kHotKeyExtraSize, "\"hotkey_extra\"");
  std::copy(b.begin(), b.end(), f.d.hotKeyExtra);
  // Set in the record so that StoreHasHotKeyExtra, the next step, finds it. As "frame_flags41" is
  // read earlier, its byte cannot clear this flag again.
  f.r.SetFlag41(ff41::kHotKeyExtra, true);
}

// Asks the record instead of looking for the "hotkey_extra" key, so it has to run after both the
// raw flags and the extra bytes have been stored.
void StoreHasHotKeyExtra(const toml::node*, FieldReading& f) { f.d.hasHotKeyExtra = f.r.HasHotKeyExtra(); }

void ReadItemPlaces(const toml::node* n, FieldReading& f) {
  std::vector<uint8_t> b = BytesOf(*n, kItemPlacesSize, "\"item_places\"");
  std::copy(b.begin(), b.end(), f.d.itemPlaces);
}

void ReadTuneFrequencies(const toml::node* n, FieldReading& f) {
  const toml::array& a = ArrayOf(*n, "\"tune_frequencies\"");
  // Unlike "tune", which may be shorter, this raw form must give all the notes. It is read later
  // and so writes over the frequencies that "tune" stored.
  if (a.size() != static_cast<size_t>(kTuneNotes)) Fail(*n, "\"tune_frequencies\" holds 65 numbers");
  int i = 0;
  for (const toml::node& x : a)
    f.d.Tune().SetFrequency(++i, static_cast<int32_t>(IntOf(x, -32768, 65535, "a frequency")));
}

void ReadTuneDurations(const toml::node* n, FieldReading& f) {
  std::vector<uint8_t> b = BytesOf(*n, kTuneNotes, "\"tune_durations\"");
  // Notes are numbered from 1 and the bytes from 0, hence i - 1.
  for (int i = 1; i <= kTuneNotes; ++i) f.d.Tune().SetDuration(i, b[static_cast<size_t>(i - 1)]);
}

void ReadRecordPatches(const toml::node* n, FieldReading& f) {
  f.d.recordPatches = ReadPatches(*n, kFrameRecordSize, "\"record\"");
}

// nextFile by number, which the writer puts over what "next" makes of it.
void NoteRawNextFile(const toml::node* n, FieldReading& f) {
  // The key's second reading: its first entry in kFieldKeys goes through the key table, and this
  // one also notes the number in the draft.
  if (n != nullptr) f.d.rawNextFile = ByteOf(*n, "\"next_file\"");
}

void ReadMenuPatches(const toml::node* n, FieldReading& f) {
  f.d.menuPatches = ReadPatches(*n, kMenuRecordSize, "\"menu_record\"");
  // Set for any frame type, even one that normally has no menu. StoreMenuParts has already run by
  // now, so nothing later in the order changes it.
  f.d.hasMenu = true;
}

// A frame's keys in the order they are read: later ones write over what
// earlier ones stored (a raw byte over a named field), and the first fault
// met is the one reported.
struct FieldKey {
  enum Kind {
    kRead,    // read: its function, when the key is given
    kAlways,  // read: its function, given or not (a step when name is null)
    kTable,   // read as the key table says (a whole number, a byte, a flag)
  };
  // Null for a step, which belongs to no key; code that walks the list must test it before
  // comparing or collecting names.
  const char* name;
  Kind kind;
  // Stays null for kTable keys, where ReadFrameFields goes to the key table and calls no function.
  FieldRead read = nullptr;
};

constexpr FieldKey ReadBy(const char* name, FieldRead read) { return {name, FieldKey::kRead, read}; }
constexpr FieldKey AlwaysBy(const char* name, FieldRead read) { return {name, FieldKey::kAlways, read}; }
constexpr FieldKey Step(FieldRead read) { return {nullptr, FieldKey::kAlways, read}; }
constexpr FieldKey ByTable(const char* name) { return {name, FieldKey::kTable}; }

// A key the key table stores by itself (frame_keys.h), its value checked.
void ReadTableKey(const FrameKey& key, const toml::node& n, FieldReading& f) {
  // Copied into a string because the readers below take a C string and the messages put quotes
  // around the name.
  const std::string name(key.name);
  int value = 0;
  switch (key.store) {
    // Leaves before anything is stored: a key with this mark is not written by way of the table.
    case FrameKeyStore::kOwn: return;
    case FrameKeyStore::kByte: value = ByteOf(n, name.c_str()); break;
    case FrameKeyStore::kWhole:
      value = static_cast<int>(IntOf(n, key.min, key.max, ("\"" + name + "\"").c_str()));
      break;
    case FrameKeyStore::kFlag:
      if (!n.is_boolean()) Fail(n, "\"" + name + "\" must be true or false");
      value = n.as_boolean()->get() ? 1 : 0;
      break;
  }
  StoreTableKey(key, value, f.d.record);
}

// The keys the key table alone describes (found once).
const std::vector<const FrameKey*>& TableOnlyKeys();

// Those keys, read where a named key may still be written over by the raw
// values.
void ReadTableOnlyKeys(const toml::node*, FieldReading& f) {
  // Only keys that are present are read; an absent one leaves the record's value as it is.
  for (const FrameKey* key : TableOnlyKeys())
    if (const toml::node* n = Find(f.t, key->name)) ReadTableKey(*key, *n, f);
}

// The order carries meaning. The type comes before readers that ask for it, both text keys before
// StoreTextLength, effect and text before StoreDefaultSpeeds, and "hotkey" before "hotkey_action".
// The raw values follow the named ones so that they win. When adding a key, place it after all it
// looks at and before whatever should override it.
constexpr FieldKey kFieldKeys[] = {
    ReadBy("label", ReadLabel),
    AlwaysBy("type", ReadType),
    ReadBy("effect", ReadEffect),
    ByTable("effect_speed"),
    ReadBy("cursor", ReadCursor),
    ReadBy("cursor_shape", ReadCursorShape),
    ReadBy("wait", ReadWait),
    ReadBy("key", ReadKey),
    ReadBy("text", ReadText),
    ReadBy("text_bytes", ReadTextBytes),
    Step(StoreTextLength),
    ReadBy("text_length_byte", ReadTextLengthByte),
    ByTable("typed"),
    ByTable("typing_speed"),
    ByTable("typing_click"),
    ReadBy("text_attr", ReadTextAttr),
    ReadBy("text_fg", ReadTextFg),
    ByTable("field_length"),
    AlwaysBy("edit_mode", ReadEditMode),
    ReadBy("any_case", ReadAnyCase),
    ReadBy("signal", ReadSignal),
    ReadBy("bell_when", ReadBellWhen),
    ReadBy("tone", ReadTone),
    Step(StoreDefaultSpeeds),
    ReadBy("tune", ReadTuneKey),
    Step(StoreHasTune),
    ReadBy("hotkey", ReadHotKey),
    ReadBy("hotkey_action", ReadHotKeyAction),
    ReadBy("next", ReadNext),
    ReadBy("back", ReadBack),
    ReadBy("next_hotkey", ReadNextHotKey),
    ReadBy("menu", ReadMenuKey),
    Step(StoreMenuParts),
    Step(ReadTableOnlyKeys),
    // Raw values by number, for files the named fields cannot describe.
    ByTable("next_file"),
    ByTable("frame_flags19"),
    ByTable("frame_flags41"),
    ByTable("pace"),
    ByTable("show_flags"),
    ByTable("exit_key_code"),
    ByTable("auto_seconds"),
    ByTable("wait_seconds"),
    ByTable("wait_tenths"),
    ByTable("wait_key_char"),
    ByTable("wait_key_scan"),
    ByTable("type_colour_mode"),
    ByTable("type_attr"),
    ByTable("hotkey_kind"),
    ByTable("hotkey_char"),
    ByTable("hotkey_scan"),
    ByTable("edit_mode_code"),
    ByTable("match_any_case"),
    ByTable("cursor_start"),
    ByTable("cursor_end"),
    ReadBy("sound_value", ReadSoundValue),
    ReadBy("next_pos", ReadNextPos),
    ReadBy("prev_pos", ReadPrevPos),
    ReadBy("next_hotkey_pos", ReadNextHotKeyPos),
    ReadBy("hotkey_extra", ReadHotKeyExtra),
    Step(StoreHasHotKeyExtra),
    ReadBy("item_places", ReadItemPlaces),
    ReadBy("tune_frequencies", ReadTuneFrequencies),
    ReadBy("tune_durations", ReadTuneDurations),
    ReadBy("record", ReadRecordPatches),
    ReadBy("menu_record", ReadMenuPatches),
    ReadBy("next_file", NoteRawNextFile),
};

// Steps have no name and are skipped. The search is linear, but it is needed only while
// TableOnlyKeys builds its list.
bool InReadingOrder(std::string_view name) {
  for (const FieldKey& k : kFieldKeys)
    if (k.name != nullptr && k.name == name) return true;
  return false;
}

// Gathers the keys that the key table can store but kFieldKeys does not name. A key added to the
// table is therefore read without an entry here, unless its place in the order matters.
const std::vector<const FrameKey*>& TableOnlyKeys() {
  static const std::vector<const FrameKey*> keys = [] {
    std::vector<const FrameKey*> out;
    // The addresses of the rows are kept for the rest of the run, so the rows FrameKeys() hands
    // out must live as long.
    for (const FrameKey& key : FrameKeys())
      if (key.store != FrameKeyStore::kOwn && !InReadingOrder(key.name)) out.push_back(&key);
    return out;
  }();
  return keys;
}

// The key table's row of each kTable key of the reading order (null for the
// others), found once.
const std::vector<const FrameKey*>& RowsOfReadingOrder() {
  // Runs parallel to kFieldKeys, one entry for each, so the same index serves both.
  // ReadFrameFields uses a kTable row without a null test, so each name given to ByTable must
  // exist in the key table.
  static const std::vector<const FrameKey*> rows = [] {
    std::vector<const FrameKey*> out;
    for (const FieldKey& k : kFieldKeys) out.push_back(k.kind == FieldKey::kTable ? FindFrameKey(k.name) : nullptr);
    return out;
  }();
  return rows;
}

// What the frames of the letters are for, in a warning about a key they
// alone read.
std::string FramesFor(std::string_view letters) {
  // Joins the letters as in a sentence: "EO" gives "'E' and 'O' frames (entry fields)", and three
  // letters such as "MKH" give "'M', 'K' and 'H' frames".
  std::string out;
  for (size_t i = 0; i < letters.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == letters.size() ? " and " : ", ") + "'" + letters[i] + "'";
  out += " frames";
  if (letters == "T") return out + " (a timed wait)";
  if (letters == "S") return out + " (the one key they wait for)";
  if (letters == "EO") return out + " (entry fields)";
  return out;
}

}  // namespace

// Lists the names in reading order without the steps. "next_file" appears twice because it is read
// twice, so a caller must not expect unique names.
std::vector<std::string_view> KeysReadInOrder() {
  std::vector<std::string_view> out;
  for (const FieldKey& k : kFieldKeys)
    if (k.name != nullptr) out.push_back(k.name);
  return out;
}

// Returns warnings instead of failing: one for each key in the table that frames of this type do
// not read. They come in the order of the key table, not that of the source.
std::vector<SourceFault> KeysItsTypeIgnores(const toml::table& own, uint8_t type) {
  std::vector<SourceFault> out;
  for (const FrameKey& k : FrameKeys()) {
    // A key with no letters listed is not tied to any type, so it never gives a warning.
    if (k.readBy.empty()) continue;
    const toml::node* n = own.get(k.name);
    if (n == nullptr || k.readBy.find(static_cast<char>(type)) != std::string_view::npos) continue;
    const auto [line, column] = PlaceOf(n->source());
    // A type given as a number can be any byte, so only capitals are shown as letters: 84 appears
    // as 'T' and 7 as "type 7".
    const std::string letter =
        type >= 'A' && type <= 'Z' ? std::string("'") + static_cast<char>(type) + "'" : "type " + std::to_string(type);
    out.push_back({line, column,
                   "\"" + std::string(k.name) + "\" does nothing in this " + letter + " frame: it is for " +
                       FramesFor(k.readBy)});
  }
  return out;
}

// Reads a whole frame table into the draft. Unknown keys are refused before anything is stored;
// then kFieldKeys is walked once from top to bottom, and each entry goes to its own function or to
// the key table.
void ReadFrameFields(const toml::table& t, const SourceText& text, FrameDraft& d) {
  CheckFrameKeys(t, "a frame");
  FieldReading f{t, text, d, d.Record()};
  const std::vector<const FrameKey*>& rows = RowsOfReadingOrder();
  for (size_t i = 0; i < std::size(kFieldKeys); ++i) {
    const FieldKey& k = kFieldKeys[i];
    const toml::node* n = k.name != nullptr ? Find(t, k.name) : nullptr;
    // An absent key is skipped unless its entry is kAlways. Those functions are then called with a
    // null node, so each must either test for it, as ReadType and ReadEditMode do, or ignore the
    // argument, as the steps do.
    if (n == nullptr && k.kind != FieldKey::kAlways) continue;
    if (k.kind == FieldKey::kTable)
      ReadTableKey(*rows[i], *n, f);
    else
      k.read(n, f);
  }
}

}  // namespace loomer
