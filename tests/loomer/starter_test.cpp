// loomer new: the starter presentation builds, checks clean and plays every
// way through its menu; the source format guide shows it word for word.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer/commands/check.h"
#include "loomer/commands/starter.h"
#include "loomer_fixture.h"

namespace {

int New(const std::string& path, std::string& err) {
  std::ostringstream o, e;
  const int code = loomer::RunLoomer({"new", path}, o, e);
  err = e.str();
  return code;
}

TEST(Starter, BuildsChecksCleanAndPlaysThroughItsMenu) {
  TempDir dir;
  std::string err;
  ASSERT_EQ(New(dir.File("show"), err), 0) << err;
  ASSERT_TRUE(dir.Exists("show/show.toml"));
  ASSERT_TRUE(dir.Exists("show/title.ans"));
  const loomer::BuildResult built = loomer::BuildFile(dir.File("show/show.toml"), dir.File("out"));
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  EXPECT_TRUE(built.warnings.empty());
  EXPECT_EQ(built.sections.size(), 2u);
  const loomer::RuntimeSet set = loomertest::Load(dir.File("out/SHOW"));
  for (const loomer::Finding& f : loomer::CheckRuntimeSet(set)) ADD_FAILURE() << f.Text();
  // The title screen from the art file, the footer layer on every frame.
  const auto& title = set.sections[0].frames[0].screen;
  EXPECT_EQ(title[runfile::CellOffset(1, 1)], 0xC9);
  EXPECT_EQ(title[runfile::CellOffset(1, 6) + 1], 0xF1);  // blinking blue on grey: a bright background
  EXPECT_EQ(title[runfile::CellOffset(2, 25)], 'W');      // " Welcome"

  PlayerRun run;
  run.workDir = dir.File("out");
  run.keys = "+8000 1 +3000 Space +3000 2 +3000 Space +3000 3";
  run.hostOptions = {"--max-time", "60000"};
  run.playerArgs = {"SHOW", "L"};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  std::vector<std::string> road;
  for (const TraceEvent& e : r.Events("frame")) {
    const std::string file = e.Str("file");
    for (const auto& [label, place] : built.labels)
      if (place.second == e.Num("pos") && file.back() - '0' == place.first) road.push_back(label);
  }
  // The menu shows itself again from its own copy after each choice, so it
  // is read once.
  EXPECT_EQ(road, (std::vector<std::string>{"title", "menu", "about", "second", "goodbye"}));
}

TEST(Starter, AnExistingFolderOrABadNameWritesNothing) {
  TempDir dir;
  dir.Write("taken/keep", "mine");
  std::string err;
  EXPECT_EQ(New(dir.File("taken"), err), 2);
  EXPECT_NE(err.find("exists already"), std::string::npos) << err;
  EXPECT_EQ(dir.Read("taken/keep"), "mine");
  for (const char* bad : {"toolongname", "has.dot", "sp ace"}) {
    EXPECT_EQ(New(dir.File(bad), err), 2) << bad;
    EXPECT_FALSE(dir.Exists(bad)) << bad;
  }
}

TEST(Starter, TheGuideShowsTheStarterWordForWord) {
  std::ifstream f(std::string(LL_SOURCE_DIR) + "/docs/source-format.md");
  std::stringstream doc;
  doc << f.rdbuf();
  EXPECT_NE(doc.str().find(loomer::StarterSource("SHOW", "show.toml")), std::string::npos)
      << "docs/source-format.md should hold the starter of 'loomer new show'";
}

}  // namespace
