// Terminal recordings: the shared screen renderer read back by a terminal
// emulator, the asciicast file's form, and whole playbacks played back by
// the asciinema command.
#include <gtest/gtest.h>
#include <vterm.h>

#include <random>

#include "hosts/common/ansi_screen.h"
#include "hosts/export/cast_writer.h"
#include "loomer/build/build.h"
#include "pc/cp437.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

using Screen = std::array<uint8_t, 4000>;

// The cell as an emulator shows it, against what the PC cell asks for.
struct SeenCell {
  // The defaults match no real cell: ch 0 is no shown character, and -1 stands for a colour
  // without a palette index, while expected colours are 0 to 15.
  char32_t ch = 0;
  int fg = -1, bg = -1;
  bool blink = false;
};

// Returns "" when the cell matches, else a message for the test log. The low four bits of attr are
// the foreground, bits 4 to 6 the background and bit 7 blinking: 0xCE gives PC colours 14 on 4, so
// ANSI 11 on 1, blinking.
std::string Expectation(uint8_t code, uint8_t attr, const SeenCell& seen, int col, int row) {
  const char32_t ch = pc::Cp437ToUnicode(code);
  const int fg = ansiscreen::AnsiColour(attr & 15);
  const int bg = ansiscreen::AnsiColour((attr >> 4) & 7);
  const bool blink = (attr & 0x80) != 0;
  if (seen.ch == ch && seen.fg == fg && seen.bg == bg && seen.blink == blink) return "";
  return "(" + std::to_string(col) + "," + std::to_string(row) + ") code " + std::to_string(code) + " attr " +
         std::to_string(attr) + ": shows U+" + std::to_string(seen.ch) + " fg " + std::to_string(seen.fg) + " bg " +
         std::to_string(seen.bg) + (seen.blink ? " blinking" : "");
}

// An in-process emulator of 80 x 25.
class Emulator {
 public:
  Emulator() {
    // libvterm takes rows before columns here.
    vt_ = vterm_new(25, 80);
    // Without UTF-8 input the box and shade characters would be read as separate bytes.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen layer too: screen_ was obtained from vt_ and belongs to it.
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  // Takes PC positions counted from 1; libvterm counts from 0 and wants the row first.
  SeenCell At(int col, int row) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
    SeenCell c;
    // An erased cell holds no character in libvterm but looks blank, so it counts as a space.
    c.ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
    // A direct RGB colour has no index and becomes -1, so a cell passes only if the renderer chose
    // its colour from the palette.
    c.fg = VTERM_COLOR_IS_INDEXED(&raw.fg) ? raw.fg.indexed.idx : -1;
    c.bg = VTERM_COLOR_IS_INDEXED(&raw.bg) ? raw.bg.indexed.idx : -1;
    c.blink = raw.attrs.blink;
    return c;
  }
  // The first cell that does not show as the screen asks, or "".
  std::string Differences(const Screen& cells) const {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        // Two bytes a cell, character then attribute, row by row: column 10 of row 3 is at (2 * 80
        // + 9) * 2 = 338.
        const int at = ((row - 1) * 80 + col - 1) * 2;
        const std::string d = Expectation(cells[at], cells[at + 1], At(col, row), col, row);
        if (!d.empty()) return d;
      }
    return "";
  }
  // Counted from 0, unlike At, so callers take 1 off the PC position before comparing.
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The PC has blue in bit 0 and red in bit 2, ANSI the other way round; green and the bright bit
// stay. So brown 6 becomes 3 and yellow 14 becomes 11.
TEST(AnsiScreenTest, PcColoursBecomeAnsiColours) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pcColour = 0; pcColour < 16; ++pcColour)
    EXPECT_EQ(ansiscreen::AnsiColour(pcColour), expected[pcColour]) << pcColour;
}

// Each sequence starts with a reset, so blinking does not carry over from the cell before. 0x1E is
// PC 14 on 1, ANSI 11 on 4: bright foregrounds count from 90, giving 93, and backgrounds from 40,
// giving 44.
TEST(AnsiScreenTest, SgrForAttributes) {
  const std::pair<uint8_t, std::string> cases[] = {
      {0x07, "\x1b[0;37;40m"},   {0x1E, "\x1b[0;93;44m"}, {0x60, "\x1b[0;30;43m"},
      {0xCF, "\x1b[0;97;41;5m"}, {0x78, "\x1b[0;90;47m"}, {0x00, "\x1b[0;30;40m"},
  };
  for (const auto& [attr, sgr] : cases) EXPECT_EQ(ansiscreen::SgrFor(attr), sgr) << int(attr);
}

// The cases keep reverse video (0x70) and blinking (0x87), turn the four blank attributes black,
// and drop other backgrounds: 0x1F becomes 0x0F.
TEST(AnsiScreenTest, MonochromeAttributesAsColour) {
  const std::pair<uint8_t, uint8_t> cases[] = {
      {0x00, 0x00}, {0x08, 0x00}, {0x80, 0x00}, {0x88, 0x00}, {0x07, 0x07}, {0x0F, 0x0F}, {0x01, 0x07},
      {0x09, 0x0F}, {0x70, 0x70}, {0xF0, 0xF0}, {0x87, 0x87}, {0x1F, 0x0F}, {0x77, 0x07},
  };
  for (const auto& [mono, colour] : cases) EXPECT_EQ(ansiscreen::MonoAsColour(mono), colour) << int(mono);
}

// The last two values are the start and end lines of the cursor's shape. Bit 0x20 in the start
// hides it, and so does a start past the end, as in 8 to 7.
TEST(AnsiScreenTest, CursorShapes) {
  EXPECT_TRUE(ansiscreen::CursorShown(pc::CursorState{1, 1, 6, 7}));
  EXPECT_TRUE(ansiscreen::CursorShown(pc::CursorState{1, 1, 0, 7}));
  EXPECT_FALSE(ansiscreen::CursorShown(pc::CursorState{1, 1, 0x20, 7}));
  EXPECT_FALSE(ansiscreen::CursorShown(pc::CursorState{1, 1, 8, 7}));
}

// shown remembers what the emulator has already been sent, so the two must live and advance
// together; a lost update would leave old cells standing and show up in a later step.
TEST(AnsiScreenTest, EveryUpdateLeavesTheEmulatorShowingTheScreen) {
  // The fixed seed makes a failing step repeatable.
  std::mt19937 random(1234);
  Emulator term;
  ansiscreen::ShownScreen shown;
  Screen cells{};
  // 2000 cells run through all 256 values, so the first update covers every character code and
  // every attribute.
  for (int i = 0; i < 2000; ++i)
    cells[i * 2] = static_cast<uint8_t>(i % 256), cells[i * 2 + 1] = static_cast<uint8_t>(i % 256);
  for (int step = 0; step < 30; ++step) {
    const pc::CursorState cursor{1 + step * 7 % 80, 1 + step % 25, 6, 7};
    term.Feed(ansiscreen::RenderUpdate(shown, cells.data(), cursor));
    // Stops at the first bad step, since later updates build on this one.
    ASSERT_EQ(term.Differences(cells), "") << "after step " << step;
    EXPECT_EQ(term.Cursor().col, cursor.col - 1);
    EXPECT_EQ(term.Cursor().row, cursor.row - 1);
    // Change a few cells, the last cell of rows among them.
    for (int n = 0; n < 1 + step % 9; ++n) {
      // Every third step first changes the last column, where a terminal may wrap. Step 24 gives
      // 80 * 25 - 1 = 1999, the bottom right corner, where a careless write would scroll the
      // screen.
      const int cell = (step % 3 == 0 && n == 0) ? 80 * (1 + step % 25) - 1 : static_cast<int>(random() % 2000);
      cells[cell * 2] = static_cast<uint8_t>(random());
      cells[cell * 2 + 1] = static_cast<uint8_t>(random());
    }
  }
}

TEST(AnsiScreenTest, OnlyWhatChangedIsSent) {
  ansiscreen::ShownScreen shown;
  Screen cells{};
  for (int i = 0; i < 2000; ++i) cells[i * 2] = ' ', cells[i * 2 + 1] = 0x07;
  const pc::CursorState cursor{5, 5, 6, 7};
  const std::string first = ansiscreen::RenderUpdate(shown, cells.data(), cursor);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  // Nothing changed, so nothing is sent, not even a cursor move.
  EXPECT_EQ(ansiscreen::RenderUpdate(shown, cells.data(), cursor), "");
  cells[(2 * 80 + 9) * 2] = 'Q';
  // The cell at row 3, column 10 is reached, coloured and written, then the cursor goes back to
  // its own place.
  EXPECT_EQ(ansiscreen::RenderUpdate(shown, cells.data(), cursor), "\x1b[3;10H\x1b[0;37;40mQ\x1b[5;5H");
  EXPECT_EQ(ansiscreen::RenderUpdate(shown, cells.data(), pc::CursorState{5, 5, 0x20, 7}), "\x1b[?25l");
  // A hidden cursor's moves are still sent; the sequence has row before column, so column 6 of row
  // 5 is 5;6.
  EXPECT_EQ(ansiscreen::RenderUpdate(shown, cells.data(), pc::CursorState{6, 5, 0x20, 7}), "\x1b[5;6H");
}

TEST(CastFormTest, JsonStringsAndEvents) {
  EXPECT_EQ(exporthost::JsonString("a\"b\\c\x1b[0m\n\x7f\xe2\x95\x90"),
            "\"a\\\"b\\\\c\\u001b[0m\\u000a\\u007f\xe2\x95\x90\"");
  // Times come in milliseconds and are written as seconds with exactly three decimals, the form
  // EventsOf insists on.
  EXPECT_EQ(exporthost::CastEvent(0, "x"), "[0.000, \"o\", \"x\"]");
  EXPECT_EQ(exporthost::CastEvent(12345, ""), "[12.345, \"o\", \"\"]");
  EXPECT_EQ(exporthost::CastEvent(7, "x"), "[0.007, \"o\", \"x\"]");
}

TEST(CastFormTest, TheHeaderHasThePcPaletteInTerminalOrder) {
  const std::string header = exporthost::CastHeader();
  EXPECT_NE(header.find("\"version\": 2"), std::string::npos);
  EXPECT_NE(header.find("\"width\": 80"), std::string::npos);
  EXPECT_NE(header.find("\"height\": 25"), std::string::npos);
  // ANSI yellow (3) is the PC's brown, ANSI blue (4) the PC's blue.
  EXPECT_NE(header.find("\"palette\": \"#000000:#aa0000:#00aa00:#aa5500:#0000aa:#aa00aa:#00aaaa:#aaaaaa:"
                        "#555555:#ff5555:#55ff55:#ffff55:#5555ff:#ff55ff:#55ffff:#ffffff\""),
            std::string::npos)
      << header;
}

struct CastEventLine {
  int64_t ms = -1;
  std::string data;  // the JSON string as written
};

// Skips the header line and reads one event from each line after it. A malformed line gives an
// empty list rather than a partial one, so callers check the size before they use the events.
std::vector<CastEventLine> EventsOf(const std::string& cast) {
  std::vector<CastEventLine> events;
  size_t at = cast.find('\n');
  while (at != std::string::npos && at + 1 < cast.size()) {
    const size_t end = cast.find('\n', at + 1);
    const std::string line = cast.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    // Moves on before the empty-line check, which would otherwise loop forever; after a last line
    // without a newline it ends the loop.
    at = end;
    if (line.empty()) continue;
    CastEventLine e;
    const size_t comma = line.find(',');
    if (line[0] != '[' || comma == std::string::npos) return {};
    const std::string seconds = line.substr(1, comma - 1);
    const size_t dot = seconds.find('.');
    // Exactly three digits must follow the dot, so they can be read as milliseconds: 12.345 gives
    // 12 * 1000 + 345 = 12345.
    if (dot == std::string::npos || seconds.size() - dot != 4) return {};
    e.ms = std::stoll(seconds.substr(0, dot)) * 1000 + std::stoll(seconds.substr(dot + 1));
    // Keeps the event code, the text and the closing bracket, still escaped, so searches in data
    // must use the JSON spelling.
    e.data = line.substr(comma + 1);
    events.push_back(e);
  }
  return events;
}

// The frames bring in what a recording could get wrong: shades and box lines, typed text, a hidden
// cursor (shape 32 is 0x20), a blinking fill, and a fill that reaches the bottom right corner.
constexpr const char* kCastShow = R"(
[presentation]
name = "CAST"

[[section]]
[[section.frame]]
type = "T"
wait = 1.5
attr = "yellow on blue"
screen = "The first frame ░▒▓ ╔═╗"

[[section.frame]]
label = "second"
type = "A"
screen = "Typed:"
text = "hello there"
typed = true
typing_speed = 95
cursor = [8, 1]
text_attr = "light green on black"

[[section.frame]]
label = "third"
type = "S"
key = "Y"
cursor_shape = [32, 0]
fill = [ { rect = [10, 5, 40, 12], attr = 0xCE, char = "▒" },
         { rect = [1, 25, 80, 25], attr = "black on brown", char = "▄" } ]
screen = "Press Y"
)";

// asciinema cat of the file, read back by an emulator.
void PlayBack(const std::string& castPath, ptytest::PtyTerminal& term) {
  // The UTF-8 locale lets the command print the characters beyond ASCII.
  ASSERT_TRUE(term.Start({"/usr/bin/asciinema", "cat", castPath}, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"}));
  const int status = term.WaitExit(60000);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "asciinema cat: " << status << "\n" << term.Output();
}

TEST(CastPlaybackTest, AsciinemaReproducesTheFinalScreenAndTheVirtualClock) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(kCastShow, dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  // Enter comes 10000 ms in, long after the first frame's 1.5 s, and brings on the third frame,
  // which then waits for Y.
  run.keys = "+10000 Enter +3000 Y";
  run.hostOptions = {"--record-cast", dir.File("play.cast")};
  run.playerArgs = {"CAST", "L"};
  const PlayerResult r = RunPlayer(run);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;

  ptytest::PtyTerminal term(25, 80);
  PlayBack(dir.File("play.cast"), term);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const int at = ((row - 1) * 80 + col - 1) * 2;
      const ptytest::Cell c = term.CellAt(row - 1, col - 1);
      // Put into the same form as the in-process emulator's cells, so Expectation judges both.
      const SeenCell seen{c.ch, c.fgIndex, c.bgIndex, c.blink};
      ASSERT_EQ(Expectation(r.finalScreen[at], r.finalScreen[at + 1], seen, col, row), "");
    }
  // The player puts the cursor's shape back as it leaves.
  EXPECT_TRUE(term.CursorVisible());

  // Events follow the presentation's clock: the first screen at 0, the
  // third frame's when it was read, the end at the run's end.
  const std::vector<CastEventLine> events = EventsOf(dir.Read("play.cast"));
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().ms, 0);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].ms, events[i].ms);
  EXPECT_EQ(events.back().ms, r.First("exit")->t);
  int64_t pressY = -1;
  // Only the first match counts; later events may draw the text again.
  for (const CastEventLine& e : events)
    if (e.data.find("Press Y") != std::string::npos && pressY < 0) pressY = e.ms;
  int64_t thirdRead = -1;
  for (const TraceEvent& e : r.Events("frame"))
    if (e.Num("pos") == built.labels.at("third").second) thirdRead = e.t;
  EXPECT_EQ(thirdRead, 10000);
  EXPECT_EQ(pressY, thirdRead);
  // The third frame hides the cursor.
  bool hidden = false;
  for (const CastEventLine& e : events)
    if (e.ms == thirdRead && e.data.find("\\u001b[?25l") != std::string::npos) hidden = true;
  EXPECT_TRUE(hidden);
}

// Timed frames only, so the run on a terminal ends without a key. The waits add up to 0.5 s.
constexpr const char* kShortShow = R"(
[presentation]
name = "SHORT"

[[section]]
[[section.frame]]
type = "T"
wait = 0.3
attr = "white on magenta"
screen = "Recorded on a terminal ▒▓"

[[section.frame]]
type = "T"
wait = 0.2
fill = [ { rect = [1, 10, 80, 14], attr = "yellow on brown", char = "░" } ]
screen = "The second frame"
)";

TEST(CastPlaybackTest, TheTerminalHostRecordsTheSameBytesOnItsRealClock) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(kShortShow, dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  // The same presentation headless, for the bytes and the final screen.
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--record-cast", dir.File("headless.cast")};
  run.playerArgs = {"SHORT", "L"};
  const PlayerResult headless = RunPlayer(run);
  ASSERT_EQ(headless.exitCode, 0) << headless.stderrText;

  {
    ptytest::PtyTerminal player(25, 80);
    // The real program on a pseudo-terminal; sound is off and SDL has its dummy driver, so no
    // audio device is needed.
    ASSERT_TRUE(player.Start({LL_PLAYER_PATH, "--no-sound", "--record-cast", dir.File("terminal.cast"), "SHORT", "L"},
                             {"SDL_AUDIODRIVER=dummy"}, dir.Path()));
    const int status = player.WaitExit(60000);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<CastEventLine> onTerminal = EventsOf(dir.Read("terminal.cast"));
  const std::vector<CastEventLine> virtualTime = EventsOf(dir.Read("headless.cast"));
  ASSERT_EQ(onTerminal.size(), virtualTime.size());
  // Only the data is compared, as the times come from different clocks.
  for (size_t i = 0; i < onTerminal.size(); ++i) EXPECT_EQ(onTerminal[i].data, virtualTime[i].data) << "event " << i;
  // Real time: the waits took at least as long as they say.
  ASSERT_FALSE(onTerminal.empty());
  // 300 + 200 ms of waits; there is no upper limit, because a busy machine may take longer.
  EXPECT_GE(onTerminal.back().ms, 500);
  for (size_t i = 1; i < onTerminal.size(); ++i) EXPECT_LE(onTerminal[i - 1].ms, onTerminal[i].ms);

  ptytest::PtyTerminal term(25, 80);
  PlayBack(dir.File("terminal.cast"), term);
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const int at = ((row - 1) * 80 + col - 1) * 2;
      const ptytest::Cell c = term.CellAt(row - 1, col - 1);
      // The headless run's final screen is the reference for the terminal's recording.
      ASSERT_EQ(Expectation(headless.finalScreen[at], headless.finalScreen[at + 1],
                            SeenCell{c.ch, c.fgIndex, c.bgIndex, c.blink}, col, row),
                "");
    }
}

// The presentation does not exist either, so finding the recording's path in the message shows
// that this failure is the one reported.
TEST(CastPlaybackTest, AnUnwritableRecordingEndsTheStartWithAMessage) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--record-cast", "/nonexistent/dir/x.cast"};
  run.playerArgs = {"NOTHERE"};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 64);
  EXPECT_NE(r.stderrText.find("/nonexistent/dir/x.cast"), std::string::npos);
}

}  // namespace
