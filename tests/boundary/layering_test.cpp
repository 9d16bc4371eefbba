// The layers of the program, checked mechanically: which folders of src/
// each folder's sources may include, and that loomer is built without the
// engine.
//
//   pc <- runfile <- state <- screen <- keys <- frames / menus <- player <- app
//   swapexec on pc; hosts on pc; loomer on runfile, pc and hosts, never on
//   the engine
#include <gtest/gtest.h>

#include <filesystem>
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
  app.insert({"app", "hosts"});
  return {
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
      // The page's own program: the web's counterpart of app/.
      {"hosts/web", app},
      {"loomer", {"pc", "runfile", "hosts", "loomer"}},
  };
}

// The layer a source file (its path under src/, with "/") belongs to, or
// nullptr when no row names its folder.
const Layer* LayerOf(const std::vector<Layer>& layers, const std::string& file) {
  const Layer* best = nullptr;
  for (const Layer& l : layers)
    if (file.rfind(l.folder + "/", 0) == 0 && (best == nullptr || l.folder.size() > best->folder.size())) best = &l;
  return best;
}

// The folder a quoted include names ("player/run_state.h" -> "player"), or
// "" for a header of the file's own build (a generated one, no folder).
std::string FolderOf(const std::string& include) {
  const size_t slash = include.find('/');
  return slash == std::string::npos ? "" : include.substr(0, slash);
}

// Why file may not include include, or "" when it may.
std::string Refusal(const std::vector<Layer>& layers, const std::string& file, const boundary::Include& inc) {
  if (inc.angled) return "";  // system and library headers: the engine's own test looks at those
  const Layer* layer = LayerOf(layers, file);
  if (layer == nullptr) return "its folder has no row in the layer table";
  if (inc.name.find("..") != std::string::npos) return "climbs out of src/";
  const std::string folder = FolderOf(inc.name);
  if (folder.empty() || layer->mayInclude.count(folder) != 0) return "";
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
      {"hosts/web/web_main.cpp", "app/play_run.h", true},
      {"hosts/web/web_main.cpp", "player/player.h", true},
      {"hosts/web/web_main.cpp", "loomer/build.h", false},
      {"loomer/check.cpp", "runfile/records.h", true},
      {"loomer/check.cpp", "hosts/headless/trace.h", true},
      {"loomer/check.cpp", "menus/vertical_menu.h", false},
      {"loomer/build.cpp", "player/run_state.h", false},
      {"loomer/build.cpp", "lessonloom_version.h", true},  // generated beside the build
      {"loomer/build.cpp", "pc/../player/run_state.h", false},
      {"tools/x.cpp", "pc/host.h", false},  // a folder without a row
  };
  for (const auto& c : cases)
    EXPECT_EQ(Refusal(layers, c.file, {c.include, false}).empty(), c.allowed) << c.file << " -> " << c.include;
  // A longer folder wins over the one it lies in.
  ASSERT_NE(LayerOf(layers, "hosts/web/web_keys.cpp"), nullptr);
  EXPECT_EQ(LayerOf(layers, "hosts/web/web_keys.cpp")->folder, "hosts/web");
  EXPECT_EQ(LayerOf(layers, "hosts/webby/x.cpp")->folder, "hosts");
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
