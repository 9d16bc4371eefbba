// Terminal sessions into sources, the pure parts: colours of the 256-colour
// and true-colour palettes as the PC's sixteen, Unicode as code page 437, the
// screens the shot taker keeps as time goes (virtual: every time is given),
// the plan of frames (typed text from echoed keys, waits by kind, timed
// waits on one timeline) and the rows shared by every frame.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "loomer/build/build.h"
#include "loomer/commands/unbuild.h"
#include "loomer/sources/recording/pc_mapping.h"
#include "loomer/sources/recording/screen_emulator.h"
#include "loomer/sources/recording/shot_taker.h"
#include "loomer/sources/recording/source_stage.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"

namespace {

using recording::Recording;
using recording::Shot;

// PC colours by name, for the tables.
enum Pc { kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
          kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite };

TEST(RecordingColours, TrueColoursGoToTheColourTheyLookNearest) {
  const struct {
    recording::Rgb rgb;
    int count;
    int want;
    const char* what;
  } cases[] = {
      {0xFF0000, 16, kLightRed, "pure red is brighter than the PC's dark red"},
      {0x800000, 16, kRed, "maroon"},
      {0x000080, 16, kBlue, "navy"},
      {0x00FF00, 16, kLightGreen, "pure green"},
      {0x008000, 16, kGreen, "dark green"},
      {0xFFA500, 16, kBrown, "orange is the PC's brown (#AA5500)"},
      {0x8B4513, 16, kBrown, "saddle brown"},
      {0xF0F0F0, 16, kWhite, "near white"},
      {0x101010, 16, kBlack, "near black"},
      {0x5F5F5F, 16, kDarkGrey, "a dark grey"},
      {0xB0B0B0, 16, kLightGrey, "a light grey"},
      {0x00FFFF, 16, kLightCyan, "aqua"},
      {0x008B8B, 16, kCyan, "dark cyan"},
      {0xFF00FF, 16, kLightMagenta, "fuchsia"},
      {0x4169E1, 16, kLightBlue, "royal blue"},
      // A background has only the eight dark colours.
      {0xFFFFFF, 8, kLightGrey, "white as a background"},
      {0xFF0000, 8, kRed, "red as a background"},
      {0xFFFF00, 8, kBrown, "yellow as a background"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(recording::NearestPcColour(c.rgb, c.count), c.want) << c.what;
}

TEST(RecordingColours, ThePcsOwnColoursAndTheAnsiIndexesMapToThemselves) {
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(recording::NearestPcColour(recording::PcRgb(pc)), pc) << pc;
  // ANSI red (1) is the PC's red (4), ANSI bright blue (12) the PC's light blue (9).
  const int ansiToPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int ansi = 0; ansi < 16; ++ansi) {
    EXPECT_EQ(recording::PcColourOfIndex(ansi), ansiToPc[ansi]) << ansi;
    EXPECT_EQ(recording::PcColourOfIndex(ansi, 8), ansiToPc[ansi] & 7) << ansi;
  }
}

TEST(RecordingColours, PaletteEntriesOfTheCubeAndTheGreyRamp) {
  const struct {
    int index;
    int want;
  } cases[] = {{196, kLightRed}, {46, kLightGreen}, {21, kBlue}, {226, kYellow}, {16, kBlack},
               {231, kWhite},    {232, kBlack},     {244, kLightGrey}, {240, kDarkGrey}, {250, kLightGrey}, {255, kWhite},
               {88, kRed},       {28, kGreen},      {18, kBlue},      {30, kCyan},     {90, kMagenta}};
  for (const auto& c : cases) EXPECT_EQ(recording::PcColourOfIndex(c.index), c.want) << c.index;
  EXPECT_EQ(recording::PaletteRgb(196), 0xFF0000u);
  EXPECT_EQ(recording::PaletteRgb(244), 0x808080u);
}

TEST(RecordingCharacters, GlyphsThePcHasAndTheNearestOfTheRest) {
  const struct {
    char32_t from;
    char32_t want;  // the glyph of the code it becomes
  } cases[] = {
      {U'A', U'A'}, {U'─', U'─'}, {U'║', U'║'}, {U'╬', U'╬'}, {U'░', U'░'}, {U'▒', U'▒'}, {U'▓', U'▓'},
      {U'█', U'█'}, {U'▀', U'▀'}, {U'é', U'é'}, {U'Ä', U'Ä'}, {U'ñ', U'ñ'}, {U'£', U'£'}, {U'π', U'π'},
      // What the PC lacks, as what it has.
      {U'╭', U'┌'}, {U'╯', U'┘'}, {U'━', U'═'}, {U'┃', U'║'}, {U'┏', U'╔'}, {U'┄', U'─'}, {U'┆', U'│'},
      {U'▂', U'▄'}, {U'▇', U'█'}, {U'▊', U'▌'}, {U'▘', U'▀'}, {U'▟', U'█'}, {U'▚', U'▒'},
      {U'À', U'A'}, {U'Ê', U'E'}, {U'õ', U'o'}, {U'Ø', U'O'}, {U'ł', U'l'}, {U'ž', U'z'}, {U'ő', U'ö'},
      {U'“', U'"'}, {U'’', U'\''}, {U'—', U'-'}, {U'…', U'.'}, {U'✓', U'√'}, {U'\u2003', U' '},
  };
  for (const auto& c : cases) {
    const int code = recording::NearPcCharacter(c.from);
    ASSERT_GE(code, 0) << static_cast<uint32_t>(c.from);
    EXPECT_EQ(pc::Cp437ToUnicode(static_cast<uint8_t>(code)), c.want) << static_cast<uint32_t>(c.from);
  }
}

TEST(RecordingCharacters, ControlsAreBlankAndWhatIsNearNothingIsRefused) {
  for (char32_t c : {U'\0', U'\t', U'\x1b', U'\x7f', U'\u0085'}) EXPECT_EQ(recording::NearPcCharacter(c), ' ');
  for (char32_t c : {U'中', U'😀', U'ア', U'\uE000'}) EXPECT_EQ(recording::NearPcCharacter(c), -1);
}

// The screen an emulator fed these bytes shows.
struct Seen {
  recording::Screen cells;
  pc::CursorState cursor;
  std::set<char32_t> replaced;
};
Seen Show(const std::string& bytes, int cols = 80, int rows = 25, int left = 1, int top = 1) {
  recording::ScreenEmulator e(cols, rows);
  e.Feed(bytes);
  Seen s;
  e.Take(left, top, s.cells, s.cursor, s.replaced);
  return s;
}
int Ch(const Seen& s, int col, int row) { return s.cells[pc::CellOffset(col, row)]; }
int Attr(const Seen& s, int col, int row) { return s.cells[pc::CellOffset(col, row) + 1]; }

TEST(RecordingEmulator, RenditionsBecomePcAttributes) {
  const struct {
    const char* sgr;
    int attr;
  } cases[] = {
      {"", 0x07},           {"31", 0x04},         {"1;31", 0x0C},       {"91", 0x0C},
      {"44", 0x17},         {"104", 0x17},        {"7", 0x70},          {"5", 0x87},
      {"1;37;41", 0x4F},    {"38;5;196", 0x0C},   {"48;5;196", 0x47},   {"38;2;0;0;128", 0x01},
      {"1;38;5;196", 0x0C}, {"7;32", 0x20},       {"30;47", 0x70},      {"1;30", 0x08},
  };
  for (const auto& c : cases) {
    const Seen s = Show(std::string("\x1b[") + c.sgr + "mX");
    EXPECT_EQ(Attr(s, 1, 1), c.attr) << c.sgr;
    EXPECT_EQ(Ch(s, 1, 1), 'X') << c.sgr;
  }
}

TEST(RecordingEmulator, WideAndUnknownCharactersAreMarkedAndCounted) {
  const Seen s = Show("a\xE4\xB8\xAD" "b\xF0\x9F\x98\x80" "c\xE2\x95\xAD");  // a 中 b 😀 c ╭
  EXPECT_EQ(Ch(s, 1, 1), 'a');
  EXPECT_EQ(Ch(s, 2, 1), recording::kReplacementMark);
  EXPECT_EQ(Ch(s, 3, 1), ' ');  // the wide character's second half
  EXPECT_EQ(Ch(s, 4, 1), 'b');
  EXPECT_EQ(Ch(s, 8, 1), pc::UnicodeToCp437(U'┌'));
  EXPECT_EQ(s.replaced, (std::set<char32_t>{U'中', U'😀'}));
}

TEST(RecordingEmulator, ACropWindowOfALargerTerminalAndTheCursorInIt) {
  // Text at row 30, column 100 of a 120 x 40 terminal.
  const Seen s = Show("\x1b[30;100HZ", 120, 40, 41, 16);
  EXPECT_EQ(Ch(s, 60, 15), 'Z');
  EXPECT_EQ(s.cursor.col, 61);
  EXPECT_EQ(s.cursor.row, 15);
  EXPECT_EQ(s.cursor.startLine & 0x20, 0);
  // The cursor outside the window is hidden.
  const Seen outside = Show("\x1b[30;100HZ", 120, 40, 1, 1);
  EXPECT_NE(outside.cursor.startLine & 0x20, 0);
}

TEST(RecordingEmulator, CursorShapesAndTheAlternateScreenAndTitle) {
  EXPECT_EQ(Show("").cursor.startLine, 6) << "the PC's own underline when the program chose none";
  EXPECT_EQ(Show("\x1b[2 q").cursor.startLine, 0) << "a block";
  EXPECT_EQ(Show("\x1b[4 q").cursor.startLine, 6) << "an underline";
  EXPECT_NE(Show("\x1b[?25l").cursor.startLine & 0x20, 0) << "hidden";
  recording::ScreenEmulator e(80, 25);
  e.Feed("main\x1b]2;My title\x07\x1b[?1049h\x1b[Halt");
  EXPECT_TRUE(e.AltScreen());
  EXPECT_EQ(e.Title(), "My title");
  Seen s;
  e.Take(1, 1, s.cells, s.cursor, s.replaced);
  EXPECT_EQ(Ch(s, 1, 1), 'a');
  e.Feed("\x1b[?1049l");
  e.Take(1, 1, s.cells, s.cursor, s.replaced);
  EXPECT_EQ(Ch(s, 1, 1), 'm') << "the main screen is back as it was";
}

// Sequences the emulator cannot take are left out before it sees them,
// whole, however the output is cut into pieces; the rest goes on.
TEST(RecordingEmulator, SequencesBeyondTheEmulatorsLimitsAreLeftOut) {
  std::string many = "\x1b[";
  for (int i = 0; i < 40; ++i) many += "1;";
  many += "31m";
  const struct {
    std::string bytes;
    size_t leftOut;
    const char* row;
  } cases[] = {
      {"\x1b[5bA", 1, "A"},                        // a repeat before any character
      {"A\x1b[3bB", 0, "AAAAB"},                   // a repeat after one
      {many + "X", 1, "X"},                          // 41 parameters
      {"\x1b[123456CX", 1, "X"},                    // a parameter of 6 digits
      {"\x1b[12345CX", 0, ""},                      // 5 digits: the cursor goes to the edge
      {"\x1b[" + std::string(70, '0') + "mX", 1, "X"},  // 70 bytes long
      {"\x1b[31\x1b[32mX", 0, "X"},                // cut short by another
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, c.bytes.size()}) {
      recording::ScreenEmulator e(80, 25);
      for (size_t at = 0; at < c.bytes.size(); at += piece) e.Feed(c.bytes.substr(at, piece));
      recording::Screen cells;
      pc::CursorState cursor;
      std::set<char32_t> replaced;
      e.Take(1, 1, cells, cursor, replaced);
      std::string row;
      for (int col = 1; col <= 80; ++col) row += static_cast<char>(cells[pc::CellOffset(col, 1)]);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      EXPECT_EQ(e.leftOut, c.leftOut) << c.bytes.substr(0, 20) << " in pieces of " << piece;
      EXPECT_EQ(row.substr(0, std::string(c.row).size()), c.row) << c.bytes.substr(0, 20);
    }
  }
}

TEST(RecordingEmulator, KeysAsTheTerminalSendsThemInTheProgramsModes) {
  recording::ScreenEmulator e(80, 25);
  EXPECT_EQ(e.KeyBytes({13, 28}), "\r");
  EXPECT_EQ(e.KeyBytes({'a', 30}), "a");
  EXPECT_EQ(e.KeyBytes({0, 72}), "\x1b[A");
  EXPECT_EQ(e.KeyBytes({0, 59}), "\x1bOP");
  EXPECT_EQ(e.KeyBytes({1, 30}), "\x01");
  EXPECT_EQ(e.KeyBytes({8, 14}), "\x7f") << "Backspace, whatever its scan code";
  e.Feed("\x1b[?1h");  // application cursor keys
  EXPECT_EQ(e.KeyBytes({0, 72}), "\x1bOA");
}

// Time is given: the shot taker keeps a screen once it has been still for
// the idle time, or ended by a key, and samples output that never stops.
TEST(RecordingShots, SettledScreensKeysAndSamples) {
  recording::ScreenEmulator e(80, 25);
  recording::ShotOptions o;
  o.idleMs = 500;
  o.sampleMs = 1000;
  recording::ShotTaker t(e, o);
  t.Output(100, "one", 3);
  t.Output(300, "two", 3);  // still settling
  EXPECT_EQ(t.NextDeadline(), 800);
  t.Advance(799);
  EXPECT_TRUE(t.Current().shots.empty());
  t.Advance(800);
  ASSERT_EQ(t.Current().shots.size(), 1u);
  EXPECT_EQ(t.Current().shots[0].atMs, 300);
  // A key ends the screen showing; a second key with nothing new between
  // them ends a copy of it.
  t.Key(900, {'x', 45});
  t.Key(950, {'y', 21});
  ASSERT_EQ(t.Current().shots.size(), 2u);
  EXPECT_EQ(t.Current().shots[0].key->ch, 'x');
  EXPECT_EQ(t.Current().shots[1].key->ch, 'y');
  EXPECT_EQ(t.Current().shots[1].cells, t.Current().shots[0].cells);
  // Output every 100 ms for 3.5 s: sampled each second, not kept each write.
  for (int64_t at = 1000; at <= 4500; at += 100) t.Output(at, "z", 1);
  const size_t sampled = t.Current().shots.size() - 2;
  EXPECT_GE(sampled, 3u);
  EXPECT_LE(sampled, 4u);
  // The same screen again is no new shot.
  const Recording r = t.Finish(9000);
  EXPECT_EQ(r.endMs, 9000);
  EXPECT_EQ(r.shots.back().atMs, 4500);
  EXPECT_EQ(r.shots.size(), 2 + sampled + 1);
}

TEST(RecordingShots, MarkersGoToTheNextScreenKeptAndTimesNeverGoBack) {
  recording::ScreenEmulator e(80, 25);
  recording::ShotTaker t(e, recording::ShotOptions{});
  t.Output(0, "a", 1);
  t.Marker(100, "intro");
  t.Output(50, "b", 1);  // earlier than the marker: taken at 100
  const Recording r = t.Finish(2000);
  ASSERT_EQ(r.shots.size(), 1u);
  EXPECT_EQ(r.shots[0].marker, "intro");
  EXPECT_EQ(r.shots[0].atMs, 100);
}

// Shots made by hand.
Shot MakeShot(int64_t at, const std::string& text, int col, int row = 1) {
  Shot s;
  s.atMs = at;
  for (int i = 0; i < pc::kScreenCells; ++i) {
    s.cells[i * 2] = ' ';
    s.cells[i * 2 + 1] = 0x07;
  }
  for (size_t i = 0; i < text.size(); ++i) s.cells[pc::CellOffset(static_cast<int>(i) + 1, row)] = static_cast<uint8_t>(text[i]);
  s.cursor.col = col;
  s.cursor.row = row;
  return s;
}
Shot WithKey(Shot s, uint8_t ch, int64_t at, uint8_t scan = 0) {
  s.key = pc::KeyStroke{ch, scan};
  s.keyAtMs = at;
  return s;
}

TEST(RecordingPlan, EchoedKeysAreTypedTextAndTheKeyAfterThemTheWait) {
  Recording r;
  r.shots = {WithKey(MakeShot(0, "$ ", 3), 'l', 1000), WithKey(MakeShot(1000, "$ l", 4), 's', 1300),
             WithKey(MakeShot(1300, "$ ls", 5), 13, 2000), MakeShot(2100, "a b", 1, 2)};
  r.endMs = 4000;
  EXPECT_TRUE(recording::IsEcho(r.shots[0], r.shots[1], 'l'));
  EXPECT_FALSE(recording::IsEcho(r.shots[0], r.shots[1], 'x'));
  EXPECT_FALSE(recording::IsEcho(r.shots[2], r.shots[3], 13));
  recording::StageOptions o;
  const auto frames = recording::PlanFrames(r, o);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].typed, "ls");
  EXPECT_EQ(frames[0].typingSpeed, 0) << "300 ms a character is the slowest typing";
  EXPECT_EQ(frames[0].type, 'S');
  EXPECT_EQ(frames[0].key->ch, 13);
  EXPECT_EQ(frames[0].label, "shot1");
  EXPECT_EQ(frames[1].shot, 3u);
  EXPECT_EQ(frames[1].type, 'A') << "the last frame waits for the viewer";
  // Any key, or the times.
  o.waits = recording::WaitKind::kAny;
  EXPECT_EQ(recording::PlanFrames(r, o)[0].type, 'A');
  o.waits = recording::WaitKind::kTimed;
  const auto timed = recording::PlanFrames(r, o);
  EXPECT_EQ(timed[0].type, 'T');
  // 2.1 s to the next screen, less the typing of two characters at 300 ms.
  EXPECT_EQ(timed[0].waitTenths, 15);
  EXPECT_EQ(timed[1].type, 'T');
  EXPECT_EQ(timed[1].waitTenths, 19);
}

TEST(RecordingPlan, AKeyThatWasNotEchoedIsAWaitAndAScanKeyWaitsForAnyKey) {
  Recording r;
  r.shots = {WithKey(MakeShot(0, "menu", 1), 'q', 500), WithKey(MakeShot(600, "next", 1), 0, 900, 72),
             MakeShot(1000, "end", 1)};
  r.endMs = 1000;
  const auto frames = recording::PlanFrames(r, recording::StageOptions{});
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].type, 'S');
  EXPECT_TRUE(frames[0].typed.empty());
  EXPECT_EQ(frames[1].type, 'S') << "Up has a name";
  EXPECT_EQ(frames[1].key->scan, 72);
}

TEST(RecordingPlan, TimedWaitsAreCappedScaledAndRoundedOnOneTimeline) {
  Recording r;
  // Screens 0.14 s apart: each wait alone rounds to 0.1 s, the timeline
  // keeps the whole in step (0.1, 0.2, 0.1, 0.2 ...).
  for (int i = 0; i < 10; ++i) r.shots.push_back(MakeShot(i * 140, std::to_string(i), 1));
  r.shots.push_back(MakeShot(1400 + 60000, "late", 1));  // a minute later: capped
  r.endMs = r.shots.back().atMs;
  recording::StageOptions o;
  o.waits = recording::WaitKind::kTimed;
  auto frames = recording::PlanFrames(r, o);
  int total = 0;
  for (size_t k = 0; k < 10; ++k) total += frames[k].waitTenths;
  EXPECT_EQ(total, 13 + 50) << "1.26 s of screens and the 5 s cap";
  EXPECT_EQ(frames[9].waitTenths, 50);
  o.speed = 2;
  frames = recording::PlanFrames(r, o);
  total = 0;
  for (size_t k = 0; k < 10; ++k) total += frames[k].waitTenths;
  EXPECT_EQ(total, 31) << "0.63 s and 2.5 s";
}

TEST(RecordingPlan, MarkersNameFramesAndLabelsStayUnique) {
  Recording r;
  r.shots = {MakeShot(0, "a", 1), MakeShot(1000, "b", 1), MakeShot(2000, "c", 1)};
  r.shots[0].marker = "Install it!";
  r.shots[1].marker = "Install it";
  r.endMs = 3000;
  const auto frames = recording::PlanFrames(r, recording::StageOptions{});
  EXPECT_EQ(frames[0].label, "Install-it");
  EXPECT_EQ(frames[1].label, "shot2");
  EXPECT_EQ(frames[2].label, "shot3");
}

TEST(RecordingPlan, RowsEveryFrameSharesBecomeALayer) {
  Recording r;
  Shot a = MakeShot(0, "one", 1), b = MakeShot(1000, "two", 1);
  for (Shot* s : {&a, &b}) {
    for (int col = 1; col <= 80; ++col) s->cells[pc::CellOffset(col, 24) + 1] = 0x70;
    const std::string status = " status: ready";
    for (size_t i = 0; i < status.size(); ++i)
      s->cells[pc::CellOffset(static_cast<int>(i) + 1, 25)] = static_cast<uint8_t>(status[i]);
  }
  r.shots = {a, b};
  r.endMs = 2000;
  const auto frames = recording::PlanFrames(r, recording::StageOptions{});
  const auto shared = recording::FindSharedRows(r, frames);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0].first, 24);
  EXPECT_EQ(shared[0].last, 25);
  // One frame has nothing to share with.
  r.shots.pop_back();
  EXPECT_TRUE(recording::FindSharedRows(r, recording::PlanFrames(r, recording::StageOptions{})).empty());
}

// The written source builds, and its frames show the screens recorded.
TEST(RecordingSource, TheSourceBuildsTheScreensWithTheLayerAndTheTypedText) {
  Recording r;
  Shot a = MakeShot(0, "$ ", 3), b = MakeShot(500, "$ x", 4), c = MakeShot(900, "done", 1, 2);
  for (Shot* s : {&a, &b, &c}) s->cells[pc::CellOffset(1, 25)] = 'S';
  c.cells[pc::CellOffset(1, 1)] = '$';
  c.cells[pc::CellOffset(3, 1)] = 'x';
  r.shots = {WithKey(a, 'x', 400), WithKey(b, 13, 800), c};
  r.shots[0].marker = "start";
  r.endMs = 2000;
  recording::StageOptions o;
  o.name = "REC";
  std::ostringstream source;
  const auto summary = recording::WriteRecordingSource(
      r, o, [](const recording::Screen& s, std::ostream& out) { loomer::WriteScreenSource(s, out); }, source);
  EXPECT_EQ(summary.frames, 2u);
  EXPECT_EQ(summary.typedTexts, 1u);
  EXPECT_EQ(summary.layers, 1u);
  const std::string text = source.str();
  EXPECT_NE(text.find("# start: at 0:00.000 in the recording"), std::string::npos) << text;
  EXPECT_NE(text.find("text = \"x\""), std::string::npos) << text;
  EXPECT_NE(text.find("key = \"Enter\""), std::string::npos) << text;
  const loomer::BuildResult built = loomer::BuildSource(text, "rec.toml");
  ASSERT_TRUE(built.ok()) << built.ErrorText() << text;
  EXPECT_TRUE(built.warnings.empty());
}

}  // namespace
