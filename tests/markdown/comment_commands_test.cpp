// The commands of comments: each one's frames, as the deck lays them out
// and as the built source stores them.
#include "markdown/deck_fixture.h"
#include "support/player_run.h"

namespace {

using decktest::Read;
using decktest::RowText;
using decktest::Slides;

// Each pause closes a frame, and the frame after it repeats what was shown and adds the next
// paragraph. Rows are those of the whole slide, so the paragraphs stand on rows 2, 4 and 6 from
// the start and nothing already on the screen moves when more appears.
TEST(CommentCommands, PauseMakesAWaitingFrameAndAChangeFrame) {
  const auto slides = Slides(Read("first part\n\n<!-- pause -->\n\nsecond part\n\n<!-- pause -->\n\nthird\n"));
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(RowText(slides[0].screen, 2), "    first part");
  EXPECT_EQ(RowText(slides[0].screen, 4), "");
  EXPECT_EQ(RowText(slides[1].screen, 4), "    second part");
  EXPECT_EQ(RowText(slides[1].screen, 6), "");
  EXPECT_EQ(RowText(slides[2].screen, 6), "    third");
  for (const auto& f : slides) EXPECT_EQ(f.type, 'A');
  EXPECT_FALSE(slides[0].basePrevious);
  EXPECT_TRUE(slides[1].basePrevious);
  EXPECT_TRUE(slides[2].basePrevious);
  // The transition comes with the slide, not with what it reveals.
  EXPECT_EQ(slides[0].effect, "D");
  EXPECT_EQ(slides[1].effect, "");
}

// The comment acts on the frame before it: what is shown so far becomes a T frame carrying the
// 2.5, and the text after the comment goes into a frame of its own, which is an A frame as after a
// pause.
TEST(CommentCommands, WaitMakesATimedFrame) {
  const auto slides = Slides(Read("shown\n\n<!-- wait: 2.5 -->\n\nthen this\n"));
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[0].type, 'T');
  EXPECT_DOUBLE_EQ(slides[0].wait, 2.5);
  EXPECT_EQ(slides[1].type, 'A');
  EXPECT_EQ(RowText(slides[1].screen, 4), "    then this");
}

TEST(CommentCommands, TypedTypesEachLineOfTheNextParagraphAtItsPlace) {
  const auto slides = Slides(Read("before\n\n<!-- typed: 60 -->\n\nline one {x}\nline two\n"));
  // The slide shows with the first line typed at once, then the second.
  std::vector<std::string> typed;
  for (const auto& f : slides)
    if (!f.typed.empty()) typed.push_back(f.typed);
  ASSERT_EQ(typed.size(), 1u);  // one wrapped line: the paragraph is one line of the slide
  const auto& t = slides[0];
  EXPECT_EQ(t.type, 'T');
  EXPECT_EQ(t.typed, "line one {x} line two");
  EXPECT_EQ(t.typingSpeed, 60);
  // Cursor places count from 1: the text follows an indent of four blanks, so it starts in column
  // 5, and row 4 is the paragraph's own row, with "before" on row 2 and a blank row between.
  EXPECT_EQ(t.cursorColumn, 5);
  EXPECT_EQ(t.cursorRow, 4);
  EXPECT_EQ(RowText(t.screen, 4), "");  // not on the screen before it is typed
  EXPECT_EQ(RowText(t.screen, 2), "    before");
  // One typed line gives two frames: the one that types it, and a last one whose stored screen
  // holds the finished text.
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[1].type, 'A');
  EXPECT_EQ(RowText(slides[1].screen, 4), "    line one {x} line two");
}

// Two lines of code make three frames, one typing each line and one with the finished box. Each
// screen holds just the lines typed before it, so "ls" is stored on the second frame while "pwd"
// is still to come.
TEST(CommentCommands, TypedCodeTypesEveryLineInItsBox) {
  const auto slides = Slides(Read("<!-- typed -->\n```\nls\npwd\n```\n"));
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(slides[0].typed, "ls");
  EXPECT_EQ(slides[1].typed, "pwd");
  EXPECT_EQ(slides[0].typingSpeed, 83);  // the theme's
  // The box has its full width before anything is typed: three columns for "pwd", the longest
  // line, and a blank on each side make the five blanks here.
  EXPECT_EQ(RowText(slides[0].screen, 3), "    │     │");  // the box is there; the line comes typed
  EXPECT_EQ(RowText(slides[1].screen, 3), "    │ ls  │");
  EXPECT_EQ(slides[1].cursorRow, 4);
  EXPECT_EQ(RowText(slides[2].screen, 4), "    │ pwd │");
}

TEST(CommentCommands, EffectSetsTheSlidesTransitionByLetterOrName) {
  // Each row gives the comment, the letter expected and the speed expected. A name is turned into
  // its letter (wipe-up into B), a letter keeps its case (a stays a), and a comment without a
  // number gets 93.
  for (const auto& [comment, letter, speed] : std::vector<std::tuple<std::string, std::string, int>>{
           {"effect: L", "L", 93}, {"effect: wipe-up 40", "B", 40}, {"effect: none", "", 93}, {"effect: a", "a", 93}}) {
    const auto slides = Slides(Read("<!-- " + comment + " -->\n\ntext\n"));
    ASSERT_EQ(slides.size(), 1u);
    EXPECT_EQ(slides[0].effect, letter) << comment;
    // With "none" there is no transition, so the 93 in that row is never compared.
    if (!letter.empty()) {
      EXPECT_EQ(slides[0].effectSpeed, speed) << comment;
    }
  }
}

TEST(CommentCommands, SpeakerNotesAreKeptWithTheFrame) {
  const auto deck = Read("# One\n\n<!-- speaker_note: first note -->\n\ntext\n\n<!-- speaker_notes: second\nline -->\n");
  const auto slides = Slides(deck);
  ASSERT_EQ(slides.size(), 1u);
  // The notes of one slide are joined in order, one line break between comments, and a break
  // inside a comment is kept: two comments make three lines here.
  EXPECT_EQ(slides[0].notes, "first note\nsecond\nline");
  // Quotes in a note have to be escaped in the TOML written, or the first of them would end the
  // string early.
  const loomer::markdown::Converted c = loomer::markdown::ConvertMarkdown("text\n<!-- speaker_note: say \"hi\" -->\n", "talk.md");
  EXPECT_NE(c.toml.find("notes = \"say \\\"hi\\\"\""), std::string::npos) << c.toml;
}

TEST(CommentCommands, MenuOnAListOfLinksBranchesToThoseSlides) {
  const auto deck = Read(
      "# Menu\n\n<!-- menu -->\n- [Part A](#part-a)\n- [Part B](#part-b)\n\n---\n\n# Part A\n\na1\n\n---\n\n# A more\n\na2\n"
      "\n---\n\n# Part B\n\nb\n");
  const auto slides = Slides(deck);
  ASSERT_EQ(slides.size(), 4u);
  const auto& m = slides[0];
  EXPECT_EQ(m.type, 'M');
  ASSERT_TRUE(m.menu.has_value());
  // The targets are made from the headings the links point at, in the order of the items, so item
  // 1 leads to targets[0].
  EXPECT_EQ(m.menu->targets, (std::vector<std::string>{"part-a", "part-b"}));
  // The box around the items: item i on row top + i.
  EXPECT_EQ(m.menu->top, 4);
  EXPECT_EQ(m.menu->bottom, 7);
  EXPECT_EQ(RowText(m.screen, 5), "    │ 1  Part A │");
  // Counted from 1 on the row above: the left border in column 5, the digit in 7, the label in 10
  // to 15, a blank, and the right border in 17.
  EXPECT_EQ(m.menu->left, 5);
  EXPECT_EQ(m.menu->right, 17);
  // Part A's stretch ends before Part B, so its branch comes back to the
  // menu; the deck's last slide comes back too.
  EXPECT_FALSE(slides[1].stop);
  // "A more" is no target of the menu, so it belongs to Part A's stretch: the branch runs through
  // slides 1 and 2 and the stop sits on the second.
  EXPECT_TRUE(slides[2].stop);
  EXPECT_TRUE(slides[3].stop);
}

// One setting does for the list what a pause between the items would: three items, three frames,
// with the items on rows 2, 3 and 4 throughout.
TEST(CommentCommands, IncrementalListsRevealItemByItem) {
  const auto slides = Slides(Read("<!-- incremental_lists: true -->\n\n- one\n- two\n- three\n"));
  ASSERT_EQ(slides.size(), 3u);
  EXPECT_EQ(RowText(slides[0].screen, 3), "");
  EXPECT_EQ(RowText(slides[1].screen, 3), "    • two");
  EXPECT_EQ(RowText(slides[2].screen, 4), "    • three");
}

TEST(CommentCommands, SkipSlideLeavesTheSlideOut) {
  const auto slides = Slides(Read("one\n\n---\n\n<!-- skip_slide -->\nhidden\n\n---\n\nthree\n"));
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(RowText(slides[1].screen, 2), "    three");
}

TEST(CommentCommands, AnUnknownCommentIsNamedInAWarningAndNotShown) {
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown("text\n\n<!-- jump_to_middle -->\n", "talk.md");
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0].Text(), "talk.md:3:6: the comment \"jump_to_middle\" is no command here; it is kept out of the slide");
}

TEST(CommentCommands, EndSlideCutsSlidesAndThematicBreaksCutOtherwise) {
  EXPECT_EQ(Slides(Read("a\n\n---\n\nb\n\n---\n\nc\n")).size(), 3u);
  // A single end_slide changes the meaning of "---" for the whole deck, even for a break that
  // stands before it: a and b share a slide here and c has the second. If both kinds cut, there
  // would be three.
  EXPECT_EQ(Slides(Read("a\n\n---\n\nb\n\n<!-- end_slide -->\n\nc\n")).size(), 2u);
  // Headings of the chosen level start slides too.
  EXPECT_EQ(Slides(Read("---\nslide_level: 2\n---\n# A\n\ntext\n\n## B\n\ntext\n\n### C\n\ntext\n")).size(), 2u);
}

}  // namespace

namespace {

// The blank rows come on top of the usual one between paragraphs: "two" moves from row 4 to 5, and
// "three" from row 7 to 10. No new frame is made.
TEST(CommentCommands, NewLinesAddBlankRows) {
  const auto slides = Slides(Read("one\n\n<!-- new_line -->\n\ntwo\n\n<!-- new_lines: 3 -->\n\nthree\n"));
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(RowText(slides[0].screen, 2), "    one");
  EXPECT_EQ(RowText(slides[0].screen, 5), "    two");
  EXPECT_EQ(RowText(slides[0].screen, 10), "    three");
}

TEST(CommentCommands, ABlockOfNotesKeepsItsLinesWithoutTheirIndent) {
  const auto slides = Slides(Read("text\n\n<!-- speaker_note: |\n    first line\n    second line\n-->\n"));
  ASSERT_EQ(slides.size(), 1u);
  // The "|" only opens the block and is no part of the note, and the line break before the closing
  // mark is dropped.
  EXPECT_EQ(slides[0].notes, "first line\nsecond line");
}

TEST(DeckCharacters, AThemeMayTakeTheNearestCharacterWithAWarning) {
  TempDir dir;
  dir.Write("near.toml", "base = \"classic\"\nunknown_characters = \"nearest\"\n");
  const std::string deck = "---\ntheme: near.toml\n---\n\n\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 and\xE2\x80\xA6\n";
  const loomer::BuildResult r = loomer::markdown::BuildMarkdown(deck, dir.File("talk.md"));
  // The deck is passed as text, but its path still matters: the theme is named relative to it, and
  // near.toml was written into that same folder.
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  // One warning for each character replaced, in the order of the text: two quotes, the dash and
  // the ellipsis.
  ASSERT_EQ(r.warnings.size(), 4u);
  EXPECT_NE(r.warnings[0].Text().find("talk.md:5:1: the PC cannot show \"\xE2\x80\x9C\" (U+201C): shown as \"\"\""),
            std::string::npos)
      << r.warnings[0].Text();
  EXPECT_NE(r.warnings[2].Text().find("talk.md:5:10: "), std::string::npos) << r.warnings[2].Text();
  const auto slides = Slides(Read(deck, dir.File("talk.md")));
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(RowText(slides[0].screen, 2), "    \"quoted\" -- and...");
  // Letters with accents the PC has stay as they are.
  EXPECT_EQ(RowText(Slides(Read("caf\xC3\xA9 na\xC3\xAFve\n"))[0].screen, 2), "    caf\xC3\xA9 na\xC3\xAFve");
}

}  // namespace
