// Shared parts of a source: [defaults], layers with placeholders, and the
// layout helpers (aligned lines, wrapped paragraphs, boxes by line name).
#include <gtest/gtest.h>

#include <string>

#include "loomer/build/build.h"
#include "loomer/sources/toml/source_reading.h"
#include "loomer_fixture.h"
#include "pc/cp437.h"
#include "runfile/format.h"

namespace {

using runfile::CellOffset;
namespace fr = runfile::fr;

// Builds source into a scratch folder and reads the set back.
struct Built {
  // The scratch folder is kept beside what was read from it, so a test can hold all three for as
  // long as it needs them.
  TempDir dir;
  loomer::BuildResult result;
  loomer::RuntimeSet set;
};

std::unique_ptr<Built> Build(const std::string& source) {
  auto b = std::make_unique<Built>();
  b->result = loomer::BuildToDirectory(source, b->dir.File("out"), "T", b->dir.File("show.toml"));
  // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that
  // returns one. After a failed build the set stays empty.
  EXPECT_TRUE(b->result.ok()) << b->result.ErrorText();
  if (b->result.ok()) b->set = loomertest::Load(b->dir.File("out/T"));
  return b;
}

// The error text of a source that must not build.
std::string ErrorOf(const std::string& source) {
  const loomer::BuildResult r = loomer::BuildSource(source, "show.toml");
  // A source that builds by mistake is marked as a failure here, and the caller then searches
  // whatever text there is.
  EXPECT_FALSE(r.ok());
  return r.ErrorText();
}

std::string RowText(const std::array<uint8_t, 4000>& s, int row) {
  std::string out;
  // Turns each cell into UTF-8 so that box lines can be compared with literals. One column may
  // take several bytes, so the string's length is not a column count.
  for (int col = 1; col <= 80; ++col) out += pc::Cp437ToUtf8(s[CellOffset(col, row)]);
  const size_t end = out.find_last_not_of(' ');
  // Only blanks at the end are cut; those in front stay and show the column where a text starts. A
  // row of blanks gives "", whatever its colours are.
  return end == std::string::npos ? "" : out.substr(0, end + 1);
}

uint8_t AttrAt(const std::array<uint8_t, 4000>& s, int col, int row) { return s[CellOffset(col, row) + 1]; }

const std::array<uint8_t, 4000>& Screen(const Built& b, size_t section, size_t frame) {
  // at() throws when the section or frame is absent, so a failed build does not read past the end.
  // The reference points into the Built, which must outlive it.
  return b.set.sections.at(section).frames.at(frame).screen;
}

TEST(Defaults, TheNearestLevelThatGivesAKeyWins) {
  auto b = Build(R"(
[defaults]
attr = "white on blue"
effect = "D"
effect_speed = 4

[[section]]
[[section.frame]]
type = "A"
screen = "presentation defaults"

[[section.frame]]
type = "A"
effect = "none"
attr = "yellow"

[[section]]
[section.defaults]
effect = "V"
[[section.frame]]
type = "A"
)");
  // The lines below index both sections directly, so the test has to stop here if one is absent.
  ASSERT_EQ(b->set.sections.size(), 2u);
  const auto& f0 = b->set.sections[0].frames[0];
  EXPECT_EQ(f0.parts.record[fr::effect], 'D');
  EXPECT_EQ(f0.parts.record[fr::effectSpeed], 4);
  // White is 15 and blue 1, hence 0x1F.
  EXPECT_EQ(AttrAt(f0.screen, 1, 1), 0x1F);
  const auto& f1 = b->set.sections[0].frames[1];
  // "none" counts as a given value: it stops the default "D", which leaving the key out would not
  // do.
  EXPECT_EQ(f1.parts.record[fr::effect], 0);
  // "yellow" alone means yellow on black, 0x0E. The default's blue is not mixed in, as an
  // attribute is taken whole.
  EXPECT_EQ(AttrAt(f1.screen, 1, 1), 0x0E);
  // The section's default, over the presentation's; the rest from there.
  const auto& g = b->set.sections[1].frames[0];
  EXPECT_EQ(g.parts.record[fr::effect], 'V');
  // Only the effect is overridden by the section; levels are searched key by key, so the speed of
  // 4 still comes from the presentation.
  EXPECT_EQ(g.parts.record[fr::effectSpeed], 4);
  EXPECT_EQ(AttrAt(g.screen, 1, 1), 0x1F);
}

TEST(Defaults, AFramesOwnWayOfGivingAValueHidesTheDefaultsOther) {
  auto b = Build(R"(
[defaults]
screen = "the default screen"
text_attr = "red"

[[section]]
[[section.frame]]
type = "T"
screen_data = { form = "C", size = 0, bytes = [] }
text = "hi"
text_fg = "yellow"
)");
  const auto& f = b->set.sections[0].frames[0];
  // The frame gives screen_data and the default gives screen. They are two ways to say the same
  // thing, so the default must give way even though the keys differ.
  EXPECT_EQ(RowText(f.screen, 1), "");  // not the default's screen
  // In the same way text_fg puts aside the default's text_attr, and the record's mode follows the
  // frame's key.
  EXPECT_EQ(f.parts.record[fr::typeColourMode], 'F');
}

TEST(Defaults, BadDefaultsAreRefusedWithTheirPlace) {
  // A wrong value is placed at the value and an unknown key at the key: "label = " is 8 characters
  // long, so the first is at column 9 and the second at column 1.
  EXPECT_NE(ErrorOf("[defaults]\nlabel = \"x\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n")
                .find("show.toml:2:9: a label names one frame; it cannot be a default"),
            std::string::npos);
  EXPECT_NE(ErrorOf("[defaults]\nefect = \"D\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n")
                .find("show.toml:2:1: unknown key \"efect\" in [defaults] (did you mean \"effect\"?)"),
            std::string::npos);
  // A default that is wrong for a frame is reported where it is written.
  EXPECT_NE(ErrorOf("[defaults]\neffect = \"Q\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n")
                .find("show.toml:2:10: unknown effect"),
            std::string::npos);
}

// The "over" layer is in no default list, so only frames that name it get it. The two frames at
// the end list the same two layers in opposite order, which shows that the order of the list
// decides, not the order of the [[layer]] blocks.
const char kLayers[] = R"(
[presentation]
name = "SHOW"

[defaults]
layers = ["header", "footer"]

[[layer]]
name = "header"
row = 1
attr = "white on blue"
screen = "{name} {label} / {title}"

[[layer]]
name = "footer"
row = 24
screen = '''
section {section}, page {page} of {pages}
{{literal}}
'''

[[layer]]
name = "over"
row = 1
screen = "OVER"

[[section]]
[[section.frame]]
label = "first"
title = "Alpha"
type = "A"
attr = "yellow on black"
screen = '''
ROW ONE IS REPLACED WHOLE
row two stays
'''

[[section.frame]]
label = "second"
type = "A"
layers = ["header", "over"]

[[section.frame]]
type = "A"
layers = ["over", "header"]
)";

TEST(Layers, RowsAreDrawnWholeInOrderWithTheFramesValues) {
  auto b = Build(kLayers);
  const auto& s0 = Screen(*b, 0, 0);
  EXPECT_EQ(RowText(s0, 1), "SHOW first / Alpha");
  EXPECT_EQ(AttrAt(s0, 1, 1), 0x1F);
  // The text ends long before column 80. The layer's colours go on to the edge, and nothing of
  // "ROW ONE IS REPLACED WHOLE" shows through.
  EXPECT_EQ(AttrAt(s0, 80, 1), 0x1F);  // the whole row is the layer's
  EXPECT_EQ(RowText(s0, 2), "row two stays");
  EXPECT_EQ(AttrAt(s0, 1, 2), 0x0E);
  // Sections count from 0 and pages from 1. The layer starts at row 24 and its second line falls
  // on row 25, the last of the screen.
  EXPECT_EQ(RowText(s0, 24), "section 0, page 1 of 3");
  EXPECT_EQ(RowText(s0, 25), "{literal}");
  EXPECT_EQ(AttrAt(s0, 1, 25), 0x07);
  // A frame's own list replaces the default's; later layers cover earlier.
  EXPECT_EQ(RowText(Screen(*b, 0, 1), 1), "OVER");
  // The frame's list has no "footer", and the default list is not added to it.
  EXPECT_EQ(RowText(Screen(*b, 0, 1), 24), "");
  // The third frame has neither label nor title. Both placeholders become empty, which leaves two
  // blanks before the slash; the one after it is cut by RowText.
  EXPECT_EQ(RowText(Screen(*b, 0, 2), 1), "SHOW  /");
}

TEST(Layers, BadLayersAreRefusedWithTheirPlace) {
  // Places count from 1 and point inside the string where they can: in the first case "screen = "
  // and the quote take 10 columns and "page " five, so the brace is at 16. The layer with 3 rows
  // from row 24 would need row 26 and is refused though no frame uses it.
  const struct {
    std::string source;
    std::string says;
  } kCases[] = {
      {"[[layer]]\nname = \"f\"\nrow = 1\nscreen = \"page {pgae}\"\n[[section]]\n[[section.frame]]\ntype = "
       "\"A\"\nlayers = [\"f\"]\n",
       "show.toml:4:16: unknown placeholder {pgae} (did you mean \"page\"?)"},
      {"[[layer]]\nname = \"footer\"\nrow = 1\n[[section]]\n[[section.frame]]\ntype = \"A\"\nlayers = [\"foter\"]\n",
       "show.toml:7:11: there is no [[layer]] named \"foter\" (did you mean \"footer\"?)"},
      {"[[layer]]\nname = \"f\"\nrow = 24\nscreen = '''\na\nb\nc\n'''\n[[section]]\n[[section.frame]]\ntype = \"A\"\n",
       "show.toml:3:7: the layer \"f\" has 3 rows from row 24: it runs past row 25"},
      {"[[layer]]\nname = \"f\"\nrow = 1\nscreen = \"{\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nlayers = "
       "[\"f\"]\n",
       "show.toml:4:11: a \"{\" starts a placeholder"},
      {"[[layer]]\nname = \"f\"\nrow = 1\n[[layer]]\nname = \"f\"\nrow = 2\n[[section]]\n[[section.frame]]\ntype = "
       "\"A\"\n",
       "show.toml:5:8: the layer \"f\" is given twice (first on line 2)"},
      {"[[layer]]\nname = \"f\"\nrow = 1\nscreen = \"x\" \nrows = 0\n[[section]]\n[[section.frame]]\ntype = \"A\"\n",
       "show.toml:5:8: a layer's \"rows\" must be 1 to 25"},
  };
  for (const auto& c : kCases) EXPECT_NE(ErrorOf(c.source).find(c.says), std::string::npos) << ErrorOf(c.source);
}

TEST(Layers, PlaceholdersFillTextsAndKeepTheirOwnEscapes) {
  const loomer::Placeholders values = {{"label", "a{b"}, {"page", "3"}};
  // With forText set, the result is read for braces once more, so a brace inside a value is
  // doubled ("a{b" gives "a{{b") and "{Enter}" and "{{x}}" pass unchanged. Without it, "{{"
  // becomes "{" at once. The place counts characters from 0, not bytes: "é" takes two bytes, yet
  // "{nope}" is at 2.
  const struct {
    const char* in;
    bool forText;
    const char* out;  // nullptr: refused
    int at;
  } kCases[] = {
      {"p {page}", false, "p 3", 0},     {"{{page}}", false, "{page}", 0},    {"{label}", false, "a{b", 0},
      {"{label}", true, "a{{b", 0},      {"x {Enter}", true, "x {Enter}", 0}, {"{{x}}", true, "{{x}}", 0},
      {"ab {pages}", false, nullptr, 3}, {"é {nope}", true, nullptr, 2},      {"{", false, nullptr, 0},
  };
  for (const auto& c : kCases) {
    std::string out, error;
    // Starts at -1, which no case expects, so a refusal that does not set the place is noticed.
    int at = -1;
    const bool ok = loomer::FillPlaceholders(c.in, values, c.forText, out, error, at);
    if (c.out == nullptr) {
      EXPECT_FALSE(ok) << c.in;
      EXPECT_EQ(at, c.at) << c.in;
    } else {
      EXPECT_TRUE(ok) << c.in << ": " << error;
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(Helpers, LinesAreAlignedAndParagraphsWrappedIntoTheirBox) {
  auto b = Build(R"(
[[section]]
[[section.frame]]
type = "A"
put = [
  { row = 1, text = "Hi" },
  { row = 2, text = "Hi", align = "right", span = [1, 79] },
  { row = 3, text = "Hi", align = "left", span = [10, 20], attr = "red" },
  { box = [11, 5, 20, 8], text = "one two three four five six", align = "centre" },
  { box = [31, 5, 40, 8], text = "first\nsecond line" },
]
)");
  const auto& s = Screen(*b, 0, 0);
  // A row without align or span is centred over 80 columns: (80 - 2) / 2 = 39 blanks.
  EXPECT_EQ(RowText(s, 1), std::string(39, ' ') + "Hi");
  // The span ends at column 79, so the text takes columns 78 and 79 and leaves the last one free.
  EXPECT_EQ(RowText(s, 2), std::string(77, ' ') + "Hi");
  EXPECT_EQ(RowText(s, 3), std::string(9, ' ') + "Hi");
  EXPECT_EQ(AttrAt(s, 10, 3), 0x04);
  // The box from column 11 to 20 is 10 wide. "one two" leaves 3 columns, of which the smaller
  // half, 1, goes in front, so it starts at column 12.
  EXPECT_EQ(RowText(s, 5), std::string(11, ' ') + "one two" + std::string(12, ' ') + "first");
  // "three four" fills its 10 columns exactly. "second line" has 11 characters and is wrapped,
  // although the source already broke the text before it.
  EXPECT_EQ(RowText(s, 6), std::string(10, ' ') + "three four" + std::string(10, ' ') + "second");
  EXPECT_EQ(RowText(s, 7), std::string(11, ' ') + "five six" + std::string(11, ' ') + "line");
  EXPECT_EQ(RowText(s, 8), "");
}

TEST(Helpers, WordsAreWrappedAtTheirBreaks) {
  // A word as long as the width still fits, and one longer is refused rather than cut. An empty
  // text gives one empty line, so an empty list is free to mark a refusal.
  const struct {
    const char* text;
    int width;
    std::vector<std::string> lines;  // empty: a word too long
  } kCases[] = {
      {"a b c", 3, {"a b", "c"}}, {"abc def", 3, {"abc", "def"}}, {"  two  blanks ", 10, {"two blanks"}}, {"", 5, {""}},
      {"toolong", 6, {}},
  };
  for (const auto& c : kCases) {
    const auto got = loomer::WrapWords(c.text, c.width);
    if (c.lines.empty())
      EXPECT_FALSE(got.has_value()) << c.text;
    else
      EXPECT_EQ(got.value_or(std::vector<std::string>{}), c.lines) << c.text;
  }
}

TEST(Helpers, BoxesAreDrawnWithTheLinesNamed) {
  auto b = Build(R"(
[[section]]
[[section.frame]]
type = "A"
boxes = [
  { rect = [1, 1, 4, 3] },
  { rect = [11, 1, 20, 3], line = "double", title = "Hi", attr = "yellow on blue", inside = "white on blue" },
  { rect = [21, 1, 23, 2], line = "double across" },
  { rect = [24, 1, 26, 2], line = "double down" },
]
)");
  const auto& s = Screen(*b, 0, 0);
  // The title takes a blank on each side: " Hi " is 4 of the 8 columns between the corners, with 2
  // line characters left and right. "double across" doubles the level lines only, "double down"
  // the upright ones.
  EXPECT_EQ(RowText(s, 1), "┌──┐      ╔══ Hi ══╗╒═╕╓─╖");
  EXPECT_EQ(RowText(s, 2), "│  │      ║        ║╘═╛╙─╜");
  EXPECT_EQ(RowText(s, 3), "└──┘      ╚════════╝");
  EXPECT_EQ(AttrAt(s, 11, 1), 0x1E);
  // "inside" colours the cells within the border, 0x1F, while the border keeps the box's own 0x1E.
  EXPECT_EQ(AttrAt(s, 12, 2), 0x1F);
  EXPECT_EQ(AttrAt(s, 1, 1), 0x07);
}

TEST(Helpers, BadHelpersAreRefusedWithTheirPlace) {
  const std::string head = "[[section]]\n[[section.frame]]\ntype = \"A\"\n";
  // The sums behind the refusals: "aaa bbb" has 7 characters and needs two lines at width 5, and
  // "long" with its blanks takes 6 columns where a box 5 wide has 5 - 2 = 3 between its corners.
  const struct {
    std::string line;
    std::string says;
  } kCases[] = {
      {"put = [ { row = 1, text = \"" + std::string(81, 'x') + "\" } ]",
       "show.toml:4:27: the text has 81 characters; columns 1 to 80 hold 80"},
      {"put = [ { box = [1, 1, 5, 1], text = \"aaa bbb\" } ]",
       "the text takes 2 lines in a box 5 columns wide; the box holds 1"},
      {"put = [ { box = [1, 1, 3, 2], text = \"aaaa\" } ]", "a word is longer than the box is wide (3 columns)"},
      {"put = [ { row = 1, at = [1, 1], text = \"a\" } ]", "a put is placed by one of \"at\", \"row\" or \"box\""},
      {"put = [ { row = 1, text = \"a\", align = \"middle\" } ]", "unknown alignment \"middle\""},
      {"boxes = [ { rect = [1, 1, 5, 5], line = \"dubble\" } ]",
       "show.toml:4:41: unknown box line \"dubble\" (did you mean \"double\"?)"},
      {"boxes = [ { rect = [1, 1, 5, 3], title = \"long\" } ]",
       "the title takes 6 columns with its blanks; the box's top holds 3"},
  };
  for (const auto& c : kCases)
    EXPECT_NE(ErrorOf(head + c.line + "\n").find(c.says), std::string::npos) << ErrorOf(head + c.line + "\n");
}

}  // namespace
