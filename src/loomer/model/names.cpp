/*
 * Turns the words a source uses for colours, keys, notes, durations, cursor shapes and text into
 * the numbers a frame stores, and turns such numbers back into words. A reading function reports
 * bad input by an empty optional or by false; most of the messages are built by separate
 * functions, which a caller asks once reading has failed. In the other direction a readable name
 * is preferred, with a numeric form where no name would read back. The functions share constant
 * tables and keep nothing between calls.
 */
#include "loomer/model/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "hosts/common/key_names.h"
#include "pc/cp437.h"
#include "pc/utf8.h"
#include "runfile/format.h"

namespace loomer {
namespace {

// The place in this list is the colour's number, used for both halves of an attribute byte, so the
// order must not change. The spellings are also the ones ColourName writes into sources.
const char* const kColourNames[16] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

// Changes only A to Z and leaves the bytes of UTF-8 characters alone. The length stays the same,
// so a position found in the lowered text is also good in the original; ParseColour and ColourHint
// rely on that.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Takes off spaces and tabs only; a line break stays. Text that is all blanks comes back empty.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// "Light-Grey", "light_gray" and "LightGrey" all name colour 7.
std::string ColourKey(const std::string& s) {
  std::string out;
  for (char c : Lower(s))
    if (c != ' ' && c != '-' && c != '_') out += c;
  // Both spellings have four letters and only the first "gray" is changed. The names in the table
  // go through the same function, so the two sides of a comparison always meet in one form.
  size_t gray = out.find("gray");
  if (gray != std::string::npos) out.replace(gray, 4, "grey");
  return out;
}

// Gives 0 to 15, or nothing for an unknown name. An empty name matches none of the sixteen, so a
// missing half of "red on " is refused rather than read as black.
std::optional<int> ColourIndex(const std::string& name) {
  const std::string key = ColourKey(name);
  for (int i = 0; i < 16; ++i)
    if (ColourKey(kColourNames[i]) == key) return i;
  return std::nullopt;
}

// Reads a decimal or 0x number with blanks around it: "0x1F" gives 1 * 16 + 15 = 31. No sign is
// accepted, so a result is never negative and callers need to test only the upper limit.
std::optional<int64_t> ParseNumber(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  size_t from = 0;
  // Something must follow the prefix: a bare "0x" stays decimal here and is then refused at its
  // "x".
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    from = 2;
  }
  int64_t value = 0;
  for (size_t i = from; i < t.size(); ++i) {
    int d;
    const char c = t[i];
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * base + d;
    // Testing after each digit keeps the value small, so a long row of digits cannot overflow it.
    // The limit itself, 1000000, still passes.
    if (value > 1000000) return std::nullopt;
  }
  return value;
}

struct StepName {
  const char* name;
  uint8_t code;
};
// The entry script's step codes first (unbuild names them), then the
// other names a text may use.
constexpr StepName kSteps[] = {{"Enter", 13}, {"Up", 24},         {"Down", 25},  {"Right", 26}, {"Left", 27},
                               {"Del", 127},  {"Backspace", 225}, {"Done", 251}, {"Esc", 27},   {"Tab", 9}};
// Must match the number of step codes at the head of kSteps, from Enter to Done. TextToSource
// searches no further, so byte 27 is written as {Left} although {Esc} reads to the same byte.
constexpr int kEntryStepCount = 8;

// Stored choice keys of the arrows (scan code + 128).
constexpr uint8_t kExtendedChoiceUp = 72 + runfile::kExtendedChoiceBase;
constexpr uint8_t kExtendedChoiceDown = 80 + runfile::kExtendedChoiceBase;
constexpr uint8_t kExtendedChoiceLeft = 75 + runfile::kExtendedChoiceBase;
constexpr uint8_t kExtendedChoiceRight = 77 + runfile::kExtendedChoiceBase;

}  // namespace

// Takes one number for the whole attribute or colour names, with the background after " on ".
// Numbers and names do not mix: "red on 4" is refused.
std::optional<uint8_t> ParseColour(const std::string& text) {
  if (auto n = ParseNumber(text)) {
    if (*n > 255) return std::nullopt;
    return static_cast<uint8_t>(*n);
  }
  const std::string lower = Lower(text);
  const size_t on = lower.find(" on ");
  // The background starts as black, so "yellow" alone gives 14. With " on " in the text it is
  // replaced by what the second name gives, and an unknown name there makes the whole colour fail.
  std::optional<int> fg, bg = 0;
  if (on == std::string::npos) {
    fg = ColourIndex(text);
  } else {
    fg = ColourIndex(text.substr(0, on));
    bg = ColourIndex(text.substr(on + 4));
  }
  if (!fg || !bg) return std::nullopt;
  // The background goes into the high four bits: "yellow on blue" is 1 * 16 + 14 = 30. Both
  // numbers are at most 15, so the sum fits the byte.
  return static_cast<uint8_t>(*bg * 16 + *fg);
}

namespace {
// Letters to change, add, drop or swap with their neighbour to turn a into
// b: a swap ("kyes" for "keys") is one slip of the fingers, not two.
size_t EditDistance(const std::string& a, const std::string& b) {
  // Cell [i][j] holds the fewest slips that turn the first i bytes of a into the first j bytes of
  // b. Row and column 0 stand for an empty beginning, where every byte has to be added or dropped.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // The last two bytes are the same pair crossed over, so the cost is that of the text before
      // them plus one. For "kyes" and "keys" this gives 1, where two plain changes would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}
}  // namespace

// The result begins with a space and is empty when nothing is near, so it can be added straight to
// the end of a message. Case is ignored in the comparison, but the candidate is shown in its own
// spelling.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string w = Lower(word);
  // Short words would find a near miss in almost anything.
  const size_t allowed = w.size() <= 3 ? 1 : w.size() <= 7 ? 2 : 3;
  // Starting one above the limit makes the strict comparison below do two jobs: candidates too far
  // away never count, and of equally near ones the first stays. A word of five letters may differ
  // by 2, so a distance of 3 finds nothing.
  size_t best = allowed + 1;
  std::string found;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(w, Lower(c));
    if (d < best) {
      best = d;
      found = c;
    }
  }
  return found.empty() ? "" : " (did you mean \"" + found + "\"?)";
}

std::string KeyNameHint(const std::string& text) {
  std::vector<std::string> names;
  for (const keynames::NamedKey& entry : keynames::KeyNameTable()) names.push_back(entry.name);
  return DidYouMean(text, names);
}

namespace {
// Names of colours the PC calls otherwise: its yellow is the light one of
// brown, its white the light one of light grey.
std::string ColourNameHint(const std::string& name) {
  // Each entry is matched whole and in small letters, so the name has to come without blanks
  // around it. These go before the spelling guess, since a wrong word such as "light brown" is not
  // a slip of typing.
  const struct {
    const char* said;
    const char* meant;
  } kOthers[] = {{"light yellow", "yellow"}, {"bright yellow", "yellow"}, {"dark yellow", "brown"},
                 {"light brown", "yellow"},  {"bright white", "white"},   {"light white", "white"},
                 {"dark white", "light grey"}, {"grey", "light grey"},    {"gray", "light grey"},
                 {"light black", "dark grey"}, {"bright black", "dark grey"}, {"light gray", "light grey"},
                 {"dark gray", "dark grey"}};
  for (const auto& o : kOthers)
    if (Lower(name) == o.said) return std::string(" (did you mean \"") + o.meant + "\"? The PC's yellow is the light one " +
                                      "of brown, its white the light one of light grey)";
  return "";
}
}  // namespace

// Explains only the first part that is no colour name, the foreground before the background, and
// gives an empty text when each part is one. It is meant for a text ParseColour has refused: a
// plain number would be reported here as no name.
std::string ColourHint(const std::string& text) {
  std::vector<std::string> names(std::begin(kColourNames), std::end(kColourNames));
  // Splits in the same way as ParseColour, so the part complained of is the part that failed
  // there.
  const size_t on = Lower(text).find(" on ");
  for (const std::string& part : on == std::string::npos
                                     ? std::vector<std::string>{text}
                                     : std::vector<std::string>{text.substr(0, on), text.substr(on + 4)})
    if (!ColourIndex(part)) {
      const std::string hint = ColourNameHint(Trim(part));
      return "\"" + Trim(part) + "\" is no colour name" + (hint.empty() ? DidYouMean(Trim(part), names) : hint);
    }
  return "";
}

// The place is put in directly after the character, so a caller that gives one has to begin it
// with a space.
std::string NoGlyphMessage(char32_t codePoint, const std::string& where) {
  // Room enough for any value: "U+", at most eight hexadecimal digits and the closing zero take 11
  // bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codePoint));
  // Texts (no place given) have a name for the tab key; screens have none.
  if (codePoint == '\t')
    return where.empty() ? "a tab in a text is written {Tab}"
                         : "a tab" + where + " has no place on a text screen: write spaces";
  if (codePoint < 32 || (codePoint >= 127 && codePoint < 160))
    return std::string("the control character ") + hex + where +
           " has no place in code page 437 (a text may give a byte as {#N})";
  // A visible character is shown as itself beside its number; the control characters handled above
  // are given by number alone, since they would print as nothing or upset the line.
  std::string glyph;
  pc::AppendUtf8(glyph, codePoint);
  return "the character \"" + glyph + "\" (" + hex + ")" + where + " has no place in code page 437";
}

// Each of the 256 attributes has a name, the high four bits giving the background: 30 is "yellow
// on blue". ParseColour reads the name back to the same byte.
std::string ColourName(uint8_t attr) { return std::string(kColourNames[attr & 15]) + " on " + kColourNames[attr >> 4]; }

// Names are tried first, then the numbered forms, and a single character last. A digit typed alone
// is therefore a key and not a code; a code needs "chr:" or "scan:" before it.
std::optional<pc::KeyStroke> ParseKey(const std::string& text) {
  if (auto k = keynames::KeyFromName(text)) return k;
  const std::string lower = Lower(text);
  for (std::string_view prefix : {"chr:", "scan:"}) {
    if (lower.rfind(prefix, 0) == 0) {
      auto n = ParseNumber(text.substr(prefix.size()));
      // A text that begins with a prefix but has no good number ends here, without a try as
      // anything else. The number may be hexadecimal: "chr:0x1B" is character 27.
      if (!n || *n > 255) return std::nullopt;
      pc::KeyStroke k;
      if (prefix == "chr:")
        k.ch = static_cast<uint8_t>(*n);
      else
        k.scan = static_cast<uint8_t>(*n);
      return k;
    }
  }
  const std::u32string cps = Utf8ToCodePoints(text);
  if (cps.size() == 1) {
    const int code = pc::UnicodeToCp437(cps[0]);
    // Zero is refused along with characters the code page lacks, because a character code of 0
    // marks a key known by its scan code only.
    if (code > 0) return pc::KeyStroke{static_cast<uint8_t>(code), 0};
  }
  return std::nullopt;
}

std::string KeyName(pc::KeyStroke key) {
  std::string name = keynames::NameOfKey(key);
  // A name must read back to the same pair ("Esc" for 27 does; "chr:N" always does).
  auto back = ParseKey(name);
  if (back && *back == key) return name;
  return key.ch != 0 ? "chr:" + std::to_string(key.ch) : "scan:" + std::to_string(key.scan);
}

// Packs a key into the one byte a menu entry has for it. A key with a character is stored by that,
// upper-cased; one without is stored as its scan code plus 128, so F1, scan code 59, becomes 187.
std::optional<uint8_t> ChoiceKeyCode(pc::KeyStroke key) {
  if (key.ch != 0) return UpperKey(key.ch);
  // Only scan codes 1 to 127 leave room for the 128; a stroke with neither code has nothing to
  // store.
  if (key.scan + 128 > 255 || key.scan == 0) return std::nullopt;
  return static_cast<uint8_t>(key.scan + 128);
}

std::optional<std::string> ChoiceKeyName(uint8_t code) {
  if (code == 27) return "Esc";
  // F1 to F10 have scan codes 59 to 68, stored as 187 to 196, so taking off 186 leaves the key's
  // number.
  if (code >= 187 && code <= 196) return "F" + std::to_string(code - 186);
  // Small letters are left out because a stored choice is compared in capitals, and the space
  // because its name could not be seen. The caller gets nothing for these and has to write the
  // code another way.
  if (code > 32 && code < 127 && !(code >= 'a' && code <= 'z')) return std::string(1, static_cast<char>(code));
  return std::nullopt;
}

// An empty result means there is nothing to object to. The order of the tests matters for an 'M'
// menu: what it accepts is passed first, then the keys with a reason of their own, and what
// remains gets the general message.
std::string ChoiceKeyProblem(uint8_t menuType, uint8_t code) {
  // Undoes the packing of ChoiceKeyCode so that the message can name the key: 200 becomes scan
  // code 72, the up arrow.
  const pc::KeyStroke stroke = code >= runfile::kExtendedChoiceBase
                                   ? pc::KeyStroke{0, static_cast<uint8_t>(code - runfile::kExtendedChoiceBase)}
                                   : pc::KeyStroke{code, 0};
  const std::string key = "the key \"" + KeyName(stroke) + "\"";
  if (code >= 'a' && code <= 'z') return key + " is never typed: the menu upper-cases every key it reads";
  if (menuType == 'M') {
    // The bar's loop matches only these; every other entry is reached with
    // the bar alone.
    if (code == 27 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return "";
    if (code == kExtendedChoiceUp || code == kExtendedChoiceDown) return key + " moves the bar of an 'M' menu";
    if (code == 13) return key + " takes the item under the bar of an 'M' menu";
    if (code >= 187 && code <= 196)
      return key +
             " is a key of 'K' and 'H' menus: an 'M' menu reads F1 to F10 as extended keys, never as its items' keys";
    return key + " is not one an 'M' menu takes: its items' keys are letters, digits and Esc";
  }
  if (menuType == 'H' && (code == kExtendedChoiceLeft || code == kExtendedChoiceRight))
    return key + " moves the highlight of an 'H' menu";
  return "";
}

namespace {
bool ControlByte(unsigned char c) { return c < 32 || c == 127; }
}  // namespace

// Copies a name byte for byte, changing only escapes such as {#233}; a doubled brace has no
// meaning here, unlike in ParseText. The output is cleared first, so it must not be the same
// string as the source. After a failure it holds the part read so far.
bool NameBytes(const std::string& source, std::string& bytes, std::string& error) {
  bytes.clear();
  for (size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "{#") != 0) {
      bytes += source[i];
      continue;
    }
    const size_t end = source.find('}', i);
    int value = -1;
    // One to three characters must stand between "{#" and the brace, which keeps the number below
    // 1000 until its range is tested.
    if (end != std::string::npos && end > i + 2 && end - i - 2 <= 3) {
      value = 0;
      // A character that is no digit makes the value -1, and the test for value >= 0 keeps it
      // there, so "{#1x2}" cannot recover on its last digit.
      for (size_t k = i + 2; k < end; ++k)
        value = (source[k] >= '0' && source[k] <= '9' && value >= 0) ? value * 10 + (source[k] - '0') : -1;
    }
    if (value < 0 || value > 255) {
      error = "\"{#\" in a name starts a byte escape such as {#233}, a number 0 to 255 in braces";
      return false;
    }
    bytes += static_cast<char>(value);
    // Leaves i on the closing brace; the loop's own step then passes it.
    i = end;
  }
  return true;
}

// The reverse of NameBytes: whole UTF-8 characters stay readable and other bytes become escapes. A
// lone byte 233 gives "{#233}", which NameBytes turns into that one byte again.
std::string NameSource(const std::string& bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The length of the UTF-8 character that starts here, 0 when none does.
    const pc::Utf8Char ch = pc::DecodeUtf8(bytes, i);
    size_t n = ch.cp == pc::kNotUtf8 ? 0 : ch.length;
    // Overlong forms, surrogates and code points past U+10FFFF are no
    // UTF-8 that TOML takes.
    static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (n != 0 && (ch.cp < kLeast[n] || (ch.cp >= 0xD800 && ch.cp <= 0xDFFF) || ch.cp > 0x10FFFF)) n = 0;
    // Control bytes and a "{#" that would read as an escape are escaped
    // too, so the name reads back to the same bytes.
    if (n == 0 || ControlByte(c) || bytes.compare(i, 2, "{#") == 0) {
      // Only one byte is escaped at a time, and the next is tried afresh, so a good character
      // right after a bad byte is still kept whole.
      out += "{#" + std::to_string(c) + "}";
      ++i;
      continue;
    }
    out += bytes.substr(i, n);
    i += n;
  }
  return out;
}

// Returns the first problem found, or an empty text for a name that can be used. Length comes
// last, so the shorter name suggested there is already known to hold no dot, path mark or control
// character.
std::string PresentationNameProblem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  for (unsigned char c : name) {
    if (ControlByte(c))
      return "the name holds the control character " + std::to_string(c) +
             ", which no file name the player opens can hold";
    if (c == '/' || c == '\\' || c == ':')
      return std::string("the name holds \"") + static_cast<char>(c) +
             "\", which the player reads as part of a path: write the name alone and give the folder with -o";
    if (c == '.')
      return "the name holds a \".\": the player cuts a name at its first \".\" to make the section file names";
  }
  // The length is counted in bytes, so an accented letter in UTF-8 counts as two or more.
  if (name.size() > kLongestPresentationName) {
    // Cut where a UTF-8 character begins, so the suggestion is one.
    size_t cut = kLongestPresentationName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) >> 6) == 2) --cut;
    return "the name has " + std::to_string(name.size()) +
           " characters, so its section file names (NAME.!00) would have " + std::to_string(name.size() + 4) +
           ", and the player takes names of at most 80: a name fits with at most " +
           std::to_string(kLongestPresentationName) + " characters, such as \"" + NameSource(name.substr(0, cut)) +
           "\"";
  }
  return "";
}

// Reads a letter, an optional sharp or flat and one octave digit, and rounds to whole hertz;
// "rest" gives 0. A4 is note 12 * 5 + 9 = 69, which is 440 Hz, and C4 is note 60, which is 262 Hz.
std::optional<int> NoteFrequencyHz(const std::string& note) {
  const std::string t = Trim(note);
  if (Lower(t) == "rest") return 0;
  if (t.size() < 2) return std::nullopt;
  // Indexed from A, while an octave begins at C, so A and B have the highest numbers.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  char letter = t[0];
  if (letter >= 'a' && letter <= 'g') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int semitone = kSemitone[letter - 'A'];
  size_t i = 1;
  if (t[i] == '#') {
    ++semitone;
    ++i;
  } else if (t[i] == 'b') {
    // A flat or sharp may leave the octave: Cb4 has semitone -1 and comes out as note 59, the same
    // as B3. The sum below needs no special case for it. In "bb4" the first b is the note and the
    // second the flat.
    --semitone;
    ++i;
  }
  // Exactly one character may be left. "C#" stops here for want of an octave, and "C10" for a
  // digit too many.
  if (i >= t.size() || i + 1 < t.size()) return std::nullopt;  // one octave digit
  if (t[i] < '0' || t[i] > '9') return std::nullopt;
  const int octave = t[i] - '0';
  const int midi = 12 * (octave + 1) + semitone;
  const double hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return static_cast<int>(std::lround(hz));
}

// Packs a length into one byte in three ranges: 80 ms is code 80, 250 ms is 125 and 1500 ms is
// 215. A length between the steps, such as 105 ms, gives nothing rather than being rounded. Where
// ranges overlap the lower code is used, so 1000 ms is 200 and never 210.
std::optional<uint8_t> DurationCodeFor(int64_t durationMs) {
  if (durationMs < 0) return std::nullopt;
  if (durationMs <= 100) return static_cast<uint8_t>(durationMs);
  if (durationMs <= 1000 && durationMs % 10 == 0) return static_cast<uint8_t>(100 + durationMs / 10);
  if (durationMs <= 5500 && durationMs % 100 == 0) return static_cast<uint8_t>(200 + durationMs / 100);
  return std::nullopt;
}

namespace {
struct NamedCursor {
  const char* name;
  CursorLines lines;
};
// Start line 32 has the adapter's "no cursor" bit (0x20) set.
const NamedCursor kCursorShapes[] = {{"underline", {6, 7}}, {"half", {4, 7}}, {"block", {0, 7}}, {"hidden", {32, 0}}};
}  // namespace

// Ignores case and blanks around the name. Lines given as numbers are not handled here and give
// nothing.
std::optional<CursorLines> CursorShapeLines(const std::string& name) {
  for (const NamedCursor& c : kCursorShapes)
    if (Lower(Trim(name)) == c.name) return c.lines;
  return std::nullopt;
}

// Both lines have to match a named shape exactly, so a pair such as 5 and 7 has no name and the
// caller has to write its numbers.
std::optional<std::string> CursorShapeName(uint8_t startLine, uint8_t endLine) {
  for (const NamedCursor& c : kCursorShapes)
    if (c.lines.startLine == startLine && c.lines.endLine == endLine) return std::string(c.name);
  return std::nullopt;
}

// Finds the neighbours by trying each code, which holds to the same three ranges as
// DurationCodeFor; a change to one needs the other changed too. For 105 ms it names 100 and 110.
std::string DurationHint(int64_t durationMs) {
  int64_t below = -1, above = -1;
  for (int code = 0; code <= 255; ++code) {
    const int64_t ms = code <= 100 ? code : code <= 200 ? (code - 100) * 10 : (code - 200) * 100;
    if (ms <= durationMs && ms > below) below = ms;
    // A value of -1 means that no code has been found on that side yet. Above 5500 ms it stays -1
    // here, and for a negative length it stays so in below, which picks the message that follows.
    if (ms >= durationMs && (above < 0 || ms < above)) above = ms;
  }
  std::string nearest;
  if (below >= 0 && above >= 0)
    nearest = "the nearest are " + std::to_string(below) + " and " + std::to_string(above) + " ms";
  else if (below >= 0)
    nearest = "the longest is " + std::to_string(below) + " ms";
  else
    nearest = "the shortest is 0 ms";
  return "(" + nearest + "; 1 ms steps to 100, 10 ms steps to 1000, 100 ms steps to 5500)";
}

std::u32string Utf8ToCodePoints(const std::string& utf8) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is always enough room.
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {  // most of every screen
      out.push_back(c);
      ++i;
      continue;
    }
    const pc::Utf8Char ch = pc::DecodeUtf8(utf8, i);
    if (ch.cp == pc::kNotUtf8) {
      // A bad byte becomes one replacement character, so reading never stops and each fault keeps
      // a place of its own in the result.
      out += U'\uFFFD';
      ++i;  // the bytes after it are read again, each on its own
      continue;
    }
    out += ch.cp;
    i += ch.length;
  }
  return out;
}

// On failure errorIndex counts code points from the start of the text, not bytes, and bytes holds
// what was read before it. On success error and errorIndex are left as they were, so the return
// value has to be tested first.
bool ParseText(const std::string& utf8, std::string& bytes, std::string& error, int& errorIndex) {
  bytes.clear();
  const std::u32string cps = Utf8ToCodePoints(utf8);
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t cp = cps[i];
    // Doubled braces have to be tried before step names, or "{{" would be taken for the start of
    // one. A single "}" is no error: it goes on to the ordinary conversion below.
    if (cp == U'{' && i + 1 < cps.size() && cps[i + 1] == U'{') {
      bytes += '{';
      ++i;
      continue;
    }
    if (cp == U'}' && i + 1 < cps.size() && cps[i + 1] == U'}') {
      bytes += '}';
      ++i;
      continue;
    }
    if (cp == U'{') {
      size_t end = i + 1;
      std::string name;
      while (end < cps.size() && cps[end] != U'}') {
        // Step names are plain ASCII. Stopping at anything else keeps the narrowing to char exact
        // and leads to the error about an unclosed brace.
        if (cps[end] > 127) break;
        name += static_cast<char>(cps[end]);
        ++end;
      }
      if (end >= cps.size() || cps[end] != U'}') {
        error = "a \"{\" opens no {Name} (write \"{{\" for a brace)";
        errorIndex = static_cast<int>(i);
        return false;
      }
      bool found = false;
      if (!name.empty() && name[0] == '#') {
        // ParseNumber does the reading, so "{#0x1B}" and "{#27}" both give byte 27.
        auto n = ParseNumber(name.substr(1));
        if (n && *n <= 255) {
          bytes += static_cast<char>(*n);
          found = true;
        }
      } else {
        for (const auto& step : kSteps)
          if (Lower(step.name) == Lower(name)) {
            bytes += static_cast<char>(step.code);
            found = true;
            break;
          }
      }
      if (!found) {
        std::vector<std::string> names;
        for (const auto& step : kSteps) names.push_back(step.name);
        error = "unknown step name \"{" + name + "}\"" + DidYouMean(name, names);
        errorIndex = static_cast<int>(i);
        return false;
      }
      i = end;
      continue;
    }
    const int code = pc::UnicodeToCp437(cp);
    if (code < 0) {
      error = NoGlyphMessage(cp, "");
      errorIndex = static_cast<int>(i);
      return false;
    }
    bytes += static_cast<char>(code);
  }
  return true;
}

// The character must convert back to the same byte, or the source would store something else when
// read again. Without that the caller writes the byte by number.
std::optional<std::string> GlyphOf(uint8_t ch) {
  const char32_t cp = pc::Cp437ToUnicode(ch);
  if (pc::UnicodeToCp437(cp) != ch) return std::nullopt;
  std::string out;
  pc::AppendUtf8(out, cp);
  return out;
}

// Writes bytes so that ParseText gives them back: with stepNames, the bytes of "a", "{" and 13
// become "a{{{Enter}". Each byte is tried as a brace, then a step, then a glyph, and ends as a
// number such as {#N} if none fits.
std::string TextToSource(const std::string& bytes, bool stepNames) {
  std::string out;
  for (unsigned char ch : bytes) {
    if (ch == '{') {
      out += "{{";
      continue;
    }
    if (ch == '}') {
      out += "}}";
      continue;
    }
    bool named = false;
    // Only an entry script gives these bytes a meaning as steps. For other text the flag is false
    // and they are written as glyphs or numbers.
    if (stepNames) {
      for (int i = 0; i < kEntryStepCount; ++i)
        if (kSteps[i].code == ch) {
          out += std::string("{") + kSteps[i].name + "}";
          named = true;
          break;
        }
    }
    if (named) continue;
    if (auto g = GlyphOf(ch))
      out += *g;
    else
      out += "{#" + std::to_string(ch) + "}";
  }
  return out;
}

}  // namespace loomer
