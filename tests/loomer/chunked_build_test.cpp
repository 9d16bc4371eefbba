// The builder reads a source piece by piece (the head once, then each frame
// with its own tables by itself). These tests hold it to what reading the
// whole text gives: the same bytes, the same fault at the same place, and
// headers inside strings and lists never taken for headers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "loomer/build/build.h"
#include "loomer/sources/toml/source_chunks.h"
#include "loomer_fixture.h"
#include "runfile/frame_decode.h"
#include "support/player_run.h"

namespace {

using loomer::SourceLineKind;
using namespace runfile;

// The same source, laid out so that the builder reads it as one whole
// text: a quoted key in a header is a layout the cutting leaves alone.
std::string AsWhole(std::string source) {
  // Changes the first place where the text stands, so a source given here must have a real section
  // header before any string that looks like one. Only that line gets longer and no line is added,
  // so faults on later lines keep their line and column and can be compared with those of the
  // other reading.
  const size_t at = source.find("[[section]]");
  EXPECT_NE(at, std::string::npos);
  source.replace(at, 11, "[[\"section\"]]");
  return source;
}

// Read as binary, so no line end is changed before bytes are compared. A file that cannot be
// opened gives an empty text.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Built piece by piece and as a whole: both ok, byte for byte the same.
loomer::BuildResult BuildBothWays(const std::string& source, const std::string& name = "t.toml") {
  const loomer::BuildResult pieces = loomer::BuildSource(source, name);
  const loomer::BuildResult whole = loomer::BuildSource(AsWhole(source), name);
  EXPECT_TRUE(pieces.ok()) << pieces.ErrorText();
  EXPECT_TRUE(whole.ok()) << whole.ErrorText();
  // Proves that the two ways were really different. If the builder fell back to the whole text for
  // both, everything below would compare one reading with itself.
  EXPECT_FALSE(pieces.readAsWhole);
  EXPECT_TRUE(whole.readAsWhole);
  EXPECT_EQ(pieces.sections.size(), whole.sections.size());
  // The sizes were only expected to be equal, which does not stop the test, so the loop keeps
  // within both lists.
  for (size_t i = 0; i < pieces.sections.size() && i < whole.sections.size(); ++i) {
    EXPECT_EQ(pieces.sections[i].number, whole.sections[i].number);
    EXPECT_EQ(pieces.sections[i].bytes, whole.sections[i].bytes) << "section " << i;
  }
  // Labels carry their positions, so this also holds the two ways to the same layout of frames.
  EXPECT_EQ(pieces.labels, whole.labels);
  return pieces;
}

using Frame = loomertest::Decoded;
const auto Frames = loomertest::DecodeAll;

// Takes the cells as they are, without turning them into UTF-8, so it suits plain ASCII text only.
// Trailing blanks are cut.
std::string Row(const Frame& f, int row) {
  std::string s;
  for (int col = 1; col <= 80; ++col) s += static_cast<char>(f.screen[CellOffset(col, row)]);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(SourceChunks, HeadersAreToldApartByTheirKeys) {
  // Blanks around the names and a comment after the brackets change nothing. Quoted names, a
  // single-bracket [section.frame], a missing bracket or text after the header give kUnsure rather
  // than a guess. AsWhole counts on this: one quoted header makes the builder read the source as a
  // whole. A plain [section] is not a section header but belongs to the head.
  const struct {
    const char* line;
    SourceLineKind kind;
  } kCases[] = {
      {"[[section]]", SourceLineKind::kSectionHeader},
      {"[[section.frame]]\n", SourceLineKind::kFrameHeader},
      {"[[ section . frame ]]  # the title\r\n", SourceLineKind::kFrameHeader},
      {"[section.frame.menu]", SourceLineKind::kFramePartHeader},
      {"[[section.frame.menu.choices]]", SourceLineKind::kFramePartHeader},
      {"[presentation]", SourceLineKind::kHeadHeader},
      {"[section.defaults]", SourceLineKind::kHeadHeader},
      {"[[layer]]", SourceLineKind::kHeadHeader},
      {"[section]", SourceLineKind::kHeadHeader},
      {"[section.frame]", SourceLineKind::kUnsure},
      {"[[\"section\".frame]]", SourceLineKind::kUnsure},
      {"[['section']]", SourceLineKind::kUnsure},
      {"[[section.frame]] type = \"A\"", SourceLineKind::kUnsure},
      {"[[section.frame]", SourceLineKind::kUnsure},
  };
  for (const auto& c : kCases) EXPECT_EQ(loomer::HeaderKind(c.line), c.kind) << c.line;
}

TEST(SourceChunks, NoHeaderIsFoundInsideAStringOrAList) {
  // Each case: lines, and the kind each one is found to be.
  const struct {
    const char* what;
    // Must be fed in order, as what a line is depends on what the lines before it left open. In
    // the escaped case the line \""" is one escaped quote and two plain ones, too few to close the
    // block. In y''''' the first two of the five quotes belong to the text and the last three
    // close it.
    std::vector<std::pair<const char*, SourceLineKind>> lines;
  } kCases[] = {
      {"a literal block",
       {{"screen = '''\n", SourceLineKind::kText},
        {"[[section.frame]]\n", SourceLineKind::kText},
        {"'''\n", SourceLineKind::kText},
        {"[[section.frame]]\n", SourceLineKind::kFrameHeader}}},
      {"a basic block with escaped quotes",
       {{"screen = \"\"\"\n", SourceLineKind::kText},
        {"\\\"\"\"\n", SourceLineKind::kText},
        {"[[section]]\n", SourceLineKind::kText},
        {"\"\"\"\n", SourceLineKind::kText},
        {"[[section]]\n", SourceLineKind::kSectionHeader}}},
      {"quotes before the closing ones belong to the string",
       {{"a = '''x\n", SourceLineKind::kText},
        {"y'''''\n", SourceLineKind::kText},
        {"[presentation]\n", SourceLineKind::kHeadHeader}}},
      {"a block opened and closed on one line",
       {{"a = '''[[section]]'''  # '''\n", SourceLineKind::kText}, {"[[section]]\n", SourceLineKind::kSectionHeader}}},
      {"a list over several lines",
       {{"cells = [\n", SourceLineKind::kText},
        {"  [1, 1, 65, 7],\n", SourceLineKind::kText},
        {"[2, 1, 66, 7],\n", SourceLineKind::kText},
        {"]\n", SourceLineKind::kText},
        {"[section.frame.menu]\n", SourceLineKind::kFramePartHeader}}},
      {"brackets in strings and comments do not count",
       {{"a = \"[[\"  # [[\n", SourceLineKind::kText},
        {"b = '{'\n", SourceLineKind::kText},
        {"[[layer]]\n", SourceLineKind::kHeadHeader}}},
  };
  for (const auto& c : kCases) {
    // A new finder for each case, since it remembers open strings and lists from line to line.
    loomer::HeaderFinder finder;
    for (const auto& [line, kind] : c.lines) EXPECT_EQ(finder.Next(line), kind) << c.what << ": " << line;
    // All cases end with the string or list closed again, and their last line is a true header
    // that must be recognised at once.
    EXPECT_TRUE(finder.Closed()) << c.what;
  }
  // A block that never closes must be noticeable after the last line, as no single line shows it.
  loomer::HeaderFinder open;
  open.Next("screen = '''\n");
  EXPECT_FALSE(open.Closed());
}

TEST(SourceChunks, ABaseIsSeenOnItsOwnLine) {
  const struct {
    const char* line;
    // Without a value, the line names no base that can be read from this line alone. That covers
    // longer keys that only begin with the same letters, and also values with escapes or triple
    // quotes. "previous" comes back like any label; telling it apart is not done here.
    std::optional<std::string_view> base;
  } kCases[] = {
      {"base = \"intro\"\n", "intro"},     {"  base='intro'  # the title", "intro"},
      {"\"base\" = \"menu\"", "menu"},     {"base = \"previous\"", "previous"},
      {"basement = \"x\"", std::nullopt},  {"base = \"\"\"x\"\"\"", std::nullopt},
      {"base = \"a\\\"b\"", std::nullopt}, {"bases = 3", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(loomer::BaseOfLine(c.line), c.base) << c.line;
}

TEST(ChunkedBuild, HeadersInsideStringsAndListsStayInTheirFrame) {
  // The first frame hides headers in a literal block and the second in a basic one. The list then
  // has lines starting with "[" at the left margin, where a header would stand.
  const loomer::BuildResult r = BuildBothWays(R"([[section]]
[[section.frame]]
type = "A"
screen = '''
[[section.frame]]
[presentation]
'''
[[section.frame]]
type = "A"
base = "previous"
screen = """
[[section]]
\""" [x]
"""
cells = [
[1, 3, 65, 7],
[2, 3, 66, 7],
]
)");
  ASSERT_EQ(r.sections.size(), 1u);
  const std::vector<Frame> frames = Frames(r.sections[0].bytes);
  // A hidden header taken for a real one would change the number of sections or frames, so the
  // counts are checked before the rows.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Row(frames[0], 1), "[[section.frame]]");
  EXPECT_EQ(Row(frames[0], 2), "[presentation]");
  EXPECT_EQ(Row(frames[1], 1), "[[section]]");
  // In the basic block \""" reads as three quotes, the first of them escaped.
  EXPECT_EQ(Row(frames[1], 2), "\"\"\" [x]");
  // From the cells list: character 65 at column 1 and 66 at column 2, both on row 3.
  EXPECT_EQ(Row(frames[1], 3), "AB");
}

TEST(ChunkedBuild, LabelsUsedBeforeTheirFrameLeadToIt) {
  // The first frame points to later frames in every way there is here: next, back, next hot key
  // and two menu choices. None of those positions is known when it is read, so they have to be
  // filled in once the target has its place.
  const loomer::BuildResult r = BuildBothWays(R"([[section]]
[[section.frame]]
type = "M"
next = "third"
back = "third"
next_hotkey = "second"
[section.frame.menu]
box = [1, 1, 20, 4]
choices = [ { key = "1", go = "third" }, { key = "2", go = "second" } ]
[[section.frame]]
label = "second"
type = "A"
hotkey = "F2"
prev_pos = "third"
record = { 31 = 9 }
[[section.frame]]
type = "A"
[[section.frame]]
label = "third"
type = "A"
hotkey = "F3"
base = "previous"
[[section.frame]]
type = "A"
next = "second"
)");
  ASSERT_EQ(r.sections.size(), 1u);
  const std::vector<Frame> f = Frames(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 5u);
  // The second half of a label's entry is the position of its frame in the section. Both are first
  // checked against the decoded frames, so the links below are not compared with a wrong value.
  const int32_t second = r.labels.at("second").second, third = r.labels.at("third").second;
  EXPECT_EQ(second, f[1].position);
  EXPECT_EQ(third, f[3].position);
  EXPECT_EQ(Get32(f[0].parts.record, fr::nextPos), third);
  EXPECT_EQ(Get32(f[0].parts.record, fr::prevPos), third);
  // This frame has no hot key of its own; the link comes from next_hotkey alone.
  EXPECT_EQ(Get32(f[0].parts.record, fr::nextHotKeyPos), second);
  EXPECT_EQ(Get32(f[0].parts.menuRecord, mr::Choice(1) + mr::choiceTarget), third);
  EXPECT_EQ(Get32(f[0].parts.menuRecord, mr::Choice(2) + mr::choiceTarget), second);
  // A record byte given by number stays over the position that came later.
  int32_t expected = third;
  // The source sets record byte 31, the second byte of this field, to 9, and that must survive
  // when the position of "third" is filled in late. On a little-endian machine a position of
  // 0x0210 would then read as 0x0910.
  reinterpret_cast<uint8_t*>(&expected)[1] = 9;
  EXPECT_EQ(Get32(f[1].parts.record, fr::prevPos), expected);
  // The hot-key chain from a hot-key frame to the next one after it.
  EXPECT_EQ(Get32(f[1].parts.record, fr::nextHotKeyPos), third);
  // The last hot key of the section ends the chain with 0.
  EXPECT_EQ(Get32(f[3].parts.record, fr::nextHotKeyPos), 0);
  // A link backwards, to a frame whose place was known long before.
  EXPECT_EQ(Get32(f[4].parts.record, fr::nextPos), second);
}

TEST(ChunkedBuild, HeadTablesAfterTheFramesStillApplyToThem) {
  // Every table that shapes the frames stands after them here: the section's defaults, the common
  // defaults, the layer and the presentation. The frames can only come out right if the head is
  // gathered before the first of them is built.
  const loomer::BuildResult r = BuildBothWays(R"([[section]]
[[section.frame]]
label = "first"
type = "A"
layers = ["footer"]
[[section.frame]]
type = "A"
base = "first"
layers = ["footer"]
[section.defaults]
wait = 2
[[section]]
number = 3
[[section.frame]]
type = "T"
[defaults]
effect = "D"
[[layer]]
name = "footer"
row = 25
screen = "page {page} of {pages}"
[presentation]
repeat = true
)");
  ASSERT_EQ(r.sections.size(), 2u);
  const std::vector<Frame> f = Frames(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 2u);
  // The count of pages is that of the section: 2, though the presentation has a third frame in its
  // other section.
  EXPECT_EQ(Row(f[0], 25), "page 1 of 2");
  // The second frame builds on the first, whose bottom row says page 1. Its own footer must be
  // laid over that with its own number.
  EXPECT_EQ(Row(f[1], 25), "page 2 of 2");
  EXPECT_EQ(f[0].parts.record[fr::waitSeconds], 2);
  EXPECT_EQ(f[0].parts.record[fr::effect], 'D');
  // A setting of the whole presentation ends up as a bit in the frame's record.
  EXPECT_NE(f[0].parts.record[fr::showFlags] & (1u << show::kRepeat), 0);
  // Index 1 is the second section in the list, whose number is 3. The common defaults reach it
  // too.
  EXPECT_EQ(Frames(r.sections[1].bytes).at(0).parts.record[fr::effect], 'D');
}

struct PlacedFault {
  // Also the source of the test's name, so it must stay unique once its blanks and signs have
  // become underscores.
  const char* what;
  const char* source;
  // Both count from 1 and refer to the whole source, not to the piece that was being read. The
  // value in attr = "pink" begins at column 8.
  int line, column;
  const char* words;
};

class ChunkedFaults : public ::testing::TestWithParam<PlacedFault> {};

// The fault is the one reading the whole text reports, at the same place.
TEST_P(ChunkedFaults, AreReportedAsTheWholeTextReportsThem) {
  const PlacedFault& c = GetParam();
  const loomer::BuildResult pieces = loomer::BuildSource(c.source, "bad.toml");
  const loomer::BuildResult whole = loomer::BuildSource(AsWhole(c.source), "bad.toml");
  // Exactly one error, and a stop if not, as the first entry is read below.
  ASSERT_EQ(pieces.errors.size(), 1u) << c.what;
  ASSERT_EQ(whole.errors.size(), 1u) << c.what;
  EXPECT_EQ(pieces.errors[0].Text(), whole.errors[0].Text());
  // The two readings agreeing is not enough, since they could be wrong together, so the place is
  // also given by hand.
  EXPECT_EQ(pieces.errors[0].line, c.line) << pieces.ErrorText();
  EXPECT_EQ(pieces.errors[0].column, c.column) << pieces.ErrorText();
  EXPECT_NE(pieces.errors[0].message.find(c.words), std::string::npos) << pieces.ErrorText();
  // Frames before the fault were sound and may have been built already, but none of them is handed
  // out.
  EXPECT_TRUE(pieces.sections.empty());
}

const PlacedFault kFaults[] = {
    {"in the second frame, after a screen of several lines",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\none\ntwo\n'''\n[[section.frame]]\ntype = \"A\"\n"
     "attr = \"pink\"\n",
     10, 8, "unknown colour \"pink\""},
    {"in the menu table of the third frame",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = \"M\"\n"
     "[section.frame.menu]\nbox = [1, 1, 2, 4]\n",
     9, 7, "the box's right border"},
    {"in a screen's second line, in the second section",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\nok\n"
     "ab\t\n'''\n",
     9, 3, "tab"},
    {"in the defaults after the frames",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\n\n[defaults]\nwiat = 2\n", 8, 1,
     "unknown key \"wiat\" in [defaults]"},
    {"a fault of a field comes before a fault of an earlier screen",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"pink\"\n[[section.frame]]\ntype = "
     "\"A\"\n[[section.frame]]\n"
     "type = \"A\"\nwait = -1\n",
     9, 8, "\"wait\" must be 0 to 255.9"},
    {"a fault of a screen comes before an unknown label before it",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = \"nowhere\"\n[[section.frame]]\ntype = \"A\"\nattr = "
     "\"pink\"\n",
     7, 8, "unknown colour \"pink\""},
    {"the first of two unknown labels, one waiting for a later frame",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = \"later\"\n[[section.frame]]\ntype = \"A\"\nnext = "
     "\"first\"\n"
     "[[section.frame]]\nlabel = \"first\"\ntype = \"A\"\nback = \"nowhere\"\n[[section.frame]]\nlabel = \"laters\"\n"
     "type = \"A\"\n",
     4, 8, "unknown label \"later\" (did you mean \"laters\"?)"},
    {"a label of another section named before it",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = \"away\"\n[[section]]\n[[section.frame]]\nlabel = \"away\"\n"
     "type = \"A\"\n",
     4, 8, "the label \"away\" is in section 1"},
    {"a base of a later frame",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nbase = \"later\"\n[[section.frame]]\nlabel = \"later\"\ntype = "
     "\"A\"\n",
     4, 8, "a base must be a frame that comes before this one"},
    {"a base naming no frame",
     "[[section]]\n[[section.frame]]\nlabel = \"intro\"\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\nbase = "
     "\"intr\"\n",
     7, 8, "unknown label \"intr\" (did you mean \"intro\"?)"},
    {"a label given twice in two pieces",
     "[[section]]\n[[section.frame]]\nlabel = \"x\"\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\n"
     "label = \"x\"\ntype = \"A\"\n",
     8, 9, "the label \"x\" is given twice (first on line 3)"},
    {"more than 20 hot keys",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n[[section.frame]]\ntype = \"A\"\nhotkey = \"F1\"\n"
     "[[section.frame]]\ntype = \"A\"\nhotkey = \"F9\"\n",
     64, 10, "a section holds at most 20 hot keys"},
    {"TOML that does not read, in the third piece",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = \"A\"\n[[section.frame]]\ntype = = 3\n",
     7, 8, ""},
    {"an unclosed block runs to the end",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\n[[section.frame]]\ntype = \"A\"\n", 6, 12, ""},
};

INSTANTIATE_TEST_SUITE_P(Pieces, ChunkedFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<PlacedFault>& param) {
                           std::string n;
                           // Test names may hold only letters, digits and underscores, so "a base
                           // naming no frame" becomes "a_base_naming_no_frame". The cast matters
                           // because isalnum is undefined for negative characters.
                           for (const char* p = param.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// The tour and the example, written straight to files frame by frame, are
// the bytes of the whole text built in memory.
TEST(ChunkedBuild, TheSamplesWrittenAsTheyAreBuiltAreTheWholeTextsBytes) {
  for (const char* sample : {"/samples/demo/demo.toml", "/samples/example/example.toml"}) {
    const std::string path = std::string(LL_SOURCE_DIR) + sample;
    TempDir dir;
    // The first build goes to files and the second stays in memory, so this compares the writing
    // of files as well as the cutting into pieces.
    const loomer::BuildResult files = loomer::BuildFile(path, dir.Path(), false);
    ASSERT_TRUE(files.ok()) << files.ErrorText();
    EXPECT_FALSE(files.readAsWhole) << sample;
    // No labels come back from this build, so unlike in BuildBothWays only the sections can be
    // compared.
    EXPECT_TRUE(files.labels.empty());
    const loomer::BuildResult whole = loomer::BuildSource(AsWhole(ReadFile(path)), path);
    ASSERT_TRUE(whole.ok()) << whole.ErrorText();
    ASSERT_EQ(files.sections.size(), whole.sections.size()) << sample;
    for (size_t i = 0; i < whole.sections.size(); ++i) {
      // The file's name is worked out from the in-memory build, so a section written under a wrong
      // name shows up as a difference in bytes.
      const std::string name = runfile::SectionFileNameFor(whole.name, whole.sections[i].number);
      const std::string bytes = ReadFile(dir.File(name));
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), whole.sections[i].bytes) << sample << " " << name;
      // The size reported for a section is held to the true number of bytes too, since callers of
      // a build to files may have nothing else to go by.
      EXPECT_EQ(files.sections[i].size, whole.sections[i].bytes.size());
    }
  }
}

// A fault in the last frame is found after the first frames were written:
// what was written goes again, and a folder made for it too.
TEST(ChunkedBuild, AFaultInTheLastFrameLeavesNothingBehind) {
  TempDir dir;
  std::ofstream(dir.File("show.toml"))
      << "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n"
         "[[section.frame]]\ntype = \"A\"\nnext = \"nowhere\"\n";
  std::filesystem::create_directory(dir.File("out"));
  // A file that was there before the build. It must survive, so cleaning up cannot mean emptying
  // the folder.
  std::ofstream(dir.File("out/keep.txt")) << "mine";
  // The first folder exists already and must stay. Of the second neither level exists, so both
  // "new" and "deeper" have to go again.
  for (const char* out : {"out", "new/deeper"}) {
    const loomer::BuildResult r = loomer::BuildFile(dir.File("show.toml"), dir.File(out));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 9) << r.ErrorText();
  }
  std::vector<std::string> left;
  // Goes through all levels and lists folders too, so an empty folder left behind is seen as well
  // as a file.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
    left.push_back(std::filesystem::relative(e.path(), dir.Path()).string());
  // The order in which a directory is walked is not specified, so the names are sorted before they
  // are compared.
  std::sort(left.begin(), left.end());
  // The full list rather than a search for certain names, so leftovers of any name make the test
  // fail.
  EXPECT_EQ(left, (std::vector<std::string>{"out", "out/keep.txt", "show.toml"}));
}

}  // namespace
