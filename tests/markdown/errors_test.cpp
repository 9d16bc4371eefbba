// Decks that cannot be built: each fault with the deck's line and column,
// and nothing written.
#include <filesystem>
#include <sstream>

#include "loomer/commands.h"
#include "markdown/deck_fixture.h"
#include "support/player_run.h"

namespace {

// Feeds faulty decks to the Markdown build and checks the message, its line and column and the
// exit code. The table kBad gives the parameterised test one deck at a time, which is built twice:
// in memory through decktest::Fault, then from a temporary folder through RunLoomer. The other
// tests cover what depends on a theme file, on --strict or on a slide taller than the screen,
// where the same kind of deck may be refused, split or only warned about. Each test makes its own
// TempDir, so nothing but the constant table is shared.
struct BadDeck {
  const char* name;
  // A std::string rather than a char pointer, because one deck holds a NUL byte and others are put
  // together at run time.
  std::string deck;
  const char* fault;  // the start of ErrorText()
};

// No --- is written, so all n pauses fall on one slide and count against that slide's limit: 1001
// of them are one more than the 1000 allowed.
std::string ManyPauses(int n) {
  std::string s = "# Steps\n\n";
  for (int i = 0; i < n; ++i) s += "step\n\n<!-- pause -->\n\n";
  return s;
}

std::string ManySlides(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "slide\n\n---\n\n";
  return s;
}

// Widths and columns follow from the deck's text, so changing a deck means counting again. The
// wide table needs 3 * 30 letters, 6 blanks of padding and 4 border lines, which makes 100. A code
// box loses 4 of the slide's 72 columns to its frame and padding, so column 69 is the first that
// does not fit. The binary deck gives its length, 14, since a string made from the bare literal
// would end at the NUL.
const BadDeck kBad[] = {
    {"Binary", std::string("# Title\nab\0cd\n", 14), "talk.md:2:3: this is no text file (a NUL byte)"},
    {"NotUtf8", "# Title\n\ncaf\xE9\n", "talk.md:3:4: the deck is not UTF-8 here"},
    {"NoSlides", "---\ntheme: mono\n---\n\n", "talk.md:4:1: the deck has no slides"},
    {"UnknownTheme", "---\ntheme: clasic\n---\n# A\n", "talk.md:2:8: unknown theme \"clasic\" (did you mean \"classic\"?)"},
    {"UnclosedFrontMatter", "---\ntitle: x\n# A\n", "talk.md:1:1: the front matter opened here is never closed"},
    {"FrontMatterNotYaml", "---\ntitle: [x\n---\n# A\n", "talk.md:3:1: the front matter is not YAML"},
    {"HeadingTooLong", "text\n\n## " + std::string(75, 'x') + "\n", "talk.md:3:1: the heading is 75 characters wide; the slide holds 72"},
    {"TitleTooLong", "# " + std::string(79, 'x') + "\n", "talk.md:1:1: the heading is 79 characters wide; the screen holds 78"},
    {"TableTooWide",
     "| " + std::string(30, 'a') + " | " + std::string(30, 'b') + " | " + std::string(30, 'c') + " |\n|---|---|---|\n",
     "talk.md:1:1: the table is 100 characters wide even with its columns wrapped; the slide holds 72"},
    {"CodeTooWide", "text\n\n```\nshort\n" + std::string(70, 'x') + "\n```\n",
     "talk.md:5:69: the code line is 70 characters wide; a code box on this slide holds 68"},
    {"CharacterThePcLacks", "# Hi\n\nsmile \xF0\x9F\x98\x80 now\n", "talk.md:3:7: the PC cannot show \"\xF0\x9F\x98\x80\" (U+1F600)"},
    {"TooManySlides", ManySlides(5001), "talk.md:20001:1: a deck holds at most 5000 slides; this is slide 5001"},
    {"TooManySteps", ManyPauses(1001), "talk.md:1:1: the slide has more than 1000 pauses, waits and typed lines"},
    {"MenuToNoHeading", "# M\n\n<!-- menu -->\n- [Gone](#gone)\n\n---\n\n# Here\n",
     "talk.md:4:10: no heading of the deck has the anchor #gone"},
    {"MenuItemNoLink", "<!-- menu -->\n- plain\n", "talk.md:2:1: a menu item is a link to a heading of the deck"},
    {"BadWait", "a\n\n<!-- wait: soon -->\n", "talk.md:3:6: wait takes seconds"},
    {"BadEffect", "<!-- effect: sparkle -->\na\n", "talk.md:1:6: effect is a transition letter"},
    {"ColumnWithoutLayout", "<!-- column: 1 -->\na\n", "talk.md:1:6: a column comes after a column_layout"},
    {"MissingArtFile", "![logo](logo.ans)\n", "talk.md:1:9: the picture logo.ans:"},
    {"OverflowErrorTheme", "---\ntheme: strict.toml\n---\n" + std::string(30, 'x') + "\n",
     "talk.md:2:8: the theme "},  // the theme file is missing
    {"ContentsKeyIsExitKey", "---\ncontents_key: F10\n---\na\n", "talk.md:2:15: the contents key and the exit key are the same key"},
};

class DeckErrors : public ::testing::TestWithParam<BadDeck> {};

TEST_P(DeckErrors, NamesThePlaceAndWritesNothing) {
  const BadDeck& b = GetParam();
  const std::string text = decktest::Fault(b.deck);
  // Only the start is compared, so a case can leave out the tail of a message, such as the reason
  // a picture could not be read.
  EXPECT_EQ(text.substr(0, std::string(b.fault).size()), b.fault) << text;
  // The build command leaves the output folder as it was: not even made.
  TempDir dir;
  dir.Write("talk.md", b.deck);
  std::ostringstream out, err;
  const int code = loomer::RunLoomer({"build", dir.File("talk.md"), "-o", dir.File("out")}, out, err);
  EXPECT_EQ(code, 1) << err.str();
  // A search, not a comparison from the start: here the path in the message has the temporary
  // folder in front of talk.md.
  EXPECT_NE(err.str().find(b.fault), std::string::npos) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Decks, DeckErrors, ::testing::ValuesIn(kBad),
                         [](const auto& p) { return std::string(p.param.name); });

// The deck itself is never written to the folder. Its text is passed in, and the path beside it
// only tells the build where to look for strict.toml.
TEST(DeckErrors, AThemeThatRefusesOverflowMakesATallSlideAnError) {
  TempDir dir;
  dir.Write("strict.toml", "base = \"mono\"\noverflow = \"error\"\n");
  std::string deck = "---\ntheme: strict.toml\n---\n# Long\n\n";
  for (int i = 0; i < 30; ++i) deck += "- item " + std::to_string(i) + "\n";
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown(deck, dir.File("talk.md"));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.ErrorText().find("talk.md:4:1: the slide is 30 rows tall; the screen holds 20"), std::string::npos)
      << r.ErrorText();
  // A theme file's own fault is told with its place in that file.
  dir.Write("strict.toml", "base = \"mono\"\noverflow = \"sometimes\"\n");
  // The deck is unchanged, so the new message can only come from reading the theme file again.
  // Column 12 is where the value starts, after the 11 characters of "overflow = ".
  const loomer::BuildResult r2 = loomer::markdown::BuildMarkdown(deck, dir.File("talk.md"));
  EXPECT_NE(r2.ErrorText().find("strict.toml:2:12: \"overflow\" is \"split\" or \"error\""), std::string::npos)
      << r2.ErrorText();
}

TEST(DeckErrors, StrictMakesEveryWarningAnError) {
  TempDir dir;
  dir.Write("talk.md", "---\ntitle: T\nfavourite: blue\n---\n\ntext\n");
  std::ostringstream out, err;
  EXPECT_EQ(loomer::RunLoomer({"build", dir.File("talk.md"), "-o", dir.File("out")}, out, err), 0) << err.str();
  EXPECT_NE(err.str().find("talk.md:3:1: front matter key \"favourite\" is not read here; it is ignored"),
            std::string::npos)
      << err.str();
  std::ostringstream out2, err2;
  // This build gets a folder of its own. The first one succeeded into "out", so looking there
  // could not show that the strict build wrote nothing.
  EXPECT_EQ(loomer::RunLoomer({"build", dir.File("talk.md"), "-o", dir.File("strict"), "--strict"}, out2, err2), 1);
  EXPECT_NE(err2.str().find("(an error with --strict)"), std::string::npos) << err2.str();
  EXPECT_FALSE(std::filesystem::exists(dir.File("strict")));
}

// With 20 body rows, points 1 to 20 land on rows 4 to 23 of the first screen, and points 21 to 30
// on rows 4 to 13 of the second. The heading is repeated with "(continued)" and centred anew: 23
// characters leave 28 blanks before it.
TEST(DeckErrors, ATallSlideIsSplitIntoContinuedScreensAndCheckSaysSo) {
  std::string deck = "# Many points\n\n";
  for (int i = 1; i <= 30; ++i) deck += "- point " + std::to_string(i) + "\n";
  const auto slides = decktest::Slides(decktest::Read(deck));
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(decktest::RowText(slides[0].screen, 2), "                                  Many points");
  EXPECT_EQ(decktest::RowText(slides[1].screen, 2), "                            Many points (continued)");
  EXPECT_EQ(decktest::RowText(slides[0].screen, 23), "    • point 20");
  EXPECT_EQ(decktest::RowText(slides[1].screen, 4), "    • point 21");
  EXPECT_EQ(decktest::RowText(slides[1].screen, 13), "    • point 30");
  EXPECT_EQ(slides[0].title, "1 / 2");
  TempDir dir;
  dir.Write("talk.md", deck);
  std::ostringstream out, err;
  // A split is reported but is no failure, so check still returns 0.
  EXPECT_EQ(loomer::RunLoomer({"check", dir.File("talk.md")}, out, err), 0) << err.str();
  EXPECT_NE(err.str().find("talk.md:1:1: the slide \"Many points\" is too tall for the screen: split into 2 screens"),
            std::string::npos)
      << err.str();
}

}  // namespace
