// The builder's inner parts: reading values out of the TOML tree with their
// places in the text, and the draft of one frame before positions are known.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

#include "loomer/model/frame.h"
#include "loomer/model/source_error.h"
#include "loomer/runtime/screen_store.h"
#include "pc/host.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace loomer {

// The source text as the builder parsed it, for places in messages: one
// piece (the whole text), or pieces parsed one at a time (the head of the
// presentation, each frame), each knowing the source lines its own lines
// stand for. A node is placed through the piece its parse was named with.
class SourceText {
 public:
  SourceText() = default;
  // One piece whose lines are the source's.
  explicit SourceText(std::string_view text);
  // A piece parsed with `path`: runs are (first line in the piece, the
  // source line it stands for), in order, the first at line 1.
  void Add(const toml::source_path_ptr& path, std::string_view text, std::vector<std::pair<int, int>> runs);
  void Remove(const toml::source_path_ptr& path);
  // Line and column in the source of a place in a piece.
  std::pair<int, int> Place(const toml::source_region& region) const;
  std::pair<int, int> Place(const toml::node& node) const { return Place(node.source()); }
  // Where the content of the string node starts (line, column), skipping the
  // opening quotes and the newline that TOML drops after them.
  std::pair<int, int> ContentStart(const toml::node& node) const;

 private:
  struct Piece {
    const std::string* path = nullptr;  // null: any node
    std::string_view text;
    std::vector<std::pair<int, int>> runs;
  };
  const Piece* PieceOf(const toml::source_region& region) const;
  std::vector<Piece> pieces_;
};

// While a PlacesScope holds a text, faults at nodes are placed through it.
class PlacesScope {
 public:
  explicit PlacesScope(const SourceText& text);
  ~PlacesScope();
  PlacesScope(const PlacesScope&) = delete;
  PlacesScope& operator=(const PlacesScope&) = delete;

 private:
  const SourceText* previous_;
};
// Line and column in the source of a node (through the PlacesScope's text).
std::pair<int, int> PlaceOf(const toml::source_region& region);
SourcePlace SourcePlaceOf(const toml::node& node);

[[noreturn]] void Fail(const toml::node& node, const std::string& message);
[[noreturn]] void FailAt(int line, int column, const std::string& message);

// Every key of the table must be one of `allowed`.
void CheckKeys(const toml::table& table, std::initializer_list<std::string_view> allowed, const char* what);
void CheckKeys(const toml::table& table, const std::vector<std::string>& allowed, const char* what);

// The key's value in the table; for a frame's table, else in its section's
// [defaults], else in the presentation's (while a DefaultsScope holds them).
const toml::node* Find(const toml::table& table, std::string_view key);
// Frame table -> the defaults behind it, nearest first.
using DefaultsMap = std::map<const toml::table*, std::vector<const toml::table*>>;
class DefaultsScope {
 public:
  explicit DefaultsScope(const DefaultsMap& map);
  ~DefaultsScope();
  DefaultsScope(const DefaultsScope&) = delete;
  DefaultsScope& operator=(const DefaultsScope&) = delete;

 private:
  const DefaultsMap* previous_;
};
bool GetBool(const toml::table& table, std::string_view key, bool fallback);
int64_t IntOf(const toml::node& node, int64_t min, int64_t max, const char* what);
std::optional<int64_t> GetInt(const toml::table& table, std::string_view key, int64_t min, int64_t max);
const std::string& StringOf(const toml::node& node, const char* what);
std::optional<std::string> GetString(const toml::table& table, std::string_view key);
const toml::array& ArrayOf(const toml::node& node, const char* what);
const toml::table& TableOf(const toml::node& node, const char* what);
// A byte: a number 0..255 or a string of one character (code page 437).
uint8_t ByteOf(const toml::node& node, const char* what);
// A list of numbers 0..255 of exactly `count` (any count when count < 0).
std::vector<uint8_t> BytesOf(const toml::node& node, int count, const char* what);
// A colour name or attribute number.
uint8_t ColourOf(const toml::node& node);
pc::KeyStroke KeyOf(const toml::node& node);

// Every key of the table must be a frame's key (a frame, or [defaults]).
void CheckFrameKeys(const toml::table& table, const char* what);
// The frame keys ReadFrameFields reads, in its order (the key table's
// rows, all of them; the screen's keys are ReadFrameScreen's).
std::vector<std::string_view> KeysReadInOrder();
// Reads every field of a frame table but its screen and its links' targets.
void ReadFrameFields(const toml::table& table, const SourceText& text, FrameDraft& draft);
// Keys the frame's own table gives that its type never reads ("wait" in an
// 'A' frame, "key" in a 'T' frame), each with its place: the build goes on,
// and the author learns why the frame does not do what the key says.
std::vector<SourceFault> KeysItsTypeIgnores(const toml::table& own, uint8_t type);

// The values a layer may show of the frame it is drawn on: {label},
// {title}, {section}, {page}, {pages}, {name}.
using Placeholders = std::vector<std::pair<std::string, std::string>>;
// Puts the values into text. forText keeps what a frame's text reads
// itself ({{, }}, {Enter} and the other step names), with braces in the
// values doubled; otherwise {{ and }} become single braces. False with a
// message (naming the nearest placeholder) and the 0-based character index
// of the fault.
bool FillPlaceholders(const std::string& text, const Placeholders& values, bool forText, std::string& out,
                      std::string& error, int& errorIndex);

// Art files read by a build, each once, with their faults placed on the key
// that names them.
class ArtCache {
 public:
  explicit ArtCache(std::string baseDir) : baseDir_(std::move(baseDir)) {}
  // The picture of the file `name` (from the source's folder); fails at node.
  const struct ArtImage& Get(const toml::node& node, const std::string& name);
  const std::vector<std::string>& Inputs() const { return inputs_; }
  // Line, column and message of each warning.
  const std::vector<SourceFault>& Warnings() const { return warnings_; }

 private:
  std::string baseDir_;
  std::vector<std::string> inputs_;
  std::vector<std::pair<std::string, std::shared_ptr<struct ArtImage>>> images_;
  std::vector<SourceFault> warnings_;
};

// What reading a screen needs besides its table.
struct ScreenContext {
  const SourceText& text;
  ArtCache& art;
  const Placeholders* placeholders = nullptr;  // a layer's, drawn on a frame
};

// Reads the frame's screen on top of `start` (the base frame's screen, or
// null for a blank one).
void ReadFrameScreen(const toml::table& table, const ScreenContext& context, const ScreenImage* start,
                     FrameDraft& draft);

// Words of a paragraph (code page 437) set into lines of at most width
// characters; nothing when a word is longer than the width.
std::optional<std::vector<std::string>> WrapWords(const std::string& paragraph, int width);

// A [[layer]]: whole rows drawn over the screens of the frames that name it.
struct LayerDef {
  const toml::table* table = nullptr;
  std::string name;
  int firstRow = 1;
  int rows = 1;
};
// Reads a [[layer]] table (its keys, name, row and height).
LayerDef ReadLayer(const toml::table& table, const ScreenContext& context);
// Draws the layer over screen, with the frame's values.
void DrawLayer(const LayerDef& layer, const ScreenContext& context, const Placeholders& values, ScreenImage& screen);
// Stores the screen read as the source asks (or in the smallest form), the
// changes to `start` or with start null the whole screen, and puts its form
// and sizes into the record.
void StoreFrameScreen(const toml::table& table, const ScreenImage* start, FrameDraft& draft);
// The [presentation] settings (presentation may be null) into the first
// frame the player reads, but for the raw values the frame gives itself.
void ApplyPresentationTo(const toml::table* presentation, const toml::table& table, FrameDraft& first);

}  // namespace loomer
