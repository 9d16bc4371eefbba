// Building sources: what each name stores, where positions lead, and one
// clear message with its place for each kind of fault.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cctype>

#include <algorithm>
#include <filesystem>
#include <span>

#include "frames/display.h"
#include "frames/signals.h"
#include "loomer/build/build.h"
#include "loomer/model/names.h"
#include "loomer_fixture.h"
#include "runfile/frame_decode.h"
#include "support/player_run.h"

namespace {

using namespace runfile;

using loomertest::DecodeAll;
using loomertest::Decoded;

// Builds a source that is meant to be valid and reports the build's own error text if it is not.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value, so a failed build still comes back to the caller. Tests that index into the sections
// therefore rely on the source being valid, or check again first.
loomer::BuildResult MustBuild(const std::string& src) {
  loomer::BuildResult r = loomer::BuildSource(src, "t.toml");
  EXPECT_TRUE(r.ok()) << r.ErrorText();
  return r;
}

// Shared by two tests, so a change here touches the expectations of both. The frames are
// deliberately uneven: "one" gives no next or back and so shows the defaults, while "two" names
// both and leads back to "one".
const char* kTwoFrames = R"(
[presentation]
exit_key = "F10"
repeat = true
auto_advance = 7
esc_returns = false

[[section]]
[[section.frame]]
label = "one"
type = "S"
key = "y"
hotkey = "h"
screen = "Hello"
[[section.frame]]
label = "two"
type = "T"
wait = 1.5
hotkey = "F2"
hotkey_action = "subprogram"
next = "one"
back = "none"
)";

// The presentation has no record of its own: its settings are bytes in the first frame's record,
// and the same bytes of the second frame must stay 0.
TEST(Build, PresentationSettingsGoIntoTheFirstFrameOnly) {
  auto r = MustBuild(kTwoFrames);
  // MustBuild goes on after a failed build, so the count is asserted before sections[0] is
  // touched.
  ASSERT_EQ(r.sections.size(), 1u);
  auto frames = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(frames.size(), 2u);
  const uint8_t* first = frames[0].parts.record;
  // The whole byte is compared, so a stray extra bit fails as well as a missing one. The last bit
  // is the reverse of its source key: esc_returns = false sets it.
  EXPECT_EQ(first[fr::showFlags], (1 << show::kRepeat) | (1 << show::kAutoAdvance) | (1 << show::kExitKeyExtended) |
                                      (1 << show::kNoEscReturns));
  EXPECT_EQ(first[fr::exitKeyCode], 68);  // F10's scan code
  EXPECT_EQ(first[fr::autoSeconds], 7);
  EXPECT_EQ(frames[1].parts.record[fr::showFlags], 0);
  EXPECT_EQ(frames[1].parts.record[fr::exitKeyCode], 0);
}

// Each case gives the stored code and whether the extended bit marks it as a scan code. "q" and
// "Q" both give 'Q', F1 gives scan code 59 with the bit set, Enter gives 13 without it, and Esc is
// stored as plain 0.
TEST(Build, ExitKeysByName) {
  const struct {
    const char* key;
    int code;
    bool extended;
  } kCases[] = {{"Esc", 0, false}, {"q", 'Q', false}, {"Q", 'Q', false}, {"F1", 59, true}, {"Enter", 13, false}};
  for (const auto& c : kCases) {
    auto r = MustBuild(std::string("[presentation]\nexit_key = \"") + c.key +
                       "\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n");
    // MustBuild has already recorded a failure at this point; this check stops the test before
    // sections[0] is read.
    ASSERT_TRUE(r.ok());
    // The first frame's record starts at byte 0 of the section, so its fields can be read without
    // decoding.
    const uint8_t* rec = r.sections[0].bytes.data();
    EXPECT_EQ(rec[fr::exitKeyCode], c.code) << c.key;
    EXPECT_EQ((rec[fr::showFlags] >> show::kExitKeyExtended) & 1, c.extended ? 1 : 0) << c.key;
  }
}

// Covers the links between the two frames of kTwoFrames: the order of play, the way back, and the
// separate chain that joins the frames having a hot key.
TEST(Build, KeysLinksAndTheHotKeyChain) {
  auto r = MustBuild(kTwoFrames);
  auto frames = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(frames.size(), 2u);
  const auto& one = frames[0].parts.record;
  const auto& two = frames[1].parts.record;
  EXPECT_EQ(one[fr::waitKeyChar], 'Y');  // the player upper-cases what it reads
  // Frame "one" names no next, so its link falls to the frame that follows it in the source.
  EXPECT_EQ(Get32(one, fr::nextPos), frames[1].position);
  // The first frame has nothing before it and stores -1, the same value that back = "none" gives
  // frame "two" below.
  EXPECT_EQ(Get32(one, fr::prevPos), -1);
  EXPECT_EQ(one[fr::hotKeyKind], 'N');
  EXPECT_EQ(one[fr::hotKeyChar], 'H');
  // The chain goes from one frame with a hot key to the next one that has a hot key. "two" is the
  // last such frame and stores 0 in this field.
  EXPECT_EQ(Get32(one, fr::nextHotKeyPos), frames[1].position);
  // hotkey_action = "subprogram" is stored as 'R'; frame "one", which gives no action, got 'N'.
  EXPECT_EQ(two[fr::hotKeyKind], 'R');
  // F2 has no character, so the character byte is 0 and the key is told by its scan code, 60. A
  // letter such as "h" goes into the character byte instead, in upper case.
  EXPECT_EQ(two[fr::hotKeyChar], 0);
  EXPECT_EQ(two[fr::hotKeyScan], 60);
  EXPECT_EQ(Get32(two, fr::nextHotKeyPos), 0);
  // 0 is a real position here, that of the first frame in the section, and not a sign for "no next
  // frame".
  EXPECT_EQ(Get32(two, fr::nextPos), 0);  // "one"
  EXPECT_EQ(Get32(two, fr::prevPos), -1);
  // wait = 1.5 is split into two bytes: 1 whole second and 5 tenths.
  EXPECT_EQ(two[fr::waitSeconds], 1);
  EXPECT_EQ(two[fr::waitTenths], 5);
  // A label is looked up as a pair of section and position, so "two" gives section 0 and the place
  // where its record starts.
  EXPECT_EQ(r.labels.at("two"), std::make_pair(0, frames[1].position));
}

// Three ways on from a frame: an explicit stop, a jump to another section file, and no next at all
// on the last frame.
TEST(Build, EndsOfPlay) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
type = "A"
next = "stop"
[[section.frame]]
type = "A"
next = { section = 3 }
[[section.frame]]
type = "A"
)");
  auto f = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].parts.record[fr::nextFile], 0);
  // A stop is told by the negative position. The file byte alone would not do, since it is 0 here.
  EXPECT_LT(Get32(f[0].parts.record, fr::nextPos), 0);
  // The source has one section, yet a jump to section 3 builds: the number is stored as given and
  // need not belong to this source.
  EXPECT_EQ(f[1].parts.record[fr::nextFile], 3);
  EXPECT_EQ(f[2].parts.record[fr::nextFile], kNextFileEnd);  // the last frame ends the presentation
  // Without a back key the link leads to the frame before it in the source, even though that
  // frame's own next goes to section 3.
  EXPECT_EQ(Get32(f[2].parts.record, fr::prevPos), f[1].position);
}

// A choice takes the slot it names, or else the next one in order, and its action letter decides
// what its target means: a position for 'S', a section number for 'F'.
TEST(Build, MenusChoicesAndItemPlaces) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
label = "bar"
type = "H"
[section.frame.menu]
row = 2
span = [2, 60]
items = [[3, 5], [10, 6]]
wrap = true
padded = true
highlight = "black on cyan"
choices = [ { key = "f1", go = "after" }, { key = "Esc", action = "exit" }, { slot = 5, key = "x", section = 4 } ]
[[section.frame]]
label = "after"
type = "A"
)");
  auto f = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 2u);
  const auto& m = f[0].parts.menuRecord;
  // Both parts are optional in a decoded frame, so their flags are checked before the values are
  // trusted.
  ASSERT_TRUE(f[0].parts.hasMenuRecord && f[0].parts.hasItemPlaces);
  // A function key is stored as its scan code plus 128, so F1 gives 59 + 128 = 187 and cannot be
  // mistaken for a plain character. The source's small "f1" is accepted as well.
  EXPECT_EQ(m[mr::Choice(1) + mr::choiceKey], 187);
  EXPECT_EQ(m[mr::Choice(1) + mr::choiceAction], 'S');
  EXPECT_EQ(Get32(m, mr::Choice(1) + mr::choiceTarget), f[1].position);
  EXPECT_EQ(m[mr::Choice(2) + mr::choiceKey], 27);
  // This 'X' is the action for "exit"; the 'X' in slot 5 below is the key itself, upper-cased from
  // "x".
  EXPECT_EQ(m[mr::Choice(2) + mr::choiceAction], 'X');
  EXPECT_EQ(m[mr::Choice(3) + mr::choiceKey], 0);  // slot 5 leaves 3 and 4 free
  EXPECT_EQ(m[mr::Choice(5) + mr::choiceKey], 'X');
  // The section key becomes action 'F', with the section number 4 where an 'S' choice holds a
  // position.
  EXPECT_EQ(m[mr::Choice(5) + mr::choiceAction], 'F');
  EXPECT_EQ(Get32(m, mr::Choice(5) + mr::choiceTarget), 4);
  // A bar menu has a row and a span instead of a box: row = 2 becomes the top, and span = [2, 60]
  // becomes left and right.
  EXPECT_EQ(m[mr::menuTop], 2);
  EXPECT_EQ(m[mr::menuLeft], 2);
  EXPECT_EQ(m[mr::menuRight], 60);
  // wrap and padded are two bits of one byte, and 3 means that both are set.
  EXPECT_EQ(m[mr::hOptions], 3);
  // A PC text attribute holds the background in its high four bits and the foreground in the low
  // four: cyan is 3 and black is 0, so 0x30.
  EXPECT_EQ(m[mr::highlightAttr], 0x30);
  // The item pairs are laid out flat: [[3, 5], [10, 6]] becomes 3, 5, 10, 6, so index 0 is the
  // first number of item 1 and index 3 the second number of item 2.
  EXPECT_EQ(f[0].parts.itemPlaces[0], 3);
  EXPECT_EQ(f[0].parts.itemPlaces[3], 6);
}

TEST(Build, CursorShapesByNameAndByLines) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
type = "A"
cursor_shape = "hidden"
[[section.frame]]
type = "A"
cursor_shape = [2, 5]
[[section.frame]]
type = "A"
)");
  auto f = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 3u);
  // "hidden" is stored as start 32 and end 0, and a pair of lines is stored as given. The third
  // frame names no shape, so its bytes are 0 and its flag is clear. The flag is what separates "no
  // shape given" from a shape whose lines happen to be 0.
  const struct {
    int start, end;
    bool set;
  } kWant[] = {{32, 0, true}, {2, 5, true}, {0, 0, false}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f[i].parts.record[fr::cursorStart], kWant[i].start) << i;
    EXPECT_EQ(f[i].parts.record[fr::cursorEnd], kWant[i].end) << i;
    EXPECT_EQ((f[i].parts.record[fr::frameFlags19] >> ff19::kCursorShape) & 1, kWant[i].set ? 1 : 0) << i;
  }
}

// Several record fields are shared between uses: pace and soundValue mean something else for a
// tune, a tone and a bell, so each frame is checked with the meaning its own kind gives them.
TEST(Build, TunesAndSignals) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
type = "P"
tune = [["A4", 250], ["rest", 5], [1000, 3000]]
[[section.frame]]
type = "A"
signal = "tone"
tone = [880, 40]
[[section.frame]]
type = "A"
signal = "bell"
bell_when = "after frame"
)");
  auto f = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 3u);
  // For a tune, pace holds the number of notes, 3 here, and the notes themselves are stored apart
  // from the record.
  EXPECT_EQ(f[0].parts.record[fr::pace], 3);
  // A note name is turned into its frequency in hertz, so A4 becomes 440. A rest is stored as
  // frequency 0, and a plain number such as 1000 can stand in place of a name.
  EXPECT_EQ(f[0].parts.tuneFrequencies[0], 440);
  // Durations are stored as one-byte codes and not as milliseconds: 250 ms becomes 125 and 3000 ms
  // becomes 230. A length without a code of its own is refused, as the error table below shows.
  EXPECT_EQ(f[0].parts.tuneDurations[0], 125);
  EXPECT_EQ(f[0].parts.tuneFrequencies[1], 0);
  EXPECT_EQ(f[0].parts.tuneDurations[2], 230);
  // The whole flag byte is compared, so the tone bit must be the one bit set.
  EXPECT_EQ(f[1].parts.record[fr::frameFlags19], 1 << ff19::kTone);
  EXPECT_EQ(Get16(f[1].parts.record, fr::soundValue), 880);
  // On a tone frame the same pace byte holds the duration code, and 40 ms has the code 40.
  EXPECT_EQ(f[1].parts.record[fr::pace], 40);
  EXPECT_EQ(f[2].parts.record[fr::frameFlags19], 1 << ff19::kBell);
  // A bell has no frequency, so soundValue carries the moment it rings: "after frame" is stored as
  // 200.
  EXPECT_EQ(Get16(f[2].parts.record, fr::soundValue), 200);
}

// Each key of the first frame paints a part of the same 80 by 25 screen, and the cells checked lie
// where one layer meets another or just outside it. The second frame then tests a screen built on
// top of the first.
TEST(Build, ScreensColoursAndBases) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
label = "a"
type = "A"
attr = "white on blue"
fill = [ { rect = [1, 2, 3, 2], attr = 0x4E, char = "░" } ]
legend = { y = "yellow on blue" }
screen = '''
Hi ╔
'''
colours = '''
.y
'''
put = [ { at = [78, 25], text = "end", attr = "red" } ]
cells = [[80, 1, 0, 0x70]]
[[section.frame]]
type = "A"
base = "a"
put = [ { at = [1, 1], text = "X" } ]
)");
  auto f = DecodeAll(r.sections[0].bytes);
  ASSERT_EQ(f.size(), 2u);
  const auto& s = f[0].screen;
  // A cell is two bytes, the character and then its attribute, which is why the colours are read
  // at the offset plus 1. The line break right after the opening quotes is not part of a TOML
  // string, so "Hi" starts on row 1.
  EXPECT_EQ(s[CellOffset(1, 1)], 'H');
  // White on blue is 15 on 1, so 0x1F. The dot at the start of the colours line leaves this cell
  // as attr set it.
  EXPECT_EQ(s[CellOffset(1, 1) + 1], 0x1F);
  // The "y" below the "i" takes its colour from the legend: yellow is 14 and blue 1, so 0x1E.
  EXPECT_EQ(s[CellOffset(2, 1) + 1], 0x1E);
  // The box corner takes several bytes in the UTF-8 source but one column on the screen, so it
  // lands in column 4 as one byte of code page 437.
  EXPECT_EQ(s[CellOffset(4, 1)], 0xC9);  // ╔
  // rect = [1, 2, 3, 2] is left, top, right, bottom, so it covers columns 1 to 3 of row 2.
  EXPECT_EQ(s[CellOffset(2, 2)], 0xB0);  // ░
  EXPECT_EQ(s[CellOffset(2, 2) + 1], 0x4E);
  // Column 4 is the first one outside the filled rectangle and keeps the frame's own colour.
  EXPECT_EQ(s[CellOffset(4, 2) + 1], 0x1F);
  // "end" covers columns 78 to 80, so its last letter sits in the very last cell of the screen,
  // and "red" alone gives red on black, 0x04.
  EXPECT_EQ(s[CellOffset(78, 25)], 'e');
  EXPECT_EQ(s[CellOffset(80, 25) + 1], 0x04);
  // A cells entry is column, row, character code and attribute, which allows a code such as 0 that
  // cannot be typed into the screen text.
  EXPECT_EQ(s[CellOffset(80, 1)], 0);
  EXPECT_EQ(s[CellOffset(80, 1) + 1], 0x70);
  // The second frame stores only its one change and shows the first screen with it.
  EXPECT_EQ(f[1].parts.record[fr::screenForm], 'C');
  // In form 'C' the size counts changed cells and not bytes.
  EXPECT_EQ(Get16(f[1].parts.record, fr::screenDataSize), 1);
  // A copy of the first screen with one character replaced. The attribute is left as it was,
  // because the put gives none and so keeps the base's colour. Comparing the whole screen also
  // shows that nothing else moved.
  auto expect = s;
  expect[CellOffset(1, 1)] = 'X';
  EXPECT_EQ(f[1].screen, expect);
}

// The keys of record and menu_record are byte offsets, and raw values are stored without a check
// that they make sense together. The 'M' frame builds here without a menu table, which is an error
// when it has no raw menu bytes either.
TEST(Build, RawValuesReachAnyByte) {
  auto r = MustBuild(R"(
[[section]]
[[section.frame]]
type = "M"
record = { "50" = 9, "23" = 0x80 }
menu_record = { "141" = 40, "140" = 2 }
text_bytes = [65, 66, 67]
next_pos = 12345
screen_data = { form = "C", size = 5000, bytes = [] }
)");
  const std::span<const uint8_t> rec(r.sections[0].bytes);
  EXPECT_EQ(rec[50], 9);
  // Offset 23 is the showFlags byte, so a raw offset and a named field reach the same place.
  EXPECT_EQ(rec[fr::showFlags], 0x80);
  EXPECT_EQ(Get32(rec, fr::nextPos), 12345);
  // The size claims 5000 while no screen bytes follow; both are written just as the source gives
  // them.
  EXPECT_EQ(Get16(rec, fr::screenDataSize), 5000);
  EXPECT_EQ(rec[fr::textLength], 3);
  FrameParts parts;
  int32_t p = 0;
  // 80 columns by 25 rows at two bytes a cell.
  std::array<uint8_t, 4000> screen{};
  auto res = DecodeFrame(MemorySource(r.sections[0].bytes.data(), r.sections[0].bytes.size(), p), parts, screen.data());
  // The decoder notices that the screen data is missing, but the text and the menu record come
  // before the screen and are still filled in, as the next checks show.
  EXPECT_TRUE(res.damaged);
  EXPECT_EQ(parts.text, "ABC");
  EXPECT_EQ(parts.menuRecord[mr::menuBottom], 40);
}

// A key the frame's type never reads is built all the same, with a warning
// at its place; the same key on a frame that reads it, or from the
// defaults, says nothing.
TEST(FrameKeys, AKeyItsTypeNeverReadsIsAWarningAtItsPlace) {
  const struct {
    const char* frame;
    const char* warning;  // "" = none
  } cases[] = {
      {"type = \"A\"\nwait = 3\n", "bad.toml:4:8: \"wait\" does nothing in this 'A' frame: it is for 'T' frames"},
      {"type = \"T\"\nkey = \"Enter\"\n", "bad.toml:4:7: \"key\" does nothing in this 'T' frame: it is for 'S' frames"},
      {"type = \"T\"\nfield_length = 5\n", "bad.toml:4:16: \"field_length\" does nothing in this 'T' frame"},
      {"type = \"A\"\nedit_mode = \"insert\"\n", "bad.toml:4:13: \"edit_mode\" does nothing in this 'A' frame"},
      {"type = \"S\"\nkey = \"Y\"\nany_case = true\n", "bad.toml:5:12: \"any_case\" does nothing in this 'S' frame"},
      {"type = \"T\"\nwait = 3\n", ""},
      {"type = \"S\"\nkey = \"Enter\"\n", ""},
      {"type = \"O\"\ntext = \"a\"\nfield_length = 5\nedit_mode = \"insert\"\nany_case = true\n", ""},
  };
  for (const auto& c : cases) {
    // Each case runs twice, once with the keys in the frame and once with all but the type moved
    // to [defaults]. Defaults apply to frames of every type, so there a key unused by one type
    // must not warn.
    for (const bool fromDefaults : {false, true}) {
      SCOPED_TRACE(std::string(c.frame) + (fromDefaults ? " (from the defaults)" : ""));
      std::string source;
      std::string frame = c.frame;
      if (fromDefaults) {
        // Everything after the type line goes into [defaults].
        const size_t typeEnd = frame.find('\n') + 1;
        source = "[defaults]\n" + frame.substr(typeEnd);
        frame = frame.substr(0, typeEnd);
      }
      source += "[[section]]\n[[section.frame]]\n" + frame;
      TempDir dir;
      const loomer::BuildResult r = loomer::BuildToDirectory(source, dir.Path(), "OUT", "bad.toml");
      ASSERT_TRUE(r.ok()) << r.ErrorText();
      // A warning does not stop the build, so the section file is written in every case.
      EXPECT_TRUE(std::filesystem::exists(dir.File("OUT.!00")));
      if (*c.warning == 0 || fromDefaults) {
        // The streamed text is evaluated only when the expectation fails, that is when the list is
        // not empty, so warnings[0] is not read from an empty list.
        EXPECT_TRUE(r.warnings.empty()) << r.warnings[0].Text();
      } else {
        ASSERT_EQ(r.warnings.size(), 1u);
        // rfind with start 0 can match at the very beginning only, which makes this a test for a
        // prefix.
        EXPECT_EQ(r.warnings[0].Text().rfind(c.warning, 0), 0u) << r.warnings[0].Text();
      }
    }
  }
}

// One faulty source and the single error expected from it. The texts are plain pointers that
// nothing here owns, so they must live until the tests have run: string literals do, and
// ErrorCases keeps its built strings static for that reason.
struct ErrorCase {
  const char* what;
  const char* source;
  // Both count from 1 and refer to the source text, not to the row and column of the frame's
  // screen.
  int line, column;
  const char* words;  // part of the message
};

class SourceErrors : public ::testing::TestWithParam<ErrorCase> {};

// Every fault must give exactly one error, so one mistake may not set off follow-up messages, and
// the output folder must stay empty.
TEST_P(SourceErrors, OneMessageWithItsPlaceAndNoOutput) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  loomer::BuildResult r = loomer::BuildToDirectory(c.source, dir.Path(), "OUT", "bad.toml");
  // Asserted and not just expected, because the lines below read errors[0].
  ASSERT_EQ(r.errors.size(), 1u) << c.what;
  EXPECT_EQ(r.errors[0].line, c.line) << r.ErrorText();
  EXPECT_EQ(r.errors[0].column, c.column) << r.ErrorText();
  EXPECT_NE(r.errors[0].message.find(c.words), std::string::npos) << r.ErrorText();
  EXPECT_EQ(r.errors[0].Text().rfind("bad.toml:", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.what;
}

const ErrorCase kErrors[] = {
    {"unknown key name", "[[section]]\n[[section.frame]]\ntype = \"S\"\nkey = \"F13\"\n", 4, 7,
     "unknown key name \"F13\""},
    {"unknown label", "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = \"nowhere\"\n", 4, 8,
     "unknown label \"nowhere\""},
    {"tune duration without a code",
     "[[section]]\n[[section.frame]]\ntype = \"P\"\ntune = [[\"A4\", 100], [\"C5\", 1234]]\n", 4, 29,
     "note 2 (C5, 1234 ms)"},
    {"glyph outside code page 437", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\nline one\nab€\n'''\n",
     6, 3, "\"€\" (U+20AC) (screen row 2, column 3) has no place in code page 437"},
    {"tab in a screen", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\na\tb\n'''\n", 5, 2,
     "a tab (screen row 1, column 2) has no place on a text screen: write spaces"},
    {"backslash in a basic string", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"\"\"\nC:\\>\n\"\"\"\n", 5,
     4, "where it stands for itself"},
    {"screen line longer than 80",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = '''\n\n"
     "123456789012345678901234567890123456789012345678901234567890123456789012345678901\n'''\n",
     6, 81, "line 2 is longer than 80 columns"},
    {"colour letter missing from the legend",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nlegend = { a = \"red\" }\ncolours = '''\n  ab\n'''\n", 6, 4,
     "\"b\" is not in the legend"},
    {"label of another section",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nnext = \"far\"\n[[section]]\n[[section.frame]]\nlabel = "
     "\"far\"\ntype = \"A\"\n",
     4, 8,
     "is in section 1; positions lead only to frames of the same section file: another file is reached with { section "
     "= 1 }"},
    {"misspelt field", "[[section]]\n[[section.frame]]\ntype = \"A\"\nefect = \"D\"\n", 4, 1, "unknown key \"efect\""},
    {"text longer than 80", "[[section]]\n[[section.frame]]\ntype = \"T\"\ntext = \"%\"\n", 4, 8,
     "at most 80 characters"},
    {"unknown colour", "[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"purple\"\n", 4, 8, "unknown colour"},
    {"TOML syntax", "[[section]]\n[[section.frame]\n", 2, 17, "expected"},
    {"tune duration names the nearest ones", "[[section]]\n[[section.frame]]\ntype = \"P\"\ntune = [[\"C5\", 995]]\n",
     4, 16, "(C5, 995 ms): no duration code lasts exactly that long (the nearest are 990 and 1000 ms"},
    {"tone duration names the nearest ones",
     "[[section]]\n[[section.frame]]\ntype = \"T\"\nsignal = \"tone\"\ntone = [440, 6000]\n", 5, 14,
     "the longest is 5500 ms"},
    {"effect by a word", "[[section]]\n[[section.frame]]\ntype = \"A\"\neffect = \"dissolve\"\n", 4, 10,
     "unknown effect \"dissolve\" (did you mean \"D\"?): write a letter, L a wipe from the left, R from the right"},
    {"effect by another word", "[[section]]\n[[section.frame]]\ntype = \"A\"\neffect = \"fade\"\n", 4, 10,
     "unknown effect \"fade\" (did you mean \"D\"?): write a letter, L a wipe from the left"},
    {"wait between two tenths", "[[section]]\n[[section.frame]]\ntype = \"T\"\nwait = 3.25\n", 4, 8,
     "\"wait\" is counted in tenths of a second: write 3.2 or 3.3"},
    {"wait too long", "[[section]]\n[[section.frame]]\ntype = \"T\"\nwait = 300\n", 4, 8,
     "\"wait\" must be 0 to 255.9 seconds in tenths"},
    {"a quote left open", "[[section]]\n[[section.frame]]\ntype = \"A\"\nscreen = \"Hello\n", 4, 16,
     "the string is not closed: its closing quote is missing before the end of the line"},
    {"a colour the PC names otherwise", "[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"light yellow\"\n", 4,
     8, "\"light yellow\" is no colour name (did you mean \"yellow\"? The PC's yellow is the light one of brown"},
    {"effect letter without a transition", "[[section]]\n[[section.frame]]\ntype = \"A\"\neffect = \"X\"\n", 4, 10,
     "unknown effect \"X\""},
    {"cursor shape by an unknown name", "[[section]]\n[[section.frame]]\ntype = \"A\"\ncursor_shape = \"bar\"\n", 4, 16,
     "unknown cursor shape \"bar\": write \"underline\""},
    {"misspelt field names the near one", "[[section]]\n[[section.frame]]\ntype = \"T\"\nwiat = 2\n", 4, 1,
     "unknown key \"wiat\" in a frame (did you mean \"wait\"?)"},
    {"misspelt key name names the near one", "[[section]]\n[[section.frame]]\ntype = \"S\"\nkey = \"Entr\"\n", 4, 7,
     "unknown key name \"Entr\" (did you mean \"Enter\"?)"},
    {"misspelt step name names the near one", "[[section]]\n[[section.frame]]\ntype = \"E\"\ntext = \"dir{Entr}\"\n", 4,
     12, "unknown step name \"{Entr}\" (did you mean \"Enter\"?)"},
    {"frames without their section", "[[section.frame]]\ntype = \"A\"\n", 1, 1,
     "write [[section]] (two brackets) above each section's [[section.frame]] tables"},
    {"a section in single brackets", "[section]\n[[section.frame]]\ntype = \"A\"\n", 1, 1,
     "\"section\" is a table here, not a list of sections"},
    {"of two misspelt fields the first in the file is named",
     "[presentation]\nnmae = \"X\"\nexit_kye = \"F10\"\n[[section]]\n[[section.frame]]\ntype = \"T\"\nwiat = 2\n", 2, 1,
     "unknown key \"nmae\" in [presentation] (did you mean \"name\"?)"},
    {"of two misspelt frame fields the first in the file is named",
     "[[section]]\n[[section.frame]]\ntype = \"T\"\nwiat = 2\nefect = \"D\"\n", 4, 1,
     "unknown key \"wiat\" in a frame"},
    {"misspelt colour names the near one",
     "[[section]]\n[[section.frame]]\ntype = \"A\"\nattr = \"yellow on lite blue\"\n", 4, 8,
     "\"lite blue\" is no colour name (did you mean \"light blue\"?)"},
    {"misspelt label names the near one",
     "[[section]]\n[[section.frame]]\nlabel = \"title\"\ntype = \"A\"\nnext = \"titel\"\n", 5, 8,
     "unknown label \"titel\" (did you mean \"title\"?)"},
    {"label given twice",
     "[[section]]\n[[section.frame]]\nlabel = \"x\"\ntype = \"A\"\n[[section.frame]]\nlabel = \"x\"\ntype = \"A\"\n", 6,
     9, "the label \"x\" is given twice (first on line 3)"},
    {"a bar menu's row in a vertical menu",
     "[[section]]\n[[section.frame]]\ntype = \"M\"\n[section.frame.menu]\nrow = 5\n", 5, 7,
     "\"row\" is not for a 'M' menu: an 'M' menu is placed with box = [left, top, right, bottom]"},
    {"a box in a bar menu", "[[section]]\n[[section.frame]]\ntype = \"H\"\n[section.frame.menu]\nbox = [1, 1, 9, 4]\n",
     5, 7, "\"box\" is not for a 'H' menu"},
    {"items in a key-choice menu",
     "[[section]]\n[[section.frame]]\ntype = \"K\"\n[section.frame.menu]\nitems = [[1, 2]]\n", 5, 9,
     "\"items\" is not for a 'K' menu"},
    {"type as a word", "[[section]]\n[[section.frame]]\ntype = \"menu\"\n", 3, 8, "\"type\" is one letter: T, A, S"},
    {"choice key without a stored code",
     "[[section]]\n[[section.frame]]\ntype = \"K\"\n[section.frame.menu]\nchoices = [ { key = \"F11\", action = "
     "\"quit\" } ]\n",
     5, 21, "the key \"F11\" cannot be a choice key: use a letter, a digit, Esc or F1 to F10"},
    {"vertical menu without its menu", "[[section]]\n[[section.frame]]\ntype = \"M\"\nscreen = \"Menu\"\n", 2, 1,
     "the 'M' frame has no menu: add a [section.frame.menu] table after it with box = [left, top, right, bottom] and "
     "choices"},
    {"key-choice frame without its menu",
     "[[section]]\n[[section.frame]]\ntype = \"K\"\n[[section.frame]]\ntype = \"A\"\n", 2, 1,
     "the 'K' frame has no menu: add a [section.frame.menu] table after it with choices = [...]"},
    {"choice without an action",
     "[[section]]\n[[section.frame]]\ntype = \"K\"\n[section.frame.menu]\nchoices = [ { key = \"A\", action = \"quit\" "
     "}, { key = \"B\" } ]\n",
     5, 45, "choice 2 does nothing: give it go = \"label\""},
    {"choice with a target but no action",
     "[[section]]\n[[section.frame]]\ntype = \"K\"\n[section.frame.menu]\nchoices = [ { key = \"A\", target = 5 } ]\n",
     5, 13, "choice 1 does nothing"},
    {"Up on a vertical menu",
     "[[section]]\n[[section.frame]]\ntype = \"M\"\n[section.frame.menu]\nbox = [1, 1, 20, 4]\n"
     "choices = [ { key = \"1\", action = \"quit\" }, { key = \"Up\", action = \"quit\" } ]\n",
     6, 53,
     "choice 2: the key \"Up\" moves the bar of an 'M' menu, so this choice could never be taken by it (write a "
     "letter, a digit or Esc)"},
    {"F1 on a vertical menu",
     "[[section]]\n[[section.frame]]\ntype = \"M\"\n[section.frame.menu]\nbox = [1, 1, 20, 4]\nchoices = [ { key = "
     "\"F1\", action = \"quit\" } ]\n",
     6, 21, "the key \"F1\" is a key of 'K' and 'H' menus"},
    {"Enter on a vertical menu",
     "[[section]]\n[[section.frame]]\ntype = \"M\"\n[section.frame.menu]\nbox = [1, 1, 20, 4]\nchoices = [ { key = "
     "\"Enter\", action = \"quit\" } ]\n",
     6, 21, "takes the item under the bar of an 'M' menu"},
    {"Right on a horizontal menu",
     "[[section]]\n[[section.frame]]\ntype = \"H\"\n[section.frame.menu]\nrow = 1\nitems = [[1, 4]]\nchoices = [ { key "
     "= \"Right\", action = \"quit\" } ]\n",
     7, 21, "the key \"Right\" moves the highlight of an 'H' menu"},
    {"small type letter", "[[section]]\n[[section.frame]]\ntype = \"t\"\n", 3, 8,
     "the frame type \"t\" is a small letter, which the player does not know (did you mean \"T\"?): type letters are "
     "capitals"},
    {"small letter of no type", "[[section]]\n[[section.frame]]\ntype = \"x\"\n", 3, 8,
     "\"x\" is a small letter, which the player does not know: type"},
    {"type that is no letter", "[[section]]\n[[section.frame]]\ntype = \"?\"\n", 3, 8,
     "the frame type is a capital letter: T, A, S"},
    {"name with a NUL", "[presentation]\nname = \"x\\u0000y\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n", 2, 8,
     "the name holds the control character 0"},
    {"name with a folder", "[presentation]\nname = \"out/SHOW\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n", 2, 8,
     "the name holds \"/\", which the player reads as part of a path"},
    {"name with a bad byte escape",
     "[presentation]\nname = \"A{#300}\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n", 2, 8,
     "a number 0 to 255 in braces"},
    {"name too long for the player", "%", 2, 8,
     "the name has 77 characters, so its section file names (NAME.!00) would have 81, and the player takes names of at "
     "most 80: "
     "a name fits with at most 76 characters, such as "
     "\"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\""},
};

// Copies the table and puts in the two sources whose length matters, each one character past its
// limit: a name of 77 where 76 fit, and a text of 81 where 80 fit.
std::vector<ErrorCase> ErrorCases() {
  // Static, because the cases keep only the c_str() pointer; a local string would be gone when the
  // tests read it.
  static std::string longName =
      "[presentation]\nname = \"" + std::string(77, 'N') + "\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n";
  static std::string longText =
      std::string("[[section]]\n[[section.frame]]\ntype = \"T\"\ntext = \"") + std::string(81, 'x') + "\"\n";
  std::vector<ErrorCase> v(std::begin(kErrors), std::end(kErrors));
  // The cases are found by their description, so renaming either one in the table means renaming
  // it here too, or its source keeps the placeholder.
  for (ErrorCase& c : v)
    if (std::string(c.what) == "text longer than 80")
      c.source = longText.c_str();
    else if (std::string(c.what) == "name too long for the player")
      c.source = longName.c_str();
  return v;
}

// Names each test after its description. gtest accepts letters, digits and underscores in such a
// name and needs every name to be different, so two descriptions may not differ in punctuation
// alone.
INSTANTIATE_TEST_SUITE_P(Faults, SourceErrors, ::testing::ValuesIn(ErrorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase>& param_info) {
                           std::string name;
                           // The cast to unsigned char matters because isalnum is undefined for
                           // negative values, which a plain char can hold.
                           for (char c : std::string(param_info.param.what))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The first section has no number and becomes 0; the second asks for 12, and its file takes that
// number, not its place in the source.
TEST(Build, WritesEverySectionFileAndNothingElse) {
  TempDir dir;
  auto r = loomer::BuildToDirectory(
      "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\nnumber = 12\n[[section.frame]]\ntype = \"A\"\n",
      dir.Path(), "SHOW");
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  EXPECT_TRUE(dir.Exists("SHOW.!00"));
  EXPECT_TRUE(dir.Exists("SHOW.!12"));
  int files = 0;
  // Counts the files so that an extra one, such as a leftover temporary file, is noticed as well.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2);
}

}  // namespace

namespace {

// Lists everything below a folder by full path. The result is sorted because directory iteration
// has no fixed order, and two listings are compared for equality.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A build that fails while writing takes back what it wrote: the folder
// lists as before, an earlier file of the set is still the earlier one.
TEST(Build, AFailedWriteLeavesTheFolderAsItWas) {
  TempDir dir;
  dir.Write("SHOW.!00", std::string("old"));
  dir.Write("notes.txt", std::string("mine"));
  // A folder with the name of the second section file makes that write fail, while the first
  // section's file could still be replaced.
  std::filesystem::create_directory(dir.File("SHOW.!01"));  // in the way of section 1
  const std::vector<std::string> before = Listing(dir.Path());
  loomer::BuildResult r = loomer::BuildToDirectory(
      "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"A\"\n", dir.Path(),
      "SHOW");
  ASSERT_FALSE(r.ok());
  // Tells trouble with files apart from a fault in the source.
  EXPECT_TRUE(r.fileTrouble);
  EXPECT_NE(r.ErrorText().find("SHOW.!01: it is there and not a file"), std::string::npos) << r.ErrorText();
  // Compares names, so it catches leftovers and lost files; the contents of the earlier file need
  // the separate check below.
  EXPECT_EQ(Listing(dir.Path()), before);
  EXPECT_EQ(dir.Read("SHOW.!00"), "old");
}

// The name comes from the caller here and not from the source, and the same limit holds: 80
// characters plus the 4 of ".!00" would make 84.
TEST(Build, ANameThatCannotBeWrittenIsRefusedBeforeAnyFolderIsMade) {
  TempDir dir;
  // Two levels that do not exist yet. The folder must be empty afterwards, so not even "new" may
  // have been made.
  const std::string out = dir.File("new/deeper");
  loomer::BuildResult r =
      loomer::BuildToDirectory("[[section]]\n[[section.frame]]\ntype = \"A\"\n", out, std::string(80, 'L'));
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.ErrorText().find("at most 76 characters"), std::string::npos) << r.ErrorText();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// The longest name that fits gives section file names of exactly 80
// characters, and they are all different files.
TEST(Build, TheLongestNameKeepsItsSectionFilesApart) {
  TempDir dir;
  // The round brackets matter: with braces the two values could be taken as a list of characters
  // instead of a count and a letter.
  const std::string name(loomer::kLongestPresentationName, 'L');
  loomer::BuildResult r = loomer::BuildToDirectory(
      "[[section]]\n[[section.frame]]\ntype = \"A\"\n[[section]]\n[[section.frame]]\ntype = \"T\"\n", dir.Path(), name);
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  // 76 characters plus the 4 of the ending. Were the names cut any shorter, both sections would
  // end up in one file.
  EXPECT_EQ((name + ".!00").size(), 80u);
  EXPECT_TRUE(dir.Exists(name + ".!00"));
  EXPECT_TRUE(dir.Exists(name + ".!01"));
}

TEST(Build, ASourceThatIsNoFileIsNamedForWhatItIs) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("show.toml"));
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so the kind of
  // file has to be found out before it is opened.
  ASSERT_EQ(::mkfifo(dir.File("pipe.toml").c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* says;
  } kCases[] = {{dir.File("show.toml"), "cannot read the source: is a directory"},
                {dir.File("pipe.toml"), "cannot read the source: not a regular file (a FIFO)"},
                {dir.File("none.toml"), "cannot read the source: not found"}};
  for (const auto& c : kCases) {
    loomer::BuildResult r = loomer::BuildFile(c.path, dir.File("out"));
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_TRUE(r.fileTrouble);
    EXPECT_NE(r.ErrorText().find(c.says), std::string::npos) << r.ErrorText();
    // The output folder must not be made when the source cannot be read.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
  }
}

// A name that is not a source's is answered with the source it most likely
// meant: the one in the folder that loomer new writes, or NAME.toml beside.
TEST(Build, ANameThatIsNoSourceIsAnsweredWithTheSourceItMeant) {
  TempDir dir;
  // Both files are empty, since the suggestion depends on their being there and not on what they
  // hold.
  dir.Write("show/show.toml", "");
  dir.Write("talk.toml", "");
  const struct {
    std::string path;
    std::string says;
  } kCases[] = {
      {dir.File("show"), "cannot read the source: is a directory; did you mean " + dir.File("show/show.toml") + "?"},
      {dir.File("show/"), "cannot read the source: is a directory; did you mean " + dir.File("show/show.toml") + "?"},
      {dir.File("talk"), "cannot read the source: not found; did you mean " + dir.File("talk.toml") + "?"},
      {dir.File("other"), "cannot read the source: not found; give the .toml file"},
  };
  for (const auto& c : kCases) {
    const loomer::BuildResult r = loomer::BuildFile(c.path, dir.File("out"));
    ASSERT_FALSE(r.ok()) << c.path;
    // The whole text is compared, up to the line break at its end, so additional words fail too.
    EXPECT_EQ(r.ErrorText(), c.path + ": " + c.says + "\n");
  }
  // Given a .toml name, the reason alone.
  const loomer::BuildResult r = loomer::BuildFile(dir.File("none.toml"), dir.File("out"));
  EXPECT_EQ(r.ErrorText(), dir.File("none.toml") + ": cannot read the source: not found\n");
}

// A file name without a [presentation] name gives the name; one the player
// would cut is refused rather than cut.
TEST(Build, ASourceFileNameThatCannotNameThePresentationIsRefused) {
  // BuildSource gets the text itself, and the second argument serves as its name, so "dir" need
  // not exist. The folder and the last ".toml" are dropped, which leaves "my.show" with a dot in
  // it.
  loomer::BuildResult r = loomer::BuildSource("[[section]]\n[[section.frame]]\ntype = \"A\"\n", "dir/my.show.toml");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.ErrorText().find("its file name gives the name \"my.show\": the name holds a \".\""), std::string::npos)
      << r.ErrorText();
}

}  // namespace

namespace {

// The first frame's record byte at `offset`, as built from one frame's keys.
int FirstFrameByte(const std::string& frameKeys, int offset) {
  const loomer::BuildResult r = MustBuild("[[section]]\n[[section.frame]]\n" + frameKeys + "\n");
  if (r.sections.empty()) return -1;
  const std::vector<Decoded> frames = DecodeAll(r.sections[0].bytes);
  if (frames.empty()) return -1;
  return frames[0].parts.record[offset];
}

TEST(BuildDefaults, AnEffectOrTypedTextWithoutASpeedGetsAModerateOne) {
  // The default fills in only where a speed is needed and none is given: an effect other than
  // "none" for effectSpeed, and typed text that is not empty for pace. An explicit 0 has to be
  // told apart from a missing key.
  const struct {
    const char* keys;
    int effectSpeed;
    int pace;
  } kCases[] = {
      {"type = \"A\"\neffect = \"L\"", loomer::kDefaultEffectSpeed, 0},
      {"type = \"A\"\neffect = \"D\"\neffect_speed = 0", 0, 0},  // an explicit speed stands, 0 too
      {"type = \"A\"\neffect = \"T\"\neffect_speed = 40", 40, 0},
      {"type = \"A\"\neffect = \"none\"", 0, 0},
      {"type = \"A\"", 0, 0},
      {"type = \"A\"\ntext = \"Hello\"\ntyped = true", 0, loomer::kDefaultTypingSpeed},
      {"type = \"A\"\ntext = \"Hello\"\ntyped = true\ntyping_speed = 0", 0, 0},
      {"type = \"A\"\ntext = \"Hello\"\ntyped = true\ntyping_speed = 60", 0, 60},
      {"type = \"A\"\ntext = \"Hello\"", 0, 0},  // not typed: the pace stays unused
      {"type = \"A\"\ntyped = true", 0, 0},      // nothing to type
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FirstFrameByte(c.keys, fr::effectSpeed), c.effectSpeed) << c.keys;
    EXPECT_EQ(FirstFrameByte(c.keys, fr::pace), c.pace) << c.keys;
  }
  // The defaults are what the guide promises, as the player times them: a
  // side wipe of about half a second, about 20 characters a second.
  EXPECT_EQ(TransitionSteps('L') * StepDelayMs(loomer::kDefaultEffectSpeed), 480u);
  // 51 ms a character is 1000 / 51, or about 19.6 characters a second.
  EXPECT_EQ(TypingPauseMs(loomer::kDefaultTypingSpeed), 51u);
}

// A folder that cannot be made is named with the system's reason, and the
// build says it could not write (never "Success").
TEST(Build, AFolderThatCannotBeMadeIsNamedWithItsReason) {
  TempDir dir;
  // A plain file stands where the parent folder should be, so making "plain/out" fails with the
  // system's reason "Not a directory".
  dir.Write("plain", std::string("a file, not a folder"));
  loomer::BuildResult r =
      loomer::BuildToDirectory("[[section]]\n[[section.frame]]\ntype = \"A\"\n", dir.File("plain/out"), "SHOW");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.fileTrouble);
  EXPECT_NE(r.ErrorText().find("cannot make the folder " + dir.File("plain/out") + ": Not a directory"),
            std::string::npos)
      << r.ErrorText();
  // "Success" is the system's text for error number 0 and would appear if the reason were looked
  // up after the error had been lost.
  EXPECT_EQ(r.ErrorText().find("Success"), std::string::npos) << r.ErrorText();
  // The file in the way must be left as it was, not removed to make room for the folder.
  EXPECT_EQ(dir.Read("plain"), "a file, not a folder");
}

}  // namespace
