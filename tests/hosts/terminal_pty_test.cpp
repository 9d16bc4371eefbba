// The terminal host in a real pseudo-terminal, read back through libvterm:
// what it draws, the keys it hands on, and the terminal it gives back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm_keycodes.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_look.h"
#include "hosts/terminal_probe_screen.h"
#include "pc/cp437.h"
#include "support/pty_vterm.h"

namespace {

// Runs a small probe program in a pseudo-terminal and checks what an emulator of that terminal
// shows against the screen the probe is known to draw. ProbeRun joins the two sources a test
// reads: the emulator, fed by the probe's output, and a report file in which the probe notes its
// progress. A test starts the probe, waits for a report line and for the output to go quiet, and
// then looks at cells, cursor and modes. With "--keys 1" the probe holds the screen up until one
// key comes, so typing "q" lets it finish. The probe's positions count from 1 and the emulator's
// from 0, hence the "- 1" on row constants.
constexpr int kTimeoutMs = 10000;

// The adapter's 16 colours as RGB.
constexpr uint32_t kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// RGB of an xterm 256-colour palette entry from 16 up.
uint32_t XtermRgb(int index) {
  // The 24 greys rise in steps of 10 from 8: index 232 gives 080808 and 255 gives 8 + 230 = 238,
  // EEEEEE.
  if (index >= 232) {
    const uint32_t level = static_cast<uint32_t>(8 + 10 * (index - 232));
    return level << 16 | level << 8 | level;
  }
  // Indexes 16 to 231 are a 6x6x6 cube with red the slowest digit and blue the fastest. Index 127
  // gives cube 111, digits 3, 0, 3, so AF00AF, the nearest entry to the adapter's AA00AA. An index
  // below 16 has no place in this formula, so a caller has to rule it out first.
  const int cube = index - 16;
  // The six levels are 0, 95, 135, 175, 215 and 255: the first step is 95 wide and the others 40.
  auto level = [](int step) { return static_cast<uint32_t>(step == 0 ? 0 : 55 + 40 * step); };
  return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
}

// Compares channel by channel, because the palette has no exact match for the adapter's levels: AA
// (170) lands on 175 and 55 (85) on 95 in the cube. A tolerance of 16 covers that, yet stays far
// below the 85 between neighbouring adapter levels, so two different PC colours never pass for one
// another.
bool CloseColour(uint32_t a, uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int da = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (da < -16 || da > 16) return false;
  }
  return true;
}

// Splits at newlines and drops them. Empty text gives no lines, and a last line without its
// newline is still returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One run of the probe in a pseudo-terminal, with its report file.
class ProbeRun {
 public:
  ProbeRun(int rows, int cols) : term_(rows, cols) {
    // mkdtemp writes the chosen name over the X's in place, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/ll_term_probeXXXXXX";
    dir_ = mkdtemp(dir) ? dir : "/tmp";
    report_ = dir_ + "/report.txt";
  }
  // The report has to be unlinked first, as rmdir removes nothing but an empty directory.
  ~ProbeRun() {
    unlink(report_.c_str());
    rmdir(dir_.c_str());
  }

  // The report path goes first because the probe takes it as argv[1] and reads its options from
  // argv[2] on. Entries in env are for the probe's environment, such as "TERM=xterm".
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {LL_TERMINAL_PROBE_PATH, report_};
    argv.insert(argv.end(), args.begin(), args.end());
    return term_.Start(argv, env);
  }
  // Reads the file afresh on each call, so a caller that polls sees new lines as the probe flushes
  // them; the probe ends its lines with std::endl for that.
  std::vector<std::string> Report() const { return Lines(ptytest::ReadFileText(report_)); }
  // Compares whole lines, so waiting for "step 1" is not satisfied by "step 10".
  bool HasLine(const std::string& line) const {
    for (const auto& l : Report())
      if (l == line) return true;
    return false;
  }
  // Waits for a line of the report, then for the drawing to settle.
  bool WaitFor(const std::string& line) {
    // The report and the drawing travel separately, so the line can be there before the emulator
    // has read the bytes drawn before it. The quiet period of 50 ms lets those arrive. The result
    // is that of the first wait alone: false means the line did not come in time.
    const bool seen = term_.PumpUntil([&] { return HasLine(line); }, kTimeoutMs);
    term_.PumpUntilQuiet(50, kTimeoutMs);
    return seen;
  }
  size_t KeyLines() const {
    size_t n = 0;
    // rfind with position 0 can match only at the start, which makes it a prefix test; the
    // comparison adds 1 or 0.
    for (const auto& l : Report()) n += l.rfind("key ", 0) == 0;
    return n;
  }

  ptytest::PtyTerminal& Term() { return term_; }

 private:
  ptytest::PtyTerminal term_;
  std::string dir_;
  std::string report_;
};

// Whether the terminal shows the screen: every cell's background colour,
// and its glyph where the code is plain text or a line.
bool ShowsScreen(const ptytest::PtyTerminal& term, const uint8_t* cells, std::string& why) {
  // The buffer holds 80x25 cells of two bytes, code then attribute, row by row: cell 85 is at
  // bytes 170 and 171 and stands in row 1, column 5 counted from 0.
  for (int i = 0; i < 2000; ++i) {
    const uint8_t ch = cells[i * 2];
    const uint8_t attr = cells[i * 2 + 1];
    // The expected background comes from the terminal code's own mapping, so this checks that the
    // cells arrived, not that the colours are right. The sixteen-colour test checks those against
    // RGB values of its own.
    const termhost::CellLook look = termhost::LookFor(attr, false, 256);
    const ptytest::Cell cell = term.CellAt(i / 80, i % 80);
    const bool plain = (ch >= 32 && ch < 127) || ch == 0xC4 || ch == 0xCD || ch == 0xB3 || ch == 0xBA;
    // An attribute whose look is blank hides its character, so a space is expected there whatever
    // the code.
    const char32_t glyph = look.blank || ch == ' ' ? U' ' : pc::Cp437ToUnicode(ch);
    if (cell.bgIndex != look.bg || (plain && cell.ch != glyph)) {
      // Describes the first cell that differs, as column and row from 1. A call that succeeds
      // leaves the text alone, so after polling it can still hold an earlier mismatch; it means
      // something only when the wait failed.
      why = "cell (" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + ") shows U+" +
            std::to_string(static_cast<uint32_t>(cell.ch)) + " on " + std::to_string(cell.bgIndex);
      return false;
    }
  }
  return true;
}

// The input, output and local flags must match bit for bit, while of the control flags just the
// character size, parity and receiver bits are compared. VMIN and VTIME are included because they
// set how a non-canonical read waits. These are EXPECTs, so the caller's later checks still run
// after a mismatch.
void ExpectModesRestored(const ptytest::PtyTerminal& term) {
  const termios now = term.Modes();
  const termios& start = term.StartModes();
  EXPECT_EQ(now.c_iflag, start.c_iflag);
  EXPECT_EQ(now.c_oflag, start.c_oflag);
  EXPECT_EQ(now.c_lflag, start.c_lflag);
  EXPECT_EQ(now.c_cflag & (CSIZE | PARENB | CREAD), start.c_cflag & (CSIZE | PARENB | CREAD));
  EXPECT_EQ(now.c_cc[VMIN], start.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], start.c_cc[VTIME]);
}

TEST(TerminalScreen, ShowsEveryCodeAsThePcGlyph) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // BuildScreen lays the codes out 64 to a row from the top-left cell, so code 200 is at row 3,
  // column 8 counted from 0.
  for (int code = 0; code < 256; ++code) {
    const char32_t shown = run.Term().CellAt(code / 64, code % 64).ch;
    const bool blank = code == 0 || code == 32 || code == 255;
    const char32_t expected = blank ? U' ' : pc::Cp437ToUnicode(static_cast<uint8_t>(code));
    // A glyph the locale counts as other than one column wide is drawn as
    // its plain stand-in, so that the columns stay in line.
    const char32_t standIn = static_cast<unsigned char>(pc::Cp437ToAscii(static_cast<uint8_t>(code)));
    EXPECT_TRUE(shown == expected || (!blank && shown == standIn))
        << "code " << code << " shows U+" << std::hex << static_cast<uint32_t>(shown);
  }
  // Almost every glyph is the real one.
  int real = 0;
  for (int code = 1; code < 255; ++code)
    real += run.Term().CellAt(code / 64, code % 64).ch == pc::Cp437ToUnicode(static_cast<uint8_t>(code));
  EXPECT_GE(real, 240);
  run.Term().TypeText("q");
  // WaitExit returns a raw wait status, and 0 there means both a normal exit and exit code 0, so
  // no macro is needed to take it apart.
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalScreen, ShowsTheSixteenColoursOnEightBackgroundsAndBlink) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      // The grid holds letter 'A' + fg with attribute bg * 16 + fg. Yellow on blue, fg 14 and bg
      // 1, is an 'O' at row 6, column 14 counted from 0.
      const ptytest::Cell cell = run.Term().CellAt(probe::kColourTop - 1 + bg, fg);
      // Text in its own background colour is not seen.
      EXPECT_EQ(cell.ch, fg == bg ? U' ' : static_cast<char32_t>('A' + fg));
      // XtermRgb works from index 16 up, so a lower index has to stop the test before the
      // comparisons below use it.
      ASSERT_GE(cell.fgIndex, 16) << "fg " << fg << " bg " << bg;
      ASSERT_GE(cell.bgIndex, 16) << "fg " << fg << " bg " << bg;
      // A blank shows only its background: its foreground may be whatever
      // the terminal was writing in.
      if (fg != bg) {
        EXPECT_TRUE(CloseColour(XtermRgb(cell.fgIndex), kPcRgb[fg])) << "fg " << fg << " index " << cell.fgIndex;
      }
      EXPECT_TRUE(CloseColour(XtermRgb(cell.bgIndex), kPcRgb[bg])) << "bg " << bg << " index " << cell.bgIndex;
      EXPECT_FALSE(cell.blink);
    }
  }
  // The attribute here is 8Eh: the top bit is blink, the next three give background 0 and the low
  // four give foreground 14, yellow.
  const ptytest::Cell blink = run.Term().CellAt(probe::kBlinkRow - 1, 0);
  EXPECT_EQ(blink.ch, U'B');
  EXPECT_TRUE(blink.blink);
  EXPECT_TRUE(CloseColour(XtermRgb(blink.fgIndex), kPcRgb[14]));
  EXPECT_TRUE(CloseColour(XtermRgb(blink.bgIndex), kPcRgb[0]));
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalScreen, EightColourTerminalsBrightenWithBold) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1"}, {"TERM=xterm"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // The PC keeps blue in bit 0 and red in bit 2, and the terminal has them the other way round. PC
  // blue 1 becomes 4 and PC brown 6 (110) becomes 3 (011), while 0, 2, 5 and 7 read the same both
  // ways.
  const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      if (fg == bg) continue;
      SCOPED_TRACE("fg " + std::to_string(fg) + " bg " + std::to_string(bg));
      const ptytest::Cell cell = run.Term().CellAt(probe::kColourTop - 1 + bg, fg);
      EXPECT_EQ(cell.ch, static_cast<char32_t>('A' + fg));
      // With eight colours the brightness bit has to travel as bold. Foreground 12 is expected as
      // bold plus colour kAnsi[4], which is 1, red.
      EXPECT_EQ(cell.bold, fg >= 8);
      // Dark grey on black falls in the terminal's default pair (black on
      // black, as far as curses knows): bold, in whatever the pair shows.
      if (bg == 0 && fg == 8) continue;
      EXPECT_EQ(cell.fgIndex, kAnsi[fg & 7]);
      EXPECT_EQ(cell.bgIndex, kAnsi[bg]);
    }
  }
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalScreen, ASecondPresentShowsWhatChanged) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1", "--change"}));
  ASSERT_TRUE(run.WaitFor("changed"));
  // The probe put 'Z' here with attribute 4Fh, white (15) on red (4). The neighbour and the BLINK
  // row checked below were not touched and must have survived the second drawing.
  const ptytest::Cell changed = run.Term().CellAt(0, 0);
  EXPECT_EQ(changed.ch, U'Z');
  EXPECT_TRUE(CloseColour(XtermRgb(changed.fgIndex), kPcRgb[15]));
  EXPECT_TRUE(CloseColour(XtermRgb(changed.bgIndex), kPcRgb[4]));
  EXPECT_EQ(run.Term().CellAt(0, 1).ch, U'\u263A');
  EXPECT_EQ(run.Term().RowText(probe::kBlinkRow - 1), "BLINK");
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalScreen, MonochromeModeShowsTheAdapterAttributes) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1", "--mode", "7"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // One entry for each of probe::kMonoAttrs, in the same order. Foreground 1 underlines and bit 3
  // brightens, so 09h does both. 70h and 78h are both plain reverse, and 00h and 08h show nothing.
  const struct {
    uint8_t attr;
    bool visible, underline, bold, reverse, blink;
  } kExpected[] = {
      {0x07, true, false, false, false, false},  {0x01, true, true, false, false, false},
      {0x09, true, true, true, false, false},    {0x0F, true, false, true, false, false},
      {0x70, true, false, false, true, false},   {0x00, false, false, false, false, false},
      {0x87, true, false, false, false, true},   {0x78, true, false, false, true, false},
      {0x08, false, false, false, false, false},
  };
  // The probe's attributes are one byte each, so their sizeof is also their count. This and the
  // check of attr in the loop stop the test when one table is changed without the other.
  ASSERT_EQ(sizeof kExpected / sizeof kExpected[0], sizeof probe::kMonoAttrs);
  for (unsigned i = 0; i < sizeof probe::kMonoAttrs; ++i) {
    ASSERT_EQ(kExpected[i].attr, probe::kMonoAttrs[i]);
    const ptytest::Cell cell = run.Term().CellAt(probe::kMonoRow - 1, static_cast<int>(i));
    SCOPED_TRACE("attribute " + std::to_string(kExpected[i].attr));
    EXPECT_EQ(cell.ch, kExpected[i].visible ? U'M' : U' ');
    EXPECT_EQ(cell.underline, kExpected[i].underline);
    EXPECT_EQ(cell.bold, kExpected[i].bold);
    EXPECT_EQ(cell.reverse, kExpected[i].reverse);
    EXPECT_EQ(cell.blink, kExpected[i].blink);
  }
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalScreen, WithoutUtf8LineDrawingAndPlainFormsStandIn) {
  ProbeRun run(25, 80);
  // LC_ALL overrides the other locale variables, so the probe runs without UTF-8 whatever the
  // environment of the tests says.
  ASSERT_TRUE(run.Start({"--keys", "1"}, {"LC_ALL=C"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // Row 19: single corner, line, corner; double ones; sides; block, shade, e-acute.
  // (This terminal's description has no solid block: '#' stands in.)
  const char32_t kExpected[] = {U'\u250C', U'\u2500', U'\u2510', U'\u250C', U'\u2500', U'\u2510',
                                U'\u2502', U'\u2502', U'#',      U'\u2592', U'e'};
  // Double corners and lines are expected as single ones here, since the terminal's line-drawing
  // set has no double forms.
  for (unsigned i = 0; i < sizeof kExpected / sizeof kExpected[0]; ++i)
    EXPECT_EQ(run.Term().CellAt(18, static_cast<int>(i)).ch, kExpected[i]) << "column " << i;
  // Nothing but 7-bit bytes went to a terminal whose locale is not UTF-8.
  for (unsigned char byte : run.Term().Output()) ASSERT_LT(byte, 0x80);
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

// Cursor scan lines as the PC programs them, and what the terminal should show for them. With
// visible false the shape is not looked at.
struct CursorCase {
  int startLine, endLine;
  bool visible;
  ptytest::CursorShape shape;
};

class TerminalCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(TerminalCursor, StandsWhereThePcCursorIsAndTakesItsShape) {
  const CursorCase c = GetParam();
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1", "--cursor", std::to_string(c.startLine), std::to_string(c.endLine)}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  EXPECT_EQ(run.Term().CursorVisible(), c.visible);
  if (c.visible) {
    // The probe puts the cursor at column 10, row 20 counted from 1, which is row 19, column 9
    // here.
    EXPECT_EQ(run.Term().CursorRow(), 19);
    EXPECT_EQ(run.Term().CursorCol(), 9);
    EXPECT_EQ(run.Term().Shape(), c.shape);
  }
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
  // The terminal's own cursor comes back, visible and in its default shape.
  EXPECT_TRUE(run.Term().CursorVisible());
  if (c.visible) {
    // This is the sequence that returns the cursor to the terminal's default shape. It is looked
    // for just in the cases that showed a cursor.
    EXPECT_NE(run.Term().Output().rfind("\x1b[0 q"), std::string::npos) << "shape not reset";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TerminalCursor,
                         ::testing::Values(CursorCase{6, 7, true, ptytest::CursorShape::kUnderline},
                                           CursorCase{0, 7, true, ptytest::CursorShape::kBlock},
                                           CursorCase{0x20, 7, false, ptytest::CursorShape::kBlock},
                                           CursorCase{7, 6, false, ptytest::CursorShape::kBlock}));

// A key as typed on the terminal, and the pair the PC would give.
struct TypedKey {
  const char* name;
  std::function<void(ptytest::PtyTerminal&)> type;
  // In this table one of the two is always 0: a key with a character has scan 0, and a key without
  // one has ch 0 and is told by its scan code.
  int ch, scan;
};

void Key(ptytest::PtyTerminal& t, int key, int mod = 0) { t.TypeKey(key, mod); }

// The position in this list is also the number of the key line in the report, so an entry has to
// produce exactly one key. The order matters at the end, where Esc follows Alt-1. Function keys
// run in tens: F1 is 59, Shift-F1 84, Ctrl-F1 94 and Alt-F1 104, so Ctrl-F6 is 94 + 5 = 99; F11
// and F12 stand apart at 133 and 134.
std::vector<TypedKey> TypedKeys() {
  return {
      {"a", [](auto& t) { t.TypeText("a"); }, 'a', 0},
      {"Z", [](auto& t) { t.TypeText("Z"); }, 'Z', 0},
      {"e-acute", [](auto& t) { t.TypeText("\xC3\xA9"); }, 130, 0},
      {"euro then b",
       [](auto& t) {
         // The literal is split because a hex escape takes in all the hex digits that follow, and
         // 'b' is one: joined, the last escape would read as ACb.
         t.TypeText(
             "\xE2\x82\xAC"
             "b");
       },
       'b', 0},  // no euro on the PC
      {"Enter", [](auto& t) { Key(t, VTERM_KEY_ENTER); }, 13, 0},
      {"Esc", [](auto& t) { Key(t, VTERM_KEY_ESCAPE); }, 27, 0},
      {"Backspace", [](auto& t) { Key(t, VTERM_KEY_BACKSPACE); }, 8, 0},
      {"Tab", [](auto& t) { Key(t, VTERM_KEY_TAB); }, 9, 0},
      {"Shift-Tab", [](auto& t) { Key(t, VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, 0, 15},
      {"Ctrl-A", [](auto& t) { t.TypeBytes("\x01"); }, 1, 0},
      {"Ctrl-S", [](auto& t) { t.TypeBytes("\x13"); }, 19, 0},
      {"Ctrl-Z", [](auto& t) { t.TypeBytes("\x1a"); }, 26, 0},
      {"F1", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(1)); }, 0, 59},
      {"F5", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(5)); }, 0, 63},
      {"F10", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(10)); }, 0, 68},
      {"F11", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(11)); }, 0, 133},
      {"F12", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(12)); }, 0, 134},
      {"Shift-F1", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(1), VTERM_MOD_SHIFT); }, 0, 84},
      {"Shift-F10", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(10), VTERM_MOD_SHIFT); }, 0, 93},
      {"Ctrl-F1", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(1), VTERM_MOD_CTRL); }, 0, 94},
      {"Ctrl-F6", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(6), VTERM_MOD_CTRL); }, 0, 99},
      {"Alt-F1", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(1), VTERM_MOD_ALT); }, 0, 104},
      {"Alt-F10", [](auto& t) { Key(t, VTERM_KEY_FUNCTION(10), VTERM_MOD_ALT); }, 0, 113},
      {"Home", [](auto& t) { Key(t, VTERM_KEY_HOME); }, 0, 71},
      {"Up", [](auto& t) { Key(t, VTERM_KEY_UP); }, 0, 72},
      {"PgUp", [](auto& t) { Key(t, VTERM_KEY_PAGEUP); }, 0, 73},
      {"Left", [](auto& t) { Key(t, VTERM_KEY_LEFT); }, 0, 75},
      {"Right", [](auto& t) { Key(t, VTERM_KEY_RIGHT); }, 0, 77},
      {"End", [](auto& t) { Key(t, VTERM_KEY_END); }, 0, 79},
      {"Down", [](auto& t) { Key(t, VTERM_KEY_DOWN); }, 0, 80},
      {"PgDn", [](auto& t) { Key(t, VTERM_KEY_PAGEDOWN); }, 0, 81},
      {"Ins", [](auto& t) { Key(t, VTERM_KEY_INS); }, 0, 82},
      {"Del", [](auto& t) { Key(t, VTERM_KEY_DEL); }, 0, 83},
      {"Ctrl-Left", [](auto& t) { Key(t, VTERM_KEY_LEFT, VTERM_MOD_CTRL); }, 0, 115},
      {"Ctrl-Right", [](auto& t) { Key(t, VTERM_KEY_RIGHT, VTERM_MOD_CTRL); }, 0, 116},
      {"Shift-Up", [](auto& t) { Key(t, VTERM_KEY_UP, VTERM_MOD_SHIFT); }, 0, 72},
      {"Shift-Del", [](auto& t) { Key(t, VTERM_KEY_DEL, VTERM_MOD_SHIFT); }, 0, 83},
      {"Alt-A",
       [](auto& t) {
         // Split for the same reason, as 'a' is a hex digit too. Alt arrives as an Esc byte
         // directly before the character; 'X' below is no hex digit and needs no split.
         t.TypeBytes(
             "\x1b"
             "a");
       },
       0, 30},
      {"Alt-X", [](auto& t) { t.TypeBytes("\x1bX"); }, 0, 45},
      {"Alt-1",
       [](auto& t) {
         t.TypeBytes(
             "\x1b"
             "1");
       },
       0, 120},
      {"Esc after Alt-1", [](auto& t) { Key(t, VTERM_KEY_ESCAPE); }, 27, 0},
  };
}

class TerminalKeys : public ::testing::TestWithParam<bool> {};

TEST_P(TerminalKeys, ArriveAsThePcsPairs) {
  const bool poll = GetParam();
  const std::vector<TypedKey> keys = TypedKeys();
  ProbeRun run(25, 80);
  // The probe takes exactly this many keys and then ends by itself, which is why no closing "q" is
  // typed in this test.
  std::vector<std::string> args = {"--keys", std::to_string(keys.size())};
  // With --poll the probe asks KeyReady in a loop before it takes the key; without it TakeKey does
  // the waiting. Both ways must give the same pairs.
  if (poll) args.push_back("--poll");
  ASSERT_TRUE(run.Start(args));
  ASSERT_TRUE(run.WaitFor("drawn"));
  for (size_t i = 0; i < keys.size(); ++i) {
    keys[i].type(run.Term());
    // One key at a time, so that an Esc is never taken for the start of Alt.
    ASSERT_TRUE(run.Term().PumpUntil([&] { return run.KeyLines() > i; }, kTimeoutMs)) << keys[i].name;
    const std::string expected = "key " + std::to_string(keys[i].ch) + " " + std::to_string(keys[i].scan);
    std::vector<std::string> report = run.Report();
    std::vector<std::string> keyLines;
    for (const auto& l : report)
      if (l.rfind("key ", 0) == 0) keyLines.push_back(l);
    // The index is in range because the wait above returned only once the report held more than i
    // key lines, and the report only grows.
    EXPECT_EQ(keyLines[i], expected) << keys[i].name;
  }
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
  EXPECT_TRUE(run.HasLine("done"));
}

INSTANTIATE_TEST_SUITE_P(TakenAndPolled, TerminalKeys, ::testing::Values(false, true), [](const auto& param_info) {
  return param_info.param ? std::string("Polled") : std::string("Taken");
});

TEST(TerminalEnd, NormalEndRestoresModesAndLeavesTheLastScreen) {
  // The 30 rows leave space below the 25-row screen, so the checks can tell a prompt right below
  // the content from one at the foot of the terminal.
  ProbeRun run(30, 80);
  ASSERT_TRUE(run.Start({"--keys", "1"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // While playing the terminal is raw and on the alternate screen.
  EXPECT_EQ(run.Term().Modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_TRUE(run.Term().AltScreen());
  run.Term().TypeText("q");
  const int status = run.Term().WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectModesRestored(run.Term());
  EXPECT_FALSE(run.Term().AltScreen());
  // The last screen is on the normal screen, colours and all, and the
  // shell's prompt will come below it.
  EXPECT_EQ(run.Term().RowText(probe::kBlinkRow - 1), "BLINK");
  // Row 19's eleven box codes as UTF-8. In this locale the double corners and lines keep their own
  // glyphs, unlike in the run with LC_ALL=C.
  EXPECT_EQ(run.Term().RowText(18), "\u250C\u2500\u2510\u2554\u2550\u2557\u2502\u2551\u2588\u2592\u00E9");
  // Background 4 is the fifth row of the colour grid, row 9 counted from 0, and foreground 15 its
  // last column.
  const ptytest::Cell red = run.Term().CellAt(probe::kColourTop - 1 + 4, 15);  // white on red
  EXPECT_TRUE(CloseColour(XtermRgb(red.fgIndex), kPcRgb[15]));
  EXPECT_TRUE(CloseColour(XtermRgb(red.bgIndex), kPcRgb[4]));
  // The prompt comes right below the lower of the last row that shows
  // anything (19) and the cursor's row (20, column 10), not below 25 rows.
  EXPECT_EQ(run.Term().CursorRow(), 20);
  EXPECT_EQ(run.Term().CursorCol(), 0);
  EXPECT_TRUE(run.Term().CursorVisible());
}

struct EndingCase {
  const char* name;
  int sig;  // 0: Ctrl-C typed
  // The exit code is 128 plus the signal's number, as shells report it: SIGINT is 2 and gives 130,
  // SIGTERM is 15 and gives 143. A typed Ctrl-C counts as SIGINT.
  int exitCode;
};

class TerminalEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TerminalEnding, EndsTheRunAndGivesTheTerminalBack) {
  const EndingCase c = GetParam();
  ProbeRun run(25, 80);
  // A hundred keys are asked for and none is typed, so the probe is still waiting when the ending
  // comes. The block cursor gives the run a shape that must be reset afterwards.
  ASSERT_TRUE(run.Start({"--keys", "100", "--cursor", "0", "7"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  // Shows that the host did change the modes; otherwise the check that they were restored would
  // pass without proving anything.
  ASSERT_NE(run.Term().Modes().c_lflag & ICANON, run.Term().StartModes().c_lflag & ICANON);
  if (c.sig == 0)
    run.Term().TypeBytes("\x03");
  else
    run.Term().Signal(c.sig);
  const int status = run.Term().WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
  // The probe writes this line where it catches pc::RunEnded, so finding it shows that the run
  // unwound through the host and did not end inside a signal handler.
  EXPECT_TRUE(run.HasLine("ended " + std::to_string(c.exitCode) + " " +
                          (c.sig == SIGTERM   ? "terminated"
                           : c.sig == SIGHUP  ? "the terminal hung up"
                           : c.sig == SIGQUIT ? "quit"
                                              : "interrupted")));
  ExpectModesRestored(run.Term());
  EXPECT_FALSE(run.Term().AltScreen());
  EXPECT_TRUE(run.Term().CursorVisible());
  EXPECT_NE(run.Term().Output().rfind("\x1b[0 q"), std::string::npos) << "shape not reset";
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalEnding,
                         ::testing::Values(EndingCase{"CtrlC", 0, 130}, EndingCase{"SIGINT", SIGINT, 130},
                                           EndingCase{"SIGTERM", SIGTERM, 143}, EndingCase{"SIGHUP", SIGHUP, 129},
                                           EndingCase{"SIGQUIT", SIGQUIT, 131}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A crash of the player itself: the terminal is given back from the signal
// handler, and the player dies by the signal all the same (so its core
// dump, where one is allowed, and the shell's report still come).
class TerminalCrash : public ::testing::TestWithParam<int> {};

TEST_P(TerminalCrash, GivesTheTerminalBackAndDiesByTheSignal) {
  // Resource limits are inherited across fork and exec, so lowering the limit here, before Start,
  // keeps the crashing probe from leaving a core file. It stays lowered for the rest of this test
  // process.
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "100", "--cursor", "0", "7"}));
  ASSERT_TRUE(run.WaitFor("drawn"));
  ASSERT_TRUE(run.Term().AltScreen());
  run.Term().Signal(GetParam());
  const int status = run.Term().WaitExit(kTimeoutMs);
  // The probe must die by the signal itself; a handler that cleaned up and called exit would give
  // WIFEXITED instead.
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam());
  ExpectModesRestored(run.Term());
  EXPECT_FALSE(run.Term().AltScreen());
  EXPECT_TRUE(run.Term().CursorVisible());
  EXPECT_FALSE(run.HasLine("ended"));
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalCrash, ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const auto& param_info) { return std::string(sigabbrev_np(param_info.param)); });

TEST(TerminalEnding, ASecondSignalGivesTheTerminalBackEvenWhenTheRunIsStuck) {
  ProbeRun run(25, 80);
  // After "stuck" the probe loops on pause(), which returns once a handler has run and is then
  // called again, so the first signal alone does not end it.
  ASSERT_TRUE(run.Start({"--stuck", "--cursor", "0", "7"}));
  ASSERT_TRUE(run.WaitFor("stuck"));
  // The first asks the run to end at the host's next call, which never
  // comes; the second ends it from the signal handler.
  run.Term().Signal(SIGTERM);
  run.Term().Signal(SIGHUP);
  const int status = run.Term().WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  // Both signals can be pending at once, and the order in which they are then delivered is not
  // fixed, so either one may be the last and give the exit code.
  EXPECT_TRUE(WEXITSTATUS(status) == 128 + SIGTERM || WEXITSTATUS(status) == 128 + SIGHUP) << WEXITSTATUS(status);
  ExpectModesRestored(run.Term());
  EXPECT_FALSE(run.Term().AltScreen());
  EXPECT_TRUE(run.Term().CursorVisible());
  EXPECT_FALSE(run.HasLine("ended"));
}

TEST(TerminalSize, TooSmallATerminalShowsAMessageUntilItGrows) {
  ProbeRun run(20, 60);
  ASSERT_TRUE(run.Start({"--keys", "1"}));
  // "drawn" comes even though the screen does not fit, since Present returns with the message up
  // instead of waiting for the terminal to grow.
  ASSERT_TRUE(run.WaitFor("drawn"));
  std::string all;
  for (int row = 0; row < 20; ++row) all += run.Term().RowText(row) + "\n";
  // The message has to name the present size and the needed one, both as columns by rows.
  EXPECT_NE(all.find("60x20"), std::string::npos) << all;
  EXPECT_NE(all.find("80x25"), std::string::npos) << all;
  run.Term().Resize(25, 80);
  ASSERT_TRUE(run.Term().PumpUntil([&] { return run.Term().RowText(probe::kBlinkRow - 1) == "BLINK"; }, kTimeoutMs));
  run.Term().PumpUntilQuiet(50, kTimeoutMs);
  // Codes 65 to 90, the capital letters, stand in the second row from column 1, because code 64
  // opens that row.
  for (int code = 65; code < 91; ++code) EXPECT_EQ(run.Term().CellAt(1, code - 64).ch, static_cast<char32_t>(code));
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

TEST(TerminalAside, ComingBackFromAChildProgramRedrawsEverything) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--keys", "1", "--aside"}));
  // The probe reports "back" after ComeBack and presents nothing more, so whatever is on view from
  // here on was redrawn by the host itself.
  ASSERT_TRUE(run.WaitFor("back"));
  EXPECT_TRUE(run.Term().AltScreen());
  EXPECT_EQ(run.Term().RowText(probe::kBlinkRow - 1), "BLINK");
  EXPECT_EQ(run.Term().CellAt(18, 0).ch, U'\u250C');
  EXPECT_EQ(run.Term().CellAt(1, 1).ch, U'A');
  EXPECT_EQ(run.Term().CursorRow(), 19);
  EXPECT_EQ(run.Term().CursorCol(), 9);
  // The child's output went to the normal screen, not into the picture.
  EXPECT_NE(run.Term().Output().find("child was here"), std::string::npos);
  // The keypad is the host's again: cursor and function keys still arrive.
  run.Term().TypeKey(VTERM_KEY_FUNCTION(1));
  // F1 is the single key the probe waits for, so it also ends the run, and its pair is then looked
  // up in the report.
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
  EXPECT_TRUE(run.HasLine("key 0 59"));
}

}  // namespace

namespace {

// Each change reaches the terminal whole: after every step, the screen the
// terminal shows is the one presented, the cursor where it was put.
TEST(TerminalScreen, EveryStepShowsExactlyThePresentedScreen) {
  // StepScreen chooses the kind of change by step % 6, so 36 steps go through the six kinds six
  // times.
  constexpr int kSteps = 36;
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--steps", std::to_string(kSteps)}));
  uint8_t cells[4000];
  probe::BuildScreen(cells);
  for (int step = 1; step <= kSteps; ++step) {
    // The test applies the same changes to a buffer of its own. The random values are seeded from
    // the step number alone, so both sides get the same cells as long as the steps are applied in
    // order from the same first screen.
    probe::StepScreen(cells, step);
    std::string why;
    // The screen is compared again as output arrives, so a half-drawn step merely delays the
    // result. The report line is needed as well, since a screen could match before the probe has
    // got past Present.
    const bool shown = run.Term().PumpUntil(
        [&] { return run.HasLine("step " + std::to_string(step)) && ShowsScreen(run.Term(), cells, why); }, kTimeoutMs);
    ASSERT_TRUE(shown) << "step " << step << ": " << why;
    // The probe sets row step % 25 + 1 and column step % 80 + 1 from 1; from 0, step 30 gives row
    // 5, column 30.
    EXPECT_EQ(run.Term().CursorRow(), step % 25) << "step " << step;
    EXPECT_EQ(run.Term().CursorCol(), step % 80) << "step " << step;
    // The probe waits for a key after each step, so the next change cannot be drawn over this one
    // before it has been checked.
    run.Term().TypeText(" ");
  }
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

// A wipe's 80 steps a millisecond apart are gathered into a few writes: the
// terminal ends on the last step.
TEST(TerminalScreen, AWipeOfMillisecondStepsEndsOnItsLastStep) {
  ProbeRun run(25, 80);
  ASSERT_TRUE(run.Start({"--wipe", "--keys", "1"}));
  uint8_t from[4000];
  uint8_t to[4000];
  probe::BuildScreen(from);
  // Builds the wipe's target as the probe does, and must stay in step with it: the cells in
  // reverse order, so cell 0 gets cell 1999, with the lowest bit of both colours flipped, which
  // turns 07h into 16h.
  for (int i = 0; i < 2000; ++i) {
    to[i * 2] = from[(1999 - i) * 2];
    to[i * 2 + 1] = static_cast<uint8_t>(from[(1999 - i) * 2 + 1] ^ 0x11);
  }
  std::string why;
  // At step 80 the wipe takes all 80 columns from the target, so the final screen must equal it in
  // full; the steps between are not checked.
  ASSERT_TRUE(
      run.Term().PumpUntil([&] { return run.HasLine("wiped") && ShowsScreen(run.Term(), to, why); }, kTimeoutMs))
      << why;
  run.Term().TypeText("q");
  EXPECT_EQ(run.Term().WaitExit(kTimeoutMs), 0);
}

}  // namespace
