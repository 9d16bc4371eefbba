// Laying out small decks: each case is a deck of one slide and the screen
// it must show (text rows and the colours of chosen cells), in the classic
// theme (margins of 4, a blue background, the title bar on row 2).
#include "markdown/deck_fixture.h"
#include "runfile/frame_decode.h"

namespace {

using decktest::AttrAt;
using decktest::Colour;
using decktest::Rows;

// Lays out short decks and compares the first slide's text and chosen colours with a table of
// expected screens, then checks that the built bytes decode to the same screens. The table kCases
// serves both halves: Layout takes one case per test and looks at the result of decktest::Read,
// while LayoutBuilt walks through all cases and holds the output of BuildMarkdown against that
// same result. A wrong layout therefore shows up in the first half, and a screen changed on its
// way into the file in the second.
struct CellColour {
  int col, row;
  const char* colour;
};

// The rows must have the form that decktest::Rows returns: trailing blanks cut and a newline after
// every row, so an empty row is a lone newline. Columns and rows count from 1. An empty list of
// colours means that only the text is checked.
struct LayoutCase {
  const char* name;
  const char* deck;
  int fromRow, toRow;
  const char* rows;  // rows fromRow..toRow, one per line
  std::vector<CellColour> colours;
};

// The positions come from the 80-column screen and its margins of 4, which leave 72 columns.
// "Hello" is centred on the whole screen, (80 - 5) / 2 = 37 blanks, so it starts at column 38;
// "middle" is centred between the margins, 4 + (72 - 6) / 2 = 37 blanks. Some colour cells lie
// just past an element to show where its colour ends: "Part two" fills columns 5 to 12, and column
// 13 is back to the body colour.
const LayoutCase kCases[] = {
    {"ParagraphWrapsInsideTheMargins",
     "Slides in a terminal are fast to write and easy to share, and this line is long enough to wrap.\n", 2, 3,
     "    Slides in a terminal are fast to write and easy to share, and this line\n"
     "    is long enough to wrap.\n",
     {{5, 2, "light grey on blue"}, {1, 2, "light grey on blue"}}},
    {"LevelOneHeadingIsATitleBarAcrossTheScreen", "# Hello\n\nBody text.\n", 2, 4,
     "                                     Hello\n"
     "\n"
     "    Body text.\n",
     {{1, 2, "yellow on cyan"}, {80, 2, "yellow on cyan"}, {38, 2, "yellow on cyan"}, {5, 4, "light grey on blue"}}},
    {"LevelTwoHeadingIsAnUnderlinedLine", "## Part two\n\ntext\n", 2, 5,
     "    Part two\n"
     "    ────────\n"
     "\n"
     "    text\n",
     {{5, 2, "yellow on blue"}, {5, 3, "cyan on blue"}, {13, 2, "light grey on blue"}}},
    {"BulletsNestWithHangingIndents",
     "- first point, long enough that it has to wrap onto a second line of the slide here\n"
     "  - nested\n"
     "- last\n",
     2, 5,
     "    • first point, long enough that it has to wrap onto a second line of the\n"
     "      slide here\n"
     "      ○ nested\n"
     "    • last\n",
     {{5, 2, "yellow on blue"}, {7, 4, "yellow on blue"}, {7, 2, "light grey on blue"}}},
    {"NumberedListsAlignTheirNumbers",
     "8. eight\n9. nine\n10. ten\n", 2, 4,
     "     8. eight\n"
     "     9. nine\n"
     "    10. ten\n",
     {{6, 2, "yellow on blue"}, {9, 2, "light grey on blue"}}},
    {"TaskListItemsShowTheirBox", "- [x] done\n- [ ] to do\n", 2, 3,
     "    • [√] done\n"
     "    • [ ] to do\n",
     {}},
    {"BlockQuoteHasABarOnItsLeft", "> quoted words\n> and more\n", 2, 2, "    ▌ quoted words and more\n",
     {{5, 2, "cyan on blue"}, {7, 2, "white on blue"}}},
    {"CodeBlockInABoxNamedByItsLanguage", "```sh\nls -l\n  echo {x}\n```\n", 2, 5,
     "    ┌─ sh ───────┐\n"
     "    │ ls -l      │\n"
     "    │   echo {x} │\n"
     "    └────────────┘\n",
     {{5, 2, "cyan on blue"}, {7, 3, "light grey on black"}, {17, 3, "light grey on black"}, {18, 3, "cyan on blue"}}},
    {"TableDrawnWithLineCharactersAndAlignedColumns",
     "| Name | Size |\n|:-----|-----:|\n| a | 1 |\n| bb | 22 |\n", 2, 7,
     "    ┌──────┬──────┐\n"
     "    │ Name │ Size │\n"
     "    ├──────┼──────┤\n"
     "    │ a    │    1 │\n"
     "    │ bb   │   22 │\n"
     "    └──────┴──────┘\n",
     {{5, 2, "cyan on blue"}, {7, 3, "white on blue"}, {7, 5, "light grey on blue"}}},
    {"EmphasisStrongCodeAndLinksInTheirColours",
     "plain *em* **strong** `code` ~~gone~~ [site](https://example.org)\n", 2, 4,
     "    plain em strong code gone site[1]\n"
     "\n"
     "    [1] https://example.org\n",
     {{5, 2, "light grey on blue"},
      {11, 2, "light cyan on blue"},
      {14, 2, "white on blue"},
      {21, 2, "light green on blue"},
      {26, 2, "dark grey on blue"},
      {31, 2, "light cyan on blue"},
      {35, 2, "cyan on blue"},
      {5, 4, "cyan on blue"}}},
    {"AlignmentCommentCentresWhatFollows", "left\n\n<!-- alignment: center -->\n\nmiddle\n\n<!-- alignment: right -->\n\nend\n", 2, 6,
     "    left\n"
     "\n"
     "                                     middle\n"
     "\n"
     "                                                                         end\n",
     {}},
    {"TwoColumnsSideBySide",
     "<!-- column_layout: [1, 1] -->\n<!-- column: 0 -->\nleft side\n<!-- column: 1 -->\nright side\n"
     "<!-- reset_layout -->\n\nbelow\n",
     2, 4,
     "    left side                            right side\n"
     "\n"
     "    below\n",
     {}},
    {"APictureThatIsNoArtIsABoxOfItsText", "![a diagram](diagram.png)\n", 2, 4,
     "    ┌───────────┐\n"
     "    │ a diagram │\n"
     "    └───────────┘\n",
     {{5, 2, "dark grey on blue"}}},
    {"SetextHeadingIsAHeadingNotABreak", "Title\n-----\n\ntext\n", 2, 5,
     "    Title\n"
     "    ─────\n"
     "\n"
     "    text\n",
     {}},
    {"RuleInsideASlideOfEndSlideDialect", "above\n\n---\n\nbelow\n\n<!-- end_slide -->\n\nnext\n", 2, 6,
     "    above\n"
     "\n"
     "    ────────────────────────────────────────────────────────────────────────\n"
     "\n"
     "    below\n",
     {{5, 4, "cyan on blue"}}},
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ShowsTheExpectedScreen) {
  const LayoutCase& c = GetParam();
  const loomer::markdown::Deck deck = decktest::Read(c.deck);
  const auto slides = decktest::Slides(deck);
  // Must stop the test here, as front() on an empty vector is undefined.
  ASSERT_FALSE(slides.empty());
  // Later slides are not looked at, so the deck with an end_slide comment can have a second slide
  // whose only job is to follow the first.
  const decktest::Screen& s = slides.front().screen;
  // On a mismatch the whole screen is printed, which shows text that landed on another row.
  EXPECT_EQ(Rows(s, c.fromRow, c.toRow), c.rows) << Rows(s, 1, 25);
  // Nothing else is drawn on the body's other rows.
  for (int row = 1; row <= 24; ++row)
    if (row < c.fromRow || row > c.toRow) {
      // RowText cuts trailing blanks, so a row of blanks passes whatever its colours are.
      EXPECT_EQ(decktest::RowText(s, row), "") << "row " << row;
    }
  // Both sides go through ColourName so that a failure prints colour names; the raw uint8_t values
  // would be printed as characters.
  for (const CellColour& cc : c.colours)
    EXPECT_EQ(loomer::ColourName(AttrAt(s, cc.col, cc.row)), loomer::ColourName(Colour(cc.colour)))
        << "cell " << cc.col << "," << cc.row;
}

// The case name becomes part of the test's name, so googletest needs it to be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Decks, Layout, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// What the deck lays out is what the built runtime file shows, frame by
// frame: the TOML source the deck becomes holds the screens exactly.
TEST(LayoutBuilt, TheBuiltScreensAreTheLaidOutOnes) {
  for (const LayoutCase& c : kCases) {
    const loomer::markdown::Deck deck = decktest::Read(c.deck);
    const loomer::BuildResult r = loomer::markdown::BuildMarkdown(c.deck, "talk.md");
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.ErrorText();
    // Only the first section is decoded below, so a deck spread over more of them would be
    // compared in part.
    ASSERT_EQ(r.sections.size(), 1u);
    std::vector<uint8_t> bytes = r.sections[0].bytes;
    // Decode each frame in turn (the footer layer is drawn into the build).
    size_t index = 0;
    // Made once per deck, outside the loop, so each frame is decoded into the screen that the
    // frame before it left.
    std::array<uint8_t, 4000> screen{};
    int32_t pos = 0;
    // The second condition keeps deck.frames[index] in range. If the bytes run out first, the loop
    // ends early and the count after it tells.
    while (pos < static_cast<int32_t>(bytes.size()) && index < deck.frames.size()) {
      runfile::FrameParts parts;
      int32_t p = pos;
      const runfile::FrameDecodeResult d =
          runfile::DecodeFrame(runfile::MemorySource(bytes.data(), bytes.size(), p), parts, screen.data());
      // Comes before the screen and frameBytes are used, since a damaged frame gives nothing to
      // compare or to step by.
      ASSERT_FALSE(d.damaged) << c.name;
      for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(decktest::RowText(screen, row), decktest::RowText(deck.frames[index].screen, row))
            << c.name << " frame " << index << " row " << row;
      // Colours sit at the odd offsets of the two-byte cells, and 24 * 160 bytes are rows 1 to 24.
      // The number printed is a byte offset: 161 is row 161 / 160 + 1 = 2, column (161 % 160) / 2
      // + 1 = 1. The first difference ends the test, so one wrong background does not print a line
      // for every cell.
      for (size_t i = 1; i < 24 * 160; i += 2) ASSERT_EQ(screen[i], deck.frames[index].screen[i]) << c.name << " " << i;
      ++index;
      // Frames lie one after another, so the size of the one just decoded leads to the start of
      // the next.
      pos += d.frameBytes;
    }
    EXPECT_EQ(index, deck.frames.size()) << c.name;
  }
}

}  // namespace
