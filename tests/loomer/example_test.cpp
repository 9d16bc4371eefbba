// The worked example of docs/source-format.md: the same text as the sample,
// it builds, lists and checks clean, and the player plays it through.
#include <fstream>
#include <sstream>

#include "loomer/commands.h"
#include "loomer/commands/check.h"
#include "loomer_fixture.h"
#include "play/play_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Example() { return ReadFile(std::string(LL_SOURCE_DIR) + "/samples/example/example.toml"); }

TEST(WorkedExample, TheDocumentShowsTheSampleWordForWord) {
  const std::string doc = ReadFile(std::string(LL_SOURCE_DIR) + "/docs/source-format.md");
  const std::string open = "```toml\n";
  const size_t from = doc.find(open, doc.find("## Worked example"));
  ASSERT_NE(from, std::string::npos);
  const size_t to = doc.find("```\n", from + open.size());
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(doc.substr(from + open.size(), to - from - open.size()), Example());
}

TEST(WorkedExample, BuildsListsAndChecksClean) {
  TempDir dir;
  const loomer::RuntimeSet set = loomertest::BuildAndLoad(dir, Example(), "EXAMPLE");
  ASSERT_EQ(set.sections.size(), 2u);
  EXPECT_EQ(set.sections[0].frames.size(), 6u);
  EXPECT_EQ(set.sections[1].frames.size(), 2u);
  for (const auto& f : loomer::CheckRuntimeSet(set)) ADD_FAILURE() << f.Text();

  std::ostringstream out, err;
  EXPECT_EQ(loomer::RunLoomer({"check", dir.File("EXAMPLE")}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find("no problems found"), std::string::npos);
  std::ostringstream listing, err2;
  EXPECT_EQ(loomer::RunLoomer({"list", dir.File("EXAMPLE"), "--screens"}, listing, err2), 0) << err2.str();
  for (const char* expected : {"EXAMPLE.!00: 6 frames", "EXAMPLE.!01: 2 frames", "\"dir{Enter}\"", "F1 jump",
                               "play file 01", "Welcome to Lessonloom", "262Hz/200ms"})
    EXPECT_NE(listing.str().find(expected), std::string::npos) << expected << "\n" << listing.str();
}

class ExamplePlay : public play::PlayTest {};

TEST_F(ExamplePlay, EveryMenuItemAndBack) {
  Build(Example());
  // Menu 1: type the command; 2: the tune, then Enter; 3: section 1, a
  // click, back with B; Q leaves the menu and the presentation ends.
  PlayerResult r = Play("1 d i r Enter 2 Enter 3 C B Q");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(Boxes(r), "");
  // A menu is read once; coming back to it shows it again without reading.
  const std::vector<std::string> expected = {"title", "menu",       "typing",    "typed",
                                             "tune",  "after-tune", "second@01", "click@01"};
  const std::vector<std::string> road = Road(r);
  EXPECT_EQ(road, expected);
}

}  // namespace
