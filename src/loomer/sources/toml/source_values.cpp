/*
 * Reads checked values out of the parsed TOML tree and turns anything that does not fit into a
 * thrown SourceFault with its line and column in the source. Getters that take a table and a key
 * look the node up through Find, which can fall back on defaults, and then check its type and
 * range; the others check a node already in hand. Two file-wide pointers, one to the text for
 * places and one to the defaults map, are set and put back by scope objects, so a scope must be
 * open while its text or map is needed.
 */
#include <cmath>
#include <utility>

#include "loomer/model/names.h"
#include "loomer/sources/toml/source_reading.h"
#include "pc/cp437.h"

namespace loomer {

SourceText::SourceText(std::string_view text) { pieces_.push_back(Piece{nullptr, text, {{1, 1}}}); }

// The piece keeps the bare path pointer and a view of the text, so the caller must keep both alive
// until Remove. Place reads the first run unasked, so runs must not be empty.
void SourceText::Add(const toml::source_path_ptr& path, std::string_view text, std::vector<std::pair<int, int>> runs) {
  pieces_.push_back(Piece{path.get(), text, std::move(runs)});
}

void SourceText::Remove(const toml::source_path_ptr& path) {
  for (size_t i = 0; i < pieces_.size(); ++i)
    if (pieces_[i].path == path.get()) {
      pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

// Paths are matched by address, not by their text: a node belongs to a piece only when its parse
// was given the very same path object.
const SourceText::Piece* SourceText::PieceOf(const toml::source_region& region) const {
  for (const Piece& p : pieces_)
    if (p.path == nullptr || p.path == region.path.get()) return &p;
  return nullptr;
}

std::pair<int, int> SourceText::Place(const toml::source_region& region) const {
  const int line = static_cast<int>(region.begin.line);
  const int column = static_cast<int>(region.begin.column);
  const Piece* piece = PieceOf(region);
  // With no piece or no line to translate, the parser's own numbers go back unchanged.
  if (piece == nullptr || line < 1) return {line, column};
  // The last run that starts at or before the line.
  std::pair<int, int> run = piece->runs.front();
  for (const auto& r : piece->runs) {
    if (r.first > line) break;
    run = r;
  }
  return {run.second + (line - run.first), column};
}

std::pair<int, int> SourceText::ContentStart(const toml::node& node) const {
  const auto [line, column] = Place(node);
  const Piece* piece = PieceOf(node.source());
  // The walk below runs through the piece's own text, so it needs the line before translation; the
  // translated one is only for the result.
  const int pieceLine = static_cast<int>(node.source().begin.line);
  if (piece == nullptr || pieceLine < 1) return {line, column};
  // The node's line in its piece.
  size_t from = 0;
  for (int l = 1; l < pieceLine; ++l) {
    const size_t nl = piece->text.find('\n', from);
    if (nl == std::string_view::npos) return {line, column};
    from = nl + 1;
  }
  const size_t end = piece->text.find('\n', from);
  const std::string_view l =
      piece->text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
  // Columns count characters; find the byte where the node starts.
  const std::u32string cps = Utf8ToCodePoints(std::string(l));
  size_t at = static_cast<size_t>(column > 0 ? column - 1 : 0);
  // Counts equal quotes from i on, at most three, so that quotes belonging to the content after an
  // opening triple are not counted.
  auto quoteRun = [&](size_t i) {
    size_t n = 0;
    while (i + n < cps.size() && n < 3 && (cps[i + n] == U'\'' || cps[i + n] == U'"') && cps[i + n] == cps[i]) ++n;
    return n;
  };
  const size_t quotes = at < cps.size() ? quoteRun(at) : 0;
  if (quotes == 3) {
    bool restBlank = true;
    // Lines are cut at the newline, so a file with CR LF ends leaves a '\r' here. Spaces do count
    // as content, and then the string starts on this line.
    for (size_t i = at + 3; i < cps.size(); ++i)
      if (cps[i] != U'\r') restBlank = false;
    if (restBlank) return {line + 1, 1};
    return {line, column + 3};
  }
  // An empty string "" gives a run of two, yet only the first quote opens it, hence one column and
  // not the run's length. A node without quotes keeps its own column.
  return {line, column + (quotes > 0 ? 1 : 0)};
}

namespace {
const SourceText* gPlaces = nullptr;
}  // namespace

// Scopes nest: each remembers the text before it and its destructor brings that back, also when a
// fault is thrown through it. Only the address is kept, so the text must outlive the scope.
PlacesScope::PlacesScope(const SourceText& text) : previous_(gPlaces) { gPlaces = &text; }
PlacesScope::~PlacesScope() { gPlaces = previous_; }

SourcePlace SourcePlaceOf(const toml::node& node) {
  const auto [line, column] = PlaceOf(node.source());
  return {line, column};
}

std::pair<int, int> PlaceOf(const toml::source_region& region) {
  if (gPlaces != nullptr) return gPlaces->Place(region);
  return {static_cast<int>(region.begin.line), static_cast<int>(region.begin.column)};
}

// Never returns. The getters below rely on this when they use a node's value right after their
// check.
void Fail(const toml::node& node, const std::string& message) {
  const auto [line, column] = PlaceOf(node.source());
  throw SourceFault{line, column, message};
}

void FailAt(int line, int column, const std::string& message) { throw SourceFault{line, column, message}; }

namespace {

template <class Names>
void CheckKeysIn(const toml::table& table, const Names& allowed, const char* what) {
  // The table holds its keys in name order: of several unknown keys the one
  // an author meets first, reading down the file, is the one named.
  // A key without a place (line 0) comes last.
  const auto order = [](const toml::key& key) {
    const auto& at = key.source().begin;
    return std::pair(at.line == 0 ? ~toml::source_index{0} : at.line, at.column);
  };
  const toml::key* first = nullptr;
  const toml::node* firstNode = nullptr;
  for (const auto& [key, node] : table) {
    bool known = false;
    for (const auto& a : allowed)
      if (key.str() == a) known = true;
    if (known) continue;
    if (first == nullptr || order(key) < order(*first)) {
      first = &key;
      firstNode = &node;
    }
  }
  if (first == nullptr) return;
  const std::vector<std::string> names(allowed.begin(), allowed.end());
  const std::string message =
      "unknown key \"" + std::string(first->str()) + "\" in " + what + DidYouMean(std::string(first->str()), names);
  // A key without a place of its own is reported at its value instead.
  if (first->source().begin.line != 0) {
    const auto [line, column] = PlaceOf(first->source());
    FailAt(line, column, message);
  }
  Fail(*firstNode, message);
}

}  // namespace

void CheckKeys(const toml::table& table, std::initializer_list<std::string_view> allowed, const char* what) {
  CheckKeysIn(table, allowed, what);
}

void CheckKeys(const toml::table& table, const std::vector<std::string>& allowed, const char* what) {
  CheckKeysIn(table, allowed, what);
}

namespace {

const DefaultsMap* gDefaults = nullptr;

// Keys that give the same thing another way: the nearest level that gives
// one of them hides the others of the levels behind it.
constexpr std::string_view kExclusive[][3] = {{"screen", "screen_file", "screen_data"}, {"text_attr", "text_fg", ""}};

// True when the level gives another key of the same group as key. A key that is in no group is
// never hidden this way.
bool GivesOtherOfGroup(const toml::table& level, std::string_view key) {
  for (const auto& group : kExclusive) {
    bool inGroup = false;
    for (std::string_view k : group) inGroup = inGroup || (!k.empty() && k == key);
    if (!inGroup) continue;
    for (std::string_view k : group)
      if (!k.empty() && k != key && level.get(k) != nullptr) return true;
  }
  return false;
}

}  // namespace

// Find looks tables up by address, so the map must hold the very tables that are read, and must
// outlive the scope.
DefaultsScope::DefaultsScope(const DefaultsMap& map) : previous_(gDefaults) { gDefaults = &map; }
DefaultsScope::~DefaultsScope() { gDefaults = previous_; }

// The table's own value wins, then the nearest level's. If a frame gives no screen key, its
// section's defaults give "screen_file" and the presentation's give "screen", asking for "screen"
// yields null: the nearer "screen_file" ends the search before the farther level is reached.
const toml::node* Find(const toml::table& table, std::string_view key) {
  if (const toml::node* n = table.get(key)) return n;
  if (gDefaults == nullptr) return nullptr;
  auto it = gDefaults->find(&table);
  // A table that is not in the map, such as one nested inside a frame, has no defaults behind it.
  if (it == gDefaults->end()) return nullptr;
  if (GivesOtherOfGroup(table, key)) return nullptr;
  for (const toml::table* level : it->second) {
    if (const toml::node* n = level->get(key)) return n;
    if (GivesOtherOfGroup(*level, key)) return nullptr;
  }
  return nullptr;
}

// The fallback stands only for a missing key; a value of another type is a fault, placed where the
// value was found, which may be in a defaults table.
bool GetBool(const toml::table& table, std::string_view key, bool fallback) {
  const toml::node* n = Find(table, key);
  if (n == nullptr) return fallback;
  if (!n->is_boolean()) Fail(*n, "\"" + std::string(key) + "\" must be true or false");
  return n->as_boolean()->get();
}

// Both bounds are allowed values. A float is refused even when it is whole, such as 3.0.
int64_t IntOf(const toml::node& node, int64_t min, int64_t max, const char* what) {
  if (!node.is_integer()) Fail(node, std::string(what) + " must be a whole number");
  const int64_t v = node.as_integer()->get();
  if (v < min || v > max)
    Fail(node, std::string(what) + " must be " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                   std::to_string(v));
  return v;
}

std::optional<int64_t> GetInt(const toml::table& table, std::string_view key, int64_t min, int64_t max) {
  const toml::node* n = Find(table, key);
  if (n == nullptr) return std::nullopt;
  // The quoted name is a temporary that lives until the call has returned, long enough for the
  // message to be built from it.
  return IntOf(*n, min, max, ("\"" + std::string(key) + "\"").c_str());
}

// The reference points into the tree and lasts only as long as the node does; GetString returns a
// copy instead.
const std::string& StringOf(const toml::node& node, const char* what) {
  if (!node.is_string()) Fail(node, std::string(what) + " must be a string");
  return node.as_string()->get();
}

std::optional<std::string> GetString(const toml::table& table, std::string_view key) {
  const toml::node* n = Find(table, key);
  if (n == nullptr) return std::nullopt;
  return StringOf(*n, ("\"" + std::string(key) + "\"").c_str());
}

const toml::array& ArrayOf(const toml::node& node, const char* what) {
  if (!node.is_array()) Fail(node, std::string(what) + " must be a list [...]");
  return *node.as_array();
}

const toml::table& TableOf(const toml::node& node, const char* what) {
  if (!node.is_table()) Fail(node, std::string(what) + " must be a table { ... }");
  return *node.as_table();
}

// A number is the byte itself, a string is the character's code: 7 gives 7, but "7" gives 55.
uint8_t ByteOf(const toml::node& node, const char* what) {
  if (node.is_integer()) return static_cast<uint8_t>(IntOf(node, 0, 255, what));
  if (node.is_string()) {
    const std::u32string cps = Utf8ToCodePoints(node.as_string()->get());
    if (cps.size() == 1) {
      const int code = pc::UnicodeToCp437(cps[0]);
      // A character that the code page lacks comes back negative and falls through to the same
      // fault as a string of the wrong length.
      if (code >= 0) return static_cast<uint8_t>(code);
    }
  }
  Fail(node, std::string(what) + " must be a number 0 to 255 or one character");
}

std::vector<uint8_t> BytesOf(const toml::node& node, int count, const char* what) {
  const toml::array& a = ArrayOf(node, what);
  // A wrong count is reported at the list, a bad element at the element itself.
  if (count >= 0 && static_cast<int>(a.size()) != count)
    Fail(node, std::string(what) + " must hold " + std::to_string(count) + " numbers, not " + std::to_string(a.size()));
  std::vector<uint8_t> out;
  for (const toml::node& n : a) out.push_back(static_cast<uint8_t>(IntOf(n, 0, 255, what)));
  return out;
}

uint8_t ColourOf(const toml::node& node) {
  if (node.is_integer()) return static_cast<uint8_t>(IntOf(node, 0, 255, "an attribute"));
  const std::string& s = StringOf(node, "a colour");
  auto c = ParseColour(s);
  if (!c)
    Fail(node, "unknown colour \"" + s + "\": " + ColourHint(s) + " (write \"yellow on blue\", \"white\" or a number)");
  return *c;
}

pc::KeyStroke KeyOf(const toml::node& node) {
  if (node.is_integer()) return pc::KeyStroke{static_cast<uint8_t>(IntOf(node, 0, 255, "a key")), 0};
  const std::string& s = StringOf(node, "a key");
  auto k = ParseKey(s);
  if (!k) Fail(node, "unknown key name \"" + s + "\"" + KeyNameHint(s));
  return *k;
}

}  // namespace loomer
