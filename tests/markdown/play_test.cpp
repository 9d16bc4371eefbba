// The sample deck (samples/markdown/talk.md) built and played headless:
// the contents menu by its hot key, a choice, Esc back to the contents;
// and loomer's commands on a deck: convert byte for byte, themes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "loomer/commands.h"
#include "markdown/deck_fixture.h"
#include "play/play_fixture.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string kSampleDir = std::string(LL_SOURCE_DIR) + "/samples/markdown";

class DeckPlay : public play::PlayTest {
 protected:
  void BuildDeck(const std::string& path) {
    built_ = loomer::markdown::BuildMarkdown(ReadFile(path), path);
    ASSERT_TRUE(built_.ok()) << built_.ErrorText();
    ASSERT_EQ(loomer::WriteSections(dir_.Path(), built_.name, built_.sections), "");
    for (const auto& [label, place] : built_.labels) names_[place] = label;
  }
  static std::string Screen(const PlayerResult& r) {
    decktest::Screen s = r.finalScreen;
    return decktest::Rows(s, 1, 25);
  }
};

TEST_F(DeckPlay, TheSampleDeckPlaysThroughAndTheContentsMenuBranches) {
  BuildDeck(kSampleDir + "/talk.md");
  // Through every slide to the end: title, the reveal, code, the typed
  // line, the columns and the menu slide, which F10 leaves.
  PlayerResult r = Play("Space Space Space Space Space Space F10");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const play::Road through = {"title",
                              "why-write-slides-in-markdown",
                              "why-write-slides-in-markdown-step2",
                              "code-and-tables",
                              "typed-in-while-you-watch",
                              "typed-in-while-you-watch-step2",
                              "typed-in-while-you-watch-step3",
                              "two-columns",
                              "where-to-next"};
  EXPECT_EQ(Road(r), through);
  // The typed line is on the screen where play waits after it.
  bool typedShown = false;
  for (const PlayerSnapshot& shot : r.snapshots)
    typedShown = typedShown || shot.text.find("│ loomer play talk.md --watch │") != std::string::npos;
  EXPECT_TRUE(typedShown);

  // F2 from the title opens the contents; 2 branches to the code slide;
  // Esc comes back to the contents; 4 to the columns, Esc, and F10 ends.
  PlayerResult c = Play("F2 2 Esc 4 Esc F10");
  EXPECT_EQ(c.exitCode, 0) << c.stderrText;
  const play::Road road = {"title",    "contents",    "code-and-tables", "contents-esc",
                           "contents", "two-columns", "contents-esc",    "contents"};
  std::vector<std::string> got = Road(c);
  EXPECT_EQ(got, road);
  EXPECT_NE(Screen(c).find("Contents"), std::string::npos) << Screen(c);
  EXPECT_NE(Screen(c).find("4  Two columns"), std::string::npos) << Screen(c);
  // Esc before the contents was ever shown goes there too.
  PlayerResult e = Play("Space Esc 1 F10");
  EXPECT_EQ(e.exitCode, 0) << e.stderrText;
  const play::Road early = {"title", "why-write-slides-in-markdown", "contents-esc", "contents",
                            "why-write-slides-in-markdown"};
  EXPECT_EQ(Road(e), early);
}

TEST_F(DeckPlay, TheMenuSlideBranchesAndItsBranchesComeBack) {
  BuildDeck(kSampleDir + "/talk.md");
  // Straight to the menu slide through the contents, then its item 3: the
  // columns slide, which plays on into the menu slide after it: the menu
  // again.
  PlayerResult r = Play("F2 5 3 Space F10");
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_NE(Screen(r).find("3  Two columns"), std::string::npos) << Screen(r);
  EXPECT_EQ(Screen(r).find("Contents"), std::string::npos) << Screen(r);
  // A branch to a slide after the menu ends before the next one it leads
  // to (tested in CommentCommands.MenuOnAListOfLinksBranchesToThoseSlides).
  const play::Road road = {"title", "contents", "where-to-next", "two-columns", "where-to-next"};
  EXPECT_EQ(Road(r), road);
}

TEST(DeckCommands, ConvertWritesASourceThatBuildsTheSameFiles) {
  TempDir dir;
  for (const char* f : {"talk.md", "badge.ans"}) dir.Write(f, ReadFile(kSampleDir + "/" + f));
  std::ostringstream out, err;
  ASSERT_EQ(loomer::RunLoomer({"convert", dir.File("talk.md"), "-o", dir.File("talk.toml")}, out, err), 0) << err.str();
  std::ostringstream o1, e1, o2, e2;
  ASSERT_EQ(loomer::RunLoomer({"build", dir.File("talk.md"), "-o", dir.File("from-md")}, o1, e1), 0) << e1.str();
  ASSERT_EQ(loomer::RunLoomer({"build", dir.File("talk.toml"), "-o", dir.File("from-toml")}, o2, e2), 0) << e2.str();
  EXPECT_EQ(o1.str(), o2.str());
  const std::string a = dir.Read("from-md/TALK.!00");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, dir.Read("from-toml/TALK.!00"));
  // Without -o the source goes to standard output, the same text.
  std::ostringstream text, err2;
  ASSERT_EQ(loomer::RunLoomer({"convert", dir.File("talk.md")}, text, err2), 0);
  EXPECT_EQ(text.str(), dir.Read("talk.toml"));
  // A deck with a fault writes no source.
  dir.Write("bad.md", "# " + std::string(90, 'x') + "\n");
  std::ostringstream o3, e3;
  EXPECT_EQ(loomer::RunLoomer({"convert", dir.File("bad.md"), "-o", dir.File("bad.toml")}, o3, e3), 1);
  EXPECT_NE(e3.str().find("bad.md:1:1: the heading is 90 characters wide"), std::string::npos) << e3.str();
  EXPECT_FALSE(dir.Exists("bad.toml"));
}

TEST(DeckCommands, ThemesListsTheBuiltInThemesAndEachBuildsTheSample) {
  std::ostringstream out, err;
  ASSERT_EQ(loomer::RunLoomer({"themes"}, out, err), 0);
  for (const char* name : {"classic ", "mono ", "bright "}) EXPECT_NE(out.str().find(name), std::string::npos) << out.str();
  std::ostringstream toml, err2;
  ASSERT_EQ(loomer::RunLoomer({"themes", "bright"}, toml, err2), 0);
  EXPECT_NE(toml.str().find("name = \"bright\""), std::string::npos);
  std::ostringstream o3, e3;
  EXPECT_EQ(loomer::RunLoomer({"themes", "brigt"}, o3, e3), 2);
  EXPECT_NE(e3.str().find("did you mean \"bright\""), std::string::npos) << e3.str();
  // Each theme gives the sample its own colours.
  std::string deck = ReadFile(kSampleDir + "/talk.md");
  std::set<uint8_t> backgrounds;
  for (const std::string& theme : loomer::markdown::BuiltInThemeNames()) {
    std::string themed = deck;
    themed.replace(themed.find("theme: classic"), 14, "theme: " + theme);
    const loomer::markdown::Deck d = decktest::Read(themed, kSampleDir + "/talk.md");
    ASSERT_FALSE(d.frames.empty());
    backgrounds.insert(decktest::AttrAt(d.frames[1].screen, 1, 10));
    const loomer::BuildResult r = loomer::markdown::BuildMarkdown(themed, kSampleDir + "/talk.md");
    EXPECT_TRUE(r.ok()) << theme << ": " << r.ErrorText();
  }
  EXPECT_EQ(backgrounds.size(), 3u);
}

TEST(DeckCommands, ListCheckAndExportTakeADeck) {
  TempDir dir;
  for (const char* f : {"talk.md", "badge.ans"}) dir.Write(f, ReadFile(kSampleDir + "/" + f));
  std::ostringstream list, e1;
  ASSERT_EQ(loomer::RunLoomer({"list", dir.File("talk.md")}, list, e1), 0) << e1.str();
  EXPECT_NE(list.str().find("contents"), std::string::npos);
  EXPECT_NE(list.str().find("F2 jump"), std::string::npos) << list.str();
  std::ostringstream check, e2;
  EXPECT_EQ(loomer::RunLoomer({"check", dir.File("talk.md")}, check, e2), 0) << check.str() << e2.str();
  EXPECT_NE(check.str().find("no problems found"), std::string::npos);
  std::ostringstream png, e3;
  ASSERT_EQ(loomer::RunLoomer({"export", "png", dir.File("talk.md"), "-o", dir.File("png")}, png, e3), 0) << e3.str();
  // Each slide named by its label too.
  EXPECT_TRUE(dir.Exists("png/TALK-00-00000000-title.png"));
}

}  // namespace
