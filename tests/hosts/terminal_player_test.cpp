// The lessonloom program itself on the terminal host, in a pseudo-terminal:
// the tour's title comes up in its colours, F10 (its exit key) ends the
// run, and the terminal is given back with the last screen left on it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <vterm_keycodes.h>

#include <csignal>
#include <functional>
#include <cstring>
#include <regex>
#include <string>

#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

constexpr int kTimeoutMs = 20000;

std::string ScreenText(const ptytest::PtyTerminal& term) {
  std::string text;
  for (int row = 0; row < term.Rows(); ++row) text += term.RowText(row) + "\n";
  return text;
}

TEST(TerminalPlayer, PlaysTheTourAndLeavesOnItsExitKey) {
  TempDir dir;
  const loomer::BuildResult built =
      loomer::BuildFile(std::string(LL_SOURCE_DIR) + "/samples/demo/demo.toml", dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ptytest::PtyTerminal term(30, 80);
  // The speaker sounds through the audio library's paced silent device, so
  // the live sound path runs without a sound card (and quietly where there
  // is one).
  ASSERT_TRUE(term.Start(
      {LL_PLAYER_PATH, "DEMO", "L"},
      {"COMSPEC=" + std::string(LL_SOURCE_DIR) + "/samples/demo/interpreter", "SDL_AUDIODRIVER=dummy"}, dir.Path()));
  const char* kTitle = "L E S S O N L O O M";
  ASSERT_TRUE(term.PumpUntil([&] { return ScreenText(term).find(kTitle) != std::string::npos; }, kTimeoutMs))
      << ScreenText(term);
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(term.Modes().c_lflag & (ICANON | ECHO), 0u);
  // Yellow on magenta, as the frame says (magenta AA00AA is 127, yellow 227
  // in the 256-colour palette).
  const int row = 6 + (30 - 25) / 2;  // the screen stands centred in the 30 rows
  const int col = static_cast<int>(term.RowText(row).find('L'));
  ASSERT_GE(col, 0);
  EXPECT_EQ(term.CellAt(row, col).fgIndex, 227);
  EXPECT_EQ(term.CellAt(row, col).bgIndex, 127);
  // Nothing but the picture: no stray messages (from sound, say) over it.
  EXPECT_EQ(ScreenText(term).find("ALSA"), std::string::npos);

  // Keys typed while a frame comes up are thrown away (as the player always
  // has), so F10 is pressed again until the frame is waiting.
  int status = -1;
  for (int tries = 0; tries < 40 && status == -1; ++tries) {
    term.TypeKey(VTERM_KEY_FUNCTION(10));
    status = term.WaitExit(500);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(term.CursorVisible());
  const termios now = term.Modes();
  EXPECT_EQ(now.c_lflag, term.StartModes().c_lflag);
  EXPECT_EQ(now.c_iflag, term.StartModes().c_iflag);
  EXPECT_EQ(now.c_oflag, term.StartModes().c_oflag);
  // The last screen stays, the prompt's line below it.
  EXPECT_NE(ScreenText(term).find("F10"), std::string::npos) << ScreenText(term);
  EXPECT_EQ(term.CursorRow(), 25);
}

TEST(TerminalPlayer, ACommandFrameGivesTheChildTheTerminalAndRepaintsAfter) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "CMD"
    [[section]]
    [[section.frame]]
    type = "R"
    screen = "Before the command"
    text = "echo CHILD-WAS-HERE"
    [[section.frame]]
    type = "A"
    screen = "After the command"
    next = "end"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "CMD", "L"},
                         {"COMSPEC=" + std::string(LL_SOURCE_DIR) + "/samples/demo/interpreter"}, dir.Path()));
  // The interpreter asks for Enter on the normal screen, below what the
  // command wrote.
  ASSERT_TRUE(term.PumpUntil([&] { return ScreenText(term).find("Press Enter") != std::string::npos; }, kTimeoutMs))
      << ScreenText(term);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_NE(ScreenText(term).find("CHILD-WAS-HERE"), std::string::npos);
  // The child reads the terminal in its usual modes.
  EXPECT_NE(term.Modes().c_lflag & ICANON, 0u);
  term.TypeBytes("\r");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "After the command"; }, kTimeoutMs)) << ScreenText(term);
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(ScreenText(term).find("CHILD-WAS-HERE"), std::string::npos);
  int status = -1;
  for (int tries = 0; tries < 40 && status == -1; ++tries) {
    term.TypeText(" ");
    status = term.WaitExit(500);
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Command frames without a command never look at the keyboard: Ctrl-C must
// reach frames that loop through them all the same.
TEST(TerminalPlayer, CtrlCEndsFramesThatLoopWithoutEverWaiting) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "SPIN"
    [[section]]
    [[section.frame]]
    label = "a"
    type = "R"
    next = "b"
    screen = "Round"
    [[section.frame]]
    label = "b"
    type = "R"
    next = "a"
    screen = "and round"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "SPIN", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return term.AltScreen(); }, kTimeoutMs));
  term.TypeBytes("\x03");
  const int status = term.WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
}

// ---- what stays after the run, and the terminal's size ----

int ExitStatusAfter(ptytest::PtyTerminal& term) {
  const int status = term.WaitExit(kTimeoutMs);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TerminalPlayer, ANameNotFoundEndsWithItsLinesRightAboveThePrompt) {
  TempDir dir;
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "NOFILE"}, {}, dir.Path()));
  EXPECT_EQ(ExitStatusAfter(term), 2);
  term.PumpUntilQuiet(100, 2000);
  EXPECT_FALSE(term.AltScreen());
  // The player's own lines (an empty one, the message, an empty one), its
  // one line on the standard error, and the prompt's line: nothing scrolled
  // away in 25 rows.
  EXPECT_EQ(term.RowText(0), "");
  EXPECT_EQ(term.RowText(1), "Sorry ... that file was not found!");
  EXPECT_EQ(term.RowText(2), "");
  EXPECT_EQ(term.RowText(3), "lessonloom: NOFILE: not found (nor NOFILE.!00)");
  EXPECT_EQ(term.CursorRow(), 4);
  EXPECT_EQ(term.CursorCol(), 0);
}

// A terminal whose description cannot place the cursor (an editor's shell
// buffer says TERM=dumb) would show a stream of escapes: the player says so
// and leaves it as it was, with nothing else written to it.
TEST(TerminalPlayer, ATerminalThatCannotMoveTheCursorIsRefusedWithItsReason) {
  TempDir dir;
  const loomer::BuildResult built =
      loomer::BuildFile(std::string(LL_SOURCE_DIR) + "/samples/demo/demo.toml", dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "DEMO", "L"}, {"TERM=dumb"}, dir.Path()));
  EXPECT_EQ(ExitStatusAfter(term), 68);
  term.PumpUntilQuiet(100, 2000);
  EXPECT_EQ(term.Output(),
            "lessonloom: cannot use this terminal (TERM=dumb: it cannot move the cursor); use --headless or "
            "--window\r\n");
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
  EXPECT_EQ(term.Modes().c_iflag, term.StartModes().c_iflag);
}

// A TERM this system's terminal database lacks (as newer terminal emulators
// set it): a terminal that answers as an xterm does is played as one, with
// a one-line note; one that does not answer is refused with what to do.
constexpr char kUnknownTerm[] = "TERM=lessonloom-unknown-term";

TEST(TerminalPlayer, AnUnknownTermThatAnswersAsAnXtermIsPlayedAsOneWithANote) {
  TempDir dir;
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "KNOWN"
    [[section]]
    [[section.frame]]
    type = "A"
    attr = "yellow on blue"
    screen = "Played all the same"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "KNOWN", "L"}, {kUnknownTerm}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "Played all the same"; }, kTimeoutMs))
      << ScreenText(term);
  EXPECT_TRUE(term.AltScreen());
  term.TypeText(" ");
  EXPECT_EQ(ExitStatusAfter(term), 0);
  EXPECT_EQ(term.Output().rfind("\x1b[c", 0), 0u);  // it asked first
  EXPECT_NE(term.Output().find("lessonloom: TERM=lessonloom-unknown-term is not in this system's terminal database; "
                               "the terminal answers as an xterm does, so it is played as xterm-256color\r\n"),
            std::string::npos)
      << term.Output();
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
}

TEST(TerminalPlayer, AnUnknownTermThatDoesNotAnswerIsRefusedWithWhatToDo) {
  TempDir dir;
  ptytest::PtyTerminal term(25, 80);
  term.SetAnswering(false);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "KNOWN", "L"}, {kUnknownTerm}, dir.Path()));
  EXPECT_EQ(ExitStatusAfter(term), 68);
  term.PumpUntilQuiet(100, 2000);
  EXPECT_EQ(term.Output(),
            "\x1b[clessonloom: cannot use this terminal (TERM=lessonloom-unknown-term: not in this system's terminal "
            "database, and the terminal does not answer as an xterm does; install its description (Debian's "
            "ncurses-term package holds many), or set TERM to one this system has (xterm-256color suits most terminal "
            "emulators)); use --headless or --window\r\n");
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
  EXPECT_EQ(term.Modes().c_iflag, term.StartModes().c_iflag);
}

// A timed frame of a second, then one that waits for a key, then another.
void BuildHeldShow(const TempDir& dir, int firstWaitS) {
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "HOLD"
    [[section]]
    [[section.frame]]
    type = "T"
    wait = )" + std::to_string(firstWaitS) + R"(
    screen = "FIRST frame"
    [[section.frame]]
    type = "A"
    screen = "SECOND frame"
    [[section.frame]]
    type = "A"
    screen = "THIRD frame"
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
}

bool Shows(const ptytest::PtyTerminal& term, const std::string& text) {
  return ScreenText(term).find(text) != std::string::npos;
}

TEST(TerminalPlayer, TooSmallATerminalIsAskedToGrowAndHoldsThePresentationStill) {
  TempDir dir;
  BuildHeldShow(dir, 1);
  ptytest::PtyTerminal term(24, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "HOLD", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Please make it larger"); }, kTimeoutMs)) << ScreenText(term);
  // It asked for the rows it lacks, keeping the columns it has.
  EXPECT_NE(term.Output().find("\x1b[8;25;80t"), std::string::npos);
  // Well past the first frame's second, nothing has moved on behind the
  // message.
  term.PumpUntilQuiet(2500, 5000);
  EXPECT_TRUE(Shows(term, "Please make it larger")) << ScreenText(term);
  term.Resize(25, 80);
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "FIRST frame"); }, kTimeoutMs)) << ScreenText(term);
  EXPECT_FALSE(Shows(term, "SECOND frame"));
  EXPECT_FALSE(Shows(term, "Please make it larger"));
  // The first frame's second runs from where it stood, then play goes on.
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "SECOND frame"); }, kTimeoutMs)) << ScreenText(term);
  term.TypeText(" ");
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "THIRD frame"); }, kTimeoutMs)) << ScreenText(term);
  term.TypeText(" ");
  EXPECT_EQ(ExitStatusAfter(term), 0);
}

TEST(TerminalPlayer, ASignalWhileHeldEndsTheRunAtOnce) {
  TempDir dir;
  BuildHeldShow(dir, 60);
  ptytest::PtyTerminal term(24, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "HOLD", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Please make it larger"); }, kTimeoutMs)) << ScreenText(term);
  term.Signal(SIGTERM);
  EXPECT_EQ(ExitStatusAfter(term), 143);
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
}

// White on blue from edge to edge, TOP on row 1 and BOTTOM on row 25; the
// first frame's cursor on row 10, the second's on row 25.
void BuildBlueRowsShow(const TempDir& dir) {
  std::string rows = "TOP row\n";
  for (int i = 2; i <= 24; ++i) rows += "row " + std::to_string(i) + "\n";
  rows += "BOTTOM row";
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "ROWS"
    [[section]]
    [[section.frame]]
    type = "A"
    attr = "white on blue"
    cursor = [5, 10]
    screen = """)" + rows + R"("""
    [[section.frame]]
    type = "A"
    attr = "white on blue"
    cursor = [5, 25]
    screen = """)" + rows + R"("""
  )",
                                                             dir.Path());
  ASSERT_TRUE(built.ok()) << built.ErrorText();
}

// Any cell of the terminal with the PC's blue behind it.
bool AnyBlueLeft(const ptytest::PtyTerminal& term) {
  for (int row = 0; row < term.Rows(); ++row)
    for (int col = 0; col < term.Cols(); ++col)
      if (term.CellAt(row, col).bgIndex == 4 || term.CellAt(row, col).bgIndex == 1) return true;
  return false;
}

// The too-small screen says how to leave, and its keys do: Esc, q and F10
// leave as the exit key does (exit code 0), Ctrl-C as an interruption
// (130); either way nothing of the presentation's colours is left behind.
TEST(TerminalPlayer, TheTooSmallScreenSaysHowToLeaveAndItsKeysLeaveCleanly) {
  const struct {
    const char* name;
    std::function<void(ptytest::PtyTerminal&)> type;
    int exitCode;
  } kCases[] = {
      {"Esc", [](ptytest::PtyTerminal& t) { t.TypeKey(VTERM_KEY_ESCAPE); }, 0},
      {"q", [](ptytest::PtyTerminal& t) { t.TypeText("q"); }, 0},
      {"F10", [](ptytest::PtyTerminal& t) { t.TypeKey(VTERM_KEY_FUNCTION(10)); }, 0},
      {"Ctrl-C", [](ptytest::PtyTerminal& t) { t.TypeBytes("\x03"); }, 130},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BuildBlueRowsShow(dir);
    ptytest::PtyTerminal term(24, 80);
    ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "ROWS", "L"}, {}, dir.Path()));
    ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Esc leaves (Ctrl-C too)."); }, kTimeoutMs))
        << ScreenText(term);
    EXPECT_TRUE(Shows(term, "Enter plays in 24 rows")) << ScreenText(term);
    c.type(term);
    EXPECT_EQ(ExitStatusAfter(term), c.exitCode);
    term.PumpUntilQuiet(100, 2000);
    EXPECT_FALSE(term.AltScreen());
    EXPECT_FALSE(AnyBlueLeft(term)) << ScreenText(term);
    EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
  }
}

// COLORTERM=truecolor: the screen in the PC's own colours, not the nearest
// of a 256-colour palette.
TEST(TerminalPlayer, ATrueColourTerminalShowsThePcsOwnColours) {
  const struct {
    const char* colorterm;
    int fg, bg;
  } kCases[] = {
      {"COLORTERM=truecolor", 0x1000000 | 0xFFFFFF, 0x1000000 | 0x0000AA},
      {"COLORTERM=", 231, 19},  // the 256 colours' nearest
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.colorterm);
    TempDir dir;
    BuildBlueRowsShow(dir);
    ptytest::PtyTerminal term(25, 80);
    ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "ROWS", "L"}, {c.colorterm}, dir.Path()));
    ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "TOP row"; }, kTimeoutMs)) << ScreenText(term);
    EXPECT_EQ(term.CellAt(0, 0).fgIndex, c.fg);
    EXPECT_EQ(term.CellAt(0, 0).bgIndex, c.bg);
    EXPECT_EQ(term.CellAt(12, 40).bgIndex, c.bg);
    term.Signal(SIGTERM);
    term.WaitExit(kTimeoutMs);
  }
}

// Only a terminal one row short is offered 24 rows.
TEST(TerminalPlayer, ANarrowTerminalIsNotOfferedTwentyFourRows) {
  TempDir dir;
  BuildBlueRowsShow(dir);
  ptytest::PtyTerminal term(24, 79);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "ROWS", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Esc leaves"); }, kTimeoutMs)) << ScreenText(term);
  EXPECT_FALSE(Shows(term, "24 rows")) << ScreenText(term);
  term.TypeText("\r");
  term.PumpUntilQuiet(300, 3000);
  EXPECT_TRUE(Shows(term, "Please make it larger")) << ScreenText(term);
  term.TypeKey(VTERM_KEY_ESCAPE);
  EXPECT_EQ(ExitStatusAfter(term), 0);
}

// Enter at the too-small screen of an 80x24 terminal plays in 24 rows: rows
// 1 to 24, and rows 2 to 25 while the cursor is on row 25.
TEST(TerminalPlayer, EnterAtTheTooSmallScreenPlaysInTwentyFourRowsFollowingTheCursor) {
  TempDir dir;
  BuildBlueRowsShow(dir);
  ptytest::PtyTerminal term(24, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "ROWS", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Enter plays in 24 rows"); }, kTimeoutMs)) << ScreenText(term);
  term.TypeText("\r");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "TOP row"; }, kTimeoutMs)) << ScreenText(term);
  term.PumpUntilQuiet(200, 3000);
  EXPECT_EQ(term.RowText(23), "row 24");
  EXPECT_FALSE(Shows(term, "BOTTOM row"));
  EXPECT_EQ(term.CursorRow(), 9);
  // The Enter chose the 24 rows: the first frame still waits for its key.
  term.TypeText(" ");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(23) == "BOTTOM row"; }, kTimeoutMs)) << ScreenText(term);
  EXPECT_EQ(term.RowText(0), "row 2");
  EXPECT_EQ(term.CursorRow(), 23);
  EXPECT_EQ(term.CursorCol(), 4);
  term.TypeText(" ");
  EXPECT_EQ(ExitStatusAfter(term), 0);
}

TEST(TerminalPlayer, KeysTypedWhileTooSmallAreKeptForLater) {
  TempDir dir;
  BuildHeldShow(dir, 60);  // only the kept key can end the first frame soon
  ptytest::PtyTerminal term(25, 80);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "HOLD", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "FIRST frame"); }, kTimeoutMs)) << ScreenText(term);
  term.Resize(24, 79);
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "Please make it larger"); }, kTimeoutMs)) << ScreenText(term);
  term.TypeText("x");
  term.PumpUntilQuiet(500, 3000);
  EXPECT_TRUE(Shows(term, "Please make it larger")) << ScreenText(term);
  term.Resize(25, 80);
  // The key cuts the timed frame short once play goes on, and only once.
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "SECOND frame"); }, kTimeoutMs)) << ScreenText(term);
  term.PumpUntilQuiet(500, 3000);
  EXPECT_FALSE(Shows(term, "THIRD frame"));
  term.Signal(SIGTERM);
  term.WaitExit(kTimeoutMs);
}

// The held show with a first frame of a minute, on view and drawn whole.
void StartHeldShow(const TempDir& dir, ptytest::PtyTerminal& term) {
  BuildHeldShow(dir, 60);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "HOLD", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "FIRST frame"); }, kTimeoutMs)) << ScreenText(term);
  term.PumpUntilQuiet(200, 3000);
}

// A key goes on to the second frame, and a signal ends the run in order.
void GoesOnByKeyAndEnds(ptytest::PtyTerminal& term) {
  term.TypeText(" ");
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "SECOND frame"); }, kTimeoutMs)) << ScreenText(term);
  term.Signal(SIGTERM);
  EXPECT_EQ(ExitStatusAfter(term), 143);
}

// A stop from the shell (SIGTSTP: Ctrl-Z itself is a key of the
// presentation) gives the terminal back as the end of a run does. The pty's
// process group has no shell that could bring it back, so the kernel lets
// it go on at once: it takes the terminal again and draws everything anew.
TEST(TerminalPlayer, AStopGivesTheTerminalBackAndTheWayBackDrawsEverythingAgain) {
  TempDir dir;
  ptytest::PtyTerminal term(25, 80);
  ASSERT_NO_FATAL_FAILURE(StartHeldShow(dir, term));
  const size_t before = term.Output().size();
  term.Signal(SIGTSTP);
  // Given back: the normal screen and the cursor; then taken again: the
  // alternate screen and the whole picture drawn over what curses cleared.
  ASSERT_TRUE(term.PumpUntil(
      [&] {
        const std::string after = term.Output().substr(before);
        const size_t left = after.find("\x1b[?1049l");
        return left != std::string::npos && after.find("FIRST frame", left) != std::string::npos;
      },
      kTimeoutMs))
      << term.Output().substr(before);
  // The terminal as it stood once given back, read by an emulator of its
  // own: the normal screen, the cursor shown in the terminal's own shape.
  const size_t left = term.Output().find("\x1b[?1049l", before) + std::strlen("\x1b[?1049l");
  ptytest::PtyTerminal given(25, 80);
  given.FeedBytes(term.Output().substr(0, left));
  EXPECT_FALSE(given.AltScreen());
  EXPECT_TRUE(given.CursorVisible());
  EXPECT_EQ(given.Shape(), ptytest::CursorShape::kBlock);
  term.PumpUntilQuiet(200, 3000);
  EXPECT_NE(term.Output().find("\x1b[?1049h", left), std::string::npos);
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(term.RowText(0), "FIRST frame");
  EXPECT_EQ(term.Modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
  GoesOnByKeyAndEnds(term);
}

// Stopped where no handler can see it (SIGSTOP), then brought back: the
// shell meanwhile put its own modes back and drew over the screen; the
// player takes the terminal again and shows its screen.
TEST(TerminalPlayer, GoingOnAfterAStopItNeverSawTakesTheTerminalAgain) {
  TempDir dir;
  ptytest::PtyTerminal term(25, 80);
  ASSERT_NO_FATAL_FAILURE(StartHeldShow(dir, term));
  term.Signal(SIGSTOP);
  term.SetModes(term.StartModes());
  term.FeedBytes("\x1b[H\x1b[2J$ fg");
  ASSERT_FALSE(Shows(term, "FIRST frame"));
  term.Signal(SIGCONT);
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "FIRST frame"; }, kTimeoutMs)) << ScreenText(term);
  EXPECT_EQ(term.Modes().c_lflag & (ICANON | ECHO | ISIG), 0u);
  // Keys arrive one by one again, not a line at a time.
  GoesOnByKeyAndEnds(term);
}

TEST(TerminalPlayer, OnALargerTerminalTheScreenIsCentred) {
  TempDir dir;
  BuildHeldShow(dir, 60);
  ptytest::PtyTerminal term(40, 100);
  ASSERT_TRUE(term.Start({LL_PLAYER_PATH, "--no-sound", "HOLD", "L"}, {}, dir.Path()));
  ASSERT_TRUE(term.PumpUntil([&] { return Shows(term, "FIRST frame"); }, kTimeoutMs)) << ScreenText(term);
  // Rows 8..32 and columns 11..90 (from 1) hold the 80x25 screen.
  EXPECT_EQ(term.RowText(7), std::string(10, ' ') + "FIRST frame");
  // Nothing asked of a large terminal.
  EXPECT_FALSE(std::regex_search(term.Output(), std::regex("\x1b\\[8;[0-9]+;[0-9]+t")));
  // A resize centres it again.
  term.Resize(30, 90);
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(2) == std::string(5, ' ') + "FIRST frame"; }, kTimeoutMs))
      << ScreenText(term);
  term.Signal(SIGTERM);
  term.WaitExit(kTimeoutMs);
}

}  // namespace
