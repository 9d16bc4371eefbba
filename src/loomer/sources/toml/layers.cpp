// Shared parts of a source: [[layer]] rows drawn over the frames that name
// them, with placeholders for the frame's own values; art files read once.
#include <filesystem>

#include "loomer/art/art_files.h"
#include "loomer/model/names.h"
#include "loomer/sources/toml/source_reading.h"

namespace loomer {

namespace {

// Fault places count characters while the loop in FillPlaceholders runs over bytes: in "é{x" the
// brace is byte 2 but character 1. The byte given must start a character, which a "{" in UTF-8
// does.
size_t CharsBefore(const std::string& text, size_t byte) { return Utf8ToCodePoints(text.substr(0, byte)).size(); }

std::vector<std::string> PlaceholderNames(const Placeholders& values) {
  std::vector<std::string> names;
  for (const auto& [name, value] : values) names.push_back(name);
  return names;
}

// Lines in a grid string, as the screen reader counts them.
int GridLineCount(const toml::node* node) {
  if (node == nullptr || !node->is_string()) return 0;
  const std::string& s = node->as_string()->get();
  // A last line without its newline still counts, an empty tail does not: "a\nb" gives 2, "a\n"
  // gives 1 and "a\n\n" gives 2. GridLines splits by the same rule, so the two must change
  // together.
  int lines = 0;
  bool open = false;
  for (char c : s) {
    if (c == '\n') {
      ++lines;
      open = false;
    } else if (c != '\r') {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

}  // namespace

bool FillPlaceholders(const std::string& text, const Placeholders& values, bool forText, std::string& out,
                      std::string& error, int& errorIndex) {
  // With forText set the result still has to go through ParseText, so braces stay doubled and step
  // names stay in place; without it the result is final and "{{" becomes "{". On false, out holds
  // just the part before the fault, and errorIndex counts characters of text, not of out.
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      out += forText ? std::string(2, c) : std::string(1, c);
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      continue;
    }
    const size_t close = text.find_first_of("{}", i + 1);
    if (close == std::string::npos || text[close] != '}') {
      if (forText) {  // the text reader says what is wrong with it
        out += c;
        continue;
      }
      error = "a \"{\" starts a placeholder such as {page}; write {{ for a brace";
      errorIndex = static_cast<int>(CharsBefore(text, i));
      return false;
    }
    const std::string name = text.substr(i + 1, close - i - 1);
    bool found = false;
    for (const auto& [key, value] : values)
      if (key == name) {
        found = true;
        if (!forText) {
          out += value;
        } else {
          // A brace inside a value is doubled so that ParseText shows it and does not take it for
          // the start of a step.
          for (char v : value) out += (v == '{' || v == '}') ? std::string(2, v) : std::string(1, v);
        }
      }
    if (!found) {
      std::string bytes, textError;
      int at = 0;
      // The layer's own names win, since a step is tried only when no value matched. The name is
      // parsed alone to learn whether it is a step, and the parsed bytes are dropped.
      if (forText && ParseText("{" + name + "}", bytes, textError, at)) {
        out += text.substr(i, close - i + 1);  // a step name such as {Enter}
      } else {
        std::string known;
        for (const auto& [key, value] : values) known += (known.empty() ? "{" : ", {") + key + "}";
        error = "unknown placeholder {" + name + "}" + DidYouMean(name, PlaceholderNames(values)) +
                "; a layer may show " + known + " (write {{ for a brace)";
        errorIndex = static_cast<int>(CharsBefore(text, i));
        return false;
      }
    }
    i = close;
  }
  return true;
}

const ArtImage& ArtCache::Get(const toml::node& node, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(baseDir_) / name;
  const std::string key = path.lexically_normal().string();
  for (const auto& [file, image] : images_)
    if (file == key) return *image;
  std::error_code ec;
  inputs_.push_back(key);  // watched even when it cannot be read yet
  if (ArtKindOf(key) == ArtKind::kNone) Fail(node, "the art file " + key + ": an art file is .ans, .bin or .xb");
  if (!fs::exists(path, ec)) {
    // A misspelt name is answered with the art file of the folder it is near.
    std::vector<std::string> near;
    for (const fs::directory_entry& e :
         fs::directory_iterator(path.parent_path().empty() ? "." : path.parent_path(), ec))
      if (ArtKindOf(e.path().filename().string()) != ArtKind::kNone) near.push_back(e.path().filename().string());
    Fail(node, "the art file " + key + " does not exist" + DidYouMean(path.filename().string(), near));
  }
  if (fs::is_directory(path, ec)) Fail(node, "the art file " + key + " is a folder");
  auto image = std::make_shared<ArtImage>();
  std::string error;
  if (!ReadArtFile(key, *image, error)) Fail(node, "the art file " + key + ": " + error);
  const auto [line, column] = PlaceOf(node.source());
  for (const std::string& w : image->warnings) warnings_.push_back({line, column, "the art file " + key + ": " + w});
  // Images are held by shared pointer, so references handed out earlier stay good when this list
  // grows. Only a file that was read gets here, so its warnings are noted once, at the first place
  // that names it.
  images_.push_back({key, image});
  return *image;
}

LayerDef ReadLayer(const toml::table& t, const ScreenContext& context) {
  CheckKeys(t, {"name", "row", "rows", "screen", "screen_file", "attr", "colours", "legend", "fill", "boxes", "put"},
            "a [[layer]]");
  LayerDef layer;
  // The layer keeps a pointer to its table and DrawLayer reads from it later, so the parsed
  // document must outlive the layer.
  layer.table = &t;
  const toml::node* name = Find(t, "name");
  if (name == nullptr) Fail(t, "a [[layer]] needs a name (name = \"footer\")");
  layer.name = StringOf(*name, "a layer's \"name\"");
  if (layer.name.empty()) Fail(*name, "a layer's name may not be empty");
  const toml::node* row = Find(t, "row");
  if (row == nullptr) Fail(t, "the layer \"" + layer.name + "\" needs its first row (row = 25)");
  layer.firstRow = static_cast<int>(IntOf(*row, 1, 25, "a layer's \"row\""));
  if (Find(t, "screen") && Find(t, "screen_file"))
    Fail(*Find(t, "screen_file"), "give \"screen\" or \"screen_file\", not both");
  int rows = std::max(GridLineCount(Find(t, "screen")), GridLineCount(Find(t, "colours")));
  if (const toml::node* f = Find(t, "screen_file"))
    rows = std::max(rows, context.art.Get(*f, StringOf(*f, "\"screen_file\"")).height);
  // An explicit "rows" overrides the counted height both ways: it can cut a taller grid or add
  // blank rows to a shorter one. With nothing to count, a layer is one row.
  if (const toml::node* r = Find(t, "rows")) rows = static_cast<int>(IntOf(*r, 1, 25, "a layer's \"rows\""));
  layer.rows = std::max(rows, 1);
  // Row 24 with 2 rows ends at 24 + 2 - 1 = 25 and fits; with 3 it ends at 26 and fails. DrawLayer
  // copies without a bound check of its own and relies on this.
  if (layer.firstRow + layer.rows - 1 > 25)
    Fail(*row, "the layer \"" + layer.name + "\" has " + std::to_string(layer.rows) + " rows from row " +
                   std::to_string(layer.firstRow) + ": it runs past row 25");
  return layer;
}

void DrawLayer(const LayerDef& layer, const ScreenContext& context, const Placeholders& values, ScreenImage& screen) {
  // The layer is read as a screen of its own, row 1 being its first row,
  // and its rows replace the frame's whole.
  ScreenContext own{context.text, context.art, &values};
  FrameDraft draft;
  ReadFrameScreen(*layer.table, own, nullptr, draft);
  // A row is 80 cells of 2 bytes, 160 in all. A layer with firstRow 25 copies draft bytes 0 to 159
  // to screen bytes 3840 to 3999. What the table draws below its layer.rows rows is not copied.
  for (int i = 0; i < layer.rows; ++i) {
    const size_t from = static_cast<size_t>(i) * 160;
    const size_t to = static_cast<size_t>(layer.firstRow - 1 + i) * 160;
    std::copy(draft.screen.begin() + static_cast<long>(from), draft.screen.begin() + static_cast<long>(from + 160),
              screen.begin() + static_cast<long>(to));
  }
}

}  // namespace loomer
