// The layers of the program, checked mechanically: which folders of src/
// each folder's sources may include, and that loomer is built without the
// engine.
//
//   pc <- runfile <- state <- screen <- keys <- frames / menus <- player <- app
//   swapexec on pc; hosts on pc; loomer on runfile, pc and hosts, never on
//   the engine
//
// Inside loomer each part is a folder, each on those before it only:
//
//   model <- art, runtime <- sources <- build <- commands <- exports <- loomer/ (main, dispatcher)
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/includes.h"

namespace fs = std::filesystem;

namespace {

struct Layer {
  std::string folder;  // under src/; the longest listed folder of a file is its layer
  std::set<std::string> mayInclude;
};

const std::set<std::string> kEngine = {"pc",    "runfile", "state",  "screen",  "frames",
                                       "menus", "keys",    "player", "swapexec"};

// loomer's folders, each on those listed before it (and on pc, runfile and
// hosts): the model's vocabulary, the art files, the runtime files' reader
// and writer, the source readers (every format beside the others under
// sources/), the build, the subcommands, the exports, then the program.
std::vector<Layer> LoomerParts() {
  const char* const parts[] = {"loomer/model", "loomer/art",      "loomer/runtime", "loomer/sources",
                               "loomer/build", "loomer/commands", "loomer/exports", "loomer"};
  // What each part needs beside itself, when not all the parts before it.
  const std::map<std::string, std::set<std::string>> only = {
      {"loomer/art", {}},
      {"loomer/runtime", {"loomer/model"}},
  };
  std::vector<Layer> out;
  std::set<std::string> before;
  for (const char* part : parts) {
    std::set<std::string> may = {"pc", "runfile", "hosts", part};
    const auto it = only.find(part);
    for (const std::string& f : it == only.end() ? before : it->second) may.insert(f);
    out.push_back({part, may});
    before.insert(part);
  }
  return out;
}

// keys/ (the common key handler, subprograms) sits under the frame
// handlers, frames/ and menus/ side by side, neither including the other;
// player/ runs them all (the menus and keys reach it only through state/'s
// Levels).
std::vector<Layer> Layers() {
  const std::set<std::string> below = {"pc", "runfile", "state", "screen"};
  std::set<std::string> keys = below;
  keys.insert("keys");
  std::set<std::string> frames = keys;
  frames.insert("frames");
  std::set<std::string> menus = keys;
  menus.insert("menus");
  std::set<std::string> app = kEngine;
  app.insert({"app", "hosts", "hosts/web"});
  std::vector<Layer> rows = {
      {"pc", {"pc"}},
      {"runfile", {"pc", "runfile"}},
      {"swapexec", {"pc", "swapexec"}},
      {"state", {"pc", "runfile", "swapexec", "state"}},
      {"screen", {"pc", "runfile", "state", "screen"}},
      {"frames", frames},
      {"menus", menus},
      {"keys", keys},
      {"player", kEngine},
      {"app", app},
      {"hosts", {"pc", "hosts"}},
      // The page's host also checks the files the viewer picks by the
      // runtime format's names. Its program is app/web/web_main.cpp.
      {"hosts/web", {"pc", "runfile", "hosts", "hosts/web"}},
  };
  // loomer's parts; its own folder holds the program's entry and the table
  // of subcommands, over every part.
  for (const Layer& part : LoomerParts()) rows.push_back(part);
  return rows;
}

// The layer a source file (its path under src/, with "/") belongs to, or
// nullptr when no row names its folder.
const Layer* LayerOf(const std::vector<Layer>& layers, const std::string& file) {
  const Layer* best = nullptr;
  for (const Layer& l : layers)
    if (file.rfind(l.folder + "/", 0) == 0 && (best == nullptr || l.folder.size() > best->folder.size())) best = &l;
  return best;
}

// The folder a quoted include names: the longest folder of the table it
// lies in ("loomer/model/names.h" -> "loomer/model"), else its first
// folder ("player/run_state.h" -> "player"), or "" for a header of the
// file's own build (a generated one, no folder).
std::string FolderOf(const std::vector<Layer>& layers, const std::string& include) {
  const size_t slash = include.find('/');
  if (slash == std::string::npos) return "";
  const Layer* layer = LayerOf(layers, include);
  return layer != nullptr ? layer->folder : include.substr(0, slash);
}

// Why file may not include include, or "" when it may.
std::string Refusal(const std::vector<Layer>& layers, const std::string& file, const boundary::Include& inc) {
  if (inc.angled) return "";  // system and library headers: the engine's own test looks at those
  const Layer* layer = LayerOf(layers, file);
  if (layer == nullptr) return "its folder has no row in the layer table";
  if (inc.name.find("..") != std::string::npos) return "climbs out of src/";
  const std::string folder = FolderOf(layers, inc.name);
  if (folder.empty() || folder == layer->folder || layer->mayInclude.count(folder) != 0) return "";
  std::string allowed;
  for (const std::string& f : layer->mayInclude) allowed += (allowed.empty() ? "" : " ") + f;
  return layer->folder + "/ may include only " + allowed;
}

TEST(Layering, TableDecidesEachInclude) {
  const std::vector<Layer> layers = Layers();
  const struct {
    const char* file;
    const char* include;
    bool allowed;
  } cases[] = {
      {"pc/video.cpp", "pc/memory.h", true},
      {"pc/video.cpp", "runfile/format.h", false},
      {"runfile/frame_decode.cpp", "pc/screen_geometry.h", true},
      {"runfile/section_cache.cpp", "player/run_state.h", false},
      {"runfile/section_cache.cpp", "screen/boxes.h", false},
      {"swapexec/swap_core.cpp", "player/run_state.h", false},
      {"player/frame_loop.cpp", "menus/vertical_menu.h", true},
      {"menus/choices.cpp", "player/frame_loop.h", false},
      {"keys/subprogram.cpp", "player/section_run.h", false},
      {"keys/key_handler.cpp", "menus/choices.h", false},
      {"keys/key_handler.cpp", "frames/waits.h", false},
      {"frames/waits.cpp", "keys/key_handler.h", true},
      {"frames/waits.cpp", "menus/choices.h", false},
      {"menus/vertical_menu.cpp", "keys/subprogram.h", true},
      {"menus/choices.cpp", "frames/display.h", false},
      {"screen/screen.cpp", "frames/display.h", false},
      {"state/run_state.h", "runfile/section_cache.h", true},
      {"state/run_state.h", "screen/screen.h", false},
      {"app/main.cpp", "hosts/terminal/terminal_host.h", true},
      {"hosts/terminal/terminal_host.cpp", "pc/host.h", true},
      {"hosts/terminal/terminal_host.cpp", "player/run_state.h", false},
      {"hosts/terminal/terminal_host.cpp", "runfile/format.h", false},
      {"app/web/web_main.cpp", "app/play_run.h", true},
      {"app/web/web_main.cpp", "player/player.h", true},
      {"app/web/web_main.cpp", "hosts/web/web_host.h", true},
      {"app/web/web_main.cpp", "loomer/build/build.h", false},
      {"hosts/web/web_host.cpp", "player/player.h", false},
      {"hosts/web/web_host.cpp", "app/play_run.h", false},
      {"hosts/web/web_options.cpp", "runfile/format.h", true},
      {"hosts/web/web_options.cpp", "state/run_state.h", false},
      {"loomer/commands/check.cpp", "runfile/records.h", true},
      {"loomer/commands/check.cpp", "hosts/headless/trace.h", true},
      {"loomer/commands/check.cpp", "menus/vertical_menu.h", false},
      {"loomer/build/build.cpp", "player/run_state.h", false},
      {"loomer/commands.cpp", "lessonloom_version.h", true},  // generated beside the build
      {"loomer/build/build.cpp", "pc/../player/run_state.h", false},
      // loomer's parts, each on those before it only.
      {"loomer/build/build.cpp", "loomer/sources/toml/source_reading.h", true},
      {"loomer/sources/toml/frame_source.cpp", "loomer/build/build.h", false},
      {"loomer/sources/toml/frame_source.cpp", "loomer/model/names.h", true},
      {"loomer/sources/markdown/deck.cpp", "loomer/sources/toml/source_reading.h", true},
      {"loomer/model/names.cpp", "loomer/runtime/runtime_set.h", false},
      {"loomer/runtime/section_files.cpp", "loomer/model/names.h", true},
      {"loomer/runtime/frame_walk.cpp", "loomer/art/art_files.h", false},
      {"loomer/art/art_files.cpp", "loomer/model/names.h", false},
      {"loomer/commands/check.cpp", "loomer/commands.h", false},  // the dispatcher is above every subcommand
      {"loomer/commands/check.cpp", "loomer/exports/export_png.h", false},
      {"loomer/exports/export_png.cpp", "loomer/commands/play.h", true},
      {"loomer/commands.cpp", "loomer/exports/export_png.h", true},
      {"loomer/loomer_main.cpp", "loomer/commands.h", true},
      {"tools/x.cpp", "pc/host.h", false},  // a folder without a row
  };
  for (const auto& c : cases)
    EXPECT_EQ(Refusal(layers, c.file, {c.include, false}).empty(), c.allowed) << c.file << " -> " << c.include;
  // A longer folder wins over the one it lies in.
  ASSERT_NE(LayerOf(layers, "hosts/web/web_keys.cpp"), nullptr);
  EXPECT_EQ(LayerOf(layers, "hosts/web/web_keys.cpp")->folder, "hosts/web");
  EXPECT_EQ(LayerOf(layers, "hosts/webby/x.cpp")->folder, "hosts");
  EXPECT_EQ(LayerOf(layers, "loomer/sources/toml/x.cpp")->folder, "loomer/sources");
}

// Following the table's arrows between loomer's parts never comes back to
// where it started, and every folder of src/loomer is a part of its own.
TEST(Layering, LoomerPartsFormNoCycle) {
  const std::vector<Layer> parts = LoomerParts();
  std::map<std::string, std::set<std::string>> arrows;
  for (const Layer& l : parts)
    for (const std::string& f : l.mayInclude)
      if (f != l.folder && f.rfind("loomer", 0) == 0) arrows[l.folder].insert(f);
  // Take away, again and again, the parts that need no part still left.
  std::set<std::string> left;
  for (const Layer& l : parts) left.insert(l.folder);
  for (bool progress = true; progress;) {
    progress = false;
    for (auto it = left.begin(); it != left.end();) {
      bool free = true;
      for (const std::string& f : arrows[*it]) free = free && left.count(f) == 0;
      if (free) {
        it = left.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
  }
  std::string cycle;
  for (const std::string& f : left) cycle += " " + f;
  EXPECT_TRUE(left.empty()) << "loomer's parts include each other:" << cycle;
  // The program's own folder is the only one above every part.
  EXPECT_EQ(parts.back().folder, "loomer");
  for (const auto& entry : fs::directory_iterator(fs::path(LL_SOURCE_DIR) / "src" / "loomer")) {
    if (!entry.is_directory()) continue;
    const std::string folder = "loomer/" + entry.path().filename().string();
    bool listed = false;
    for (const Layer& l : parts) listed = listed || l.folder == folder;
    EXPECT_TRUE(listed) << "src/" << folder << " is not one of loomer's parts in the layer table";
  }
}

TEST(Layering, EverySourceIncludesOnlyItsLowerLayers) {
  const std::vector<Layer> layers = Layers();
  const fs::path src = fs::path(LL_SOURCE_DIR) / "src";
  // Every folder of src/ has a row: a new one must be given its place.
  for (const auto& entry : fs::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    EXPECT_NE(LayerOf(layers, folder + "/x"), nullptr) << "src/" << folder << " has no row in the layer table";
  }
  std::vector<std::string> refused;
  int filesRead = 0;
  for (const fs::path& file : boundary::SourcesUnder(src)) {
    const std::string name = fs::relative(file, src).generic_string();
    if (name.find('/') == std::string::npos) continue;  // none of src/'s own files is a source
    ++filesRead;
    for (const boundary::Include& inc : boundary::IncludesOf(boundary::TextOf(file))) {
      const std::string why = Refusal(layers, name, inc);
      if (!why.empty()) refused.push_back(name + ": \"" + inc.name + "\" (" + why + ")");
    }
  }
  EXPECT_GT(filesRead, 100);  // the whole tree was read, not nothing
  std::string list;
  for (const auto& r : refused) list += "  " + r + "\n";
  EXPECT_TRUE(refused.empty()) << "sources include headers of a layer above them:\n" << list;
}

// The libraries the loomer program links, directly or through others, as
// the build configured them (tests/CMakeLists.txt walks the targets).
std::set<std::string> LoomerLinks() {
  std::set<std::string> out;
  std::stringstream in(LL_LOOMER_LINKS);
  std::string lib;
  while (std::getline(in, lib, ','))
    if (!lib.empty()) out.insert(lib);
  return out;
}

TEST(Layering, LoomerLinksNoEngineLibrary) {
  const std::set<std::string> links = LoomerLinks();
  // The walk found loomer's own libraries, so an empty list cannot pass.
  ASSERT_TRUE(links.count("ll_loomer") != 0 && links.count("ll_runfile") != 0) << LL_LOOMER_LINKS;
  for (const char* engine : {"ll_engine"})
    EXPECT_EQ(links.count(engine), 0u) << "loomer links " << engine << ": " << LL_LOOMER_LINKS;
}

}  // namespace
