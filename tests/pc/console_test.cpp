// The console on video memory, the video state and the keyboard.
#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/memory.h"
#include "pc/timer.h"
#include "pc/video.h"
#include "support/machine_fixture.h"
#include "support/screen_diff.h"

namespace {

// Boots an emulated PC through the fixture and checks what console output, line input and key
// reads leave in video memory, in the cursor and at the host. Columns and rows count from 1, up to
// 80 and 25. Tests that need scripted keys or a mono display call BootMachine first and only then
// use the machine, since the key script is given at boot. Screen checks read video memory
// directly, while host checks look at what was presented, snapshotted or logged as an event.
class ConsoleTest : public MachineFixture {};

TEST_F(ConsoleTest, MachineStartsBlankInLightGreyWithTheColourCursor) {
  EXPECT_TRUE(ScreensEqual(BlankScreen(0x07), VideoNow(Machine().video)));
  EXPECT_EQ(Machine().console.NormalAttr(), 0x07);
  EXPECT_EQ(Machine().console.TextAttr(), 0x07);
  EXPECT_EQ(Machine().video.BiosVideoMode(), 3);
  // The mode is also read from its byte in BIOS memory, so the accessor and the memory must agree.
  EXPECT_EQ(*Machine().memory.At(pc::kBiosVideoModeAddr), 3);
  uint8_t start = 0, end = 0;
  Machine().video.GetCursorLines(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

// The cursor lines differ from the colour machine's 6 and 7 because a mono text cell is taller.
TEST_F(ConsoleTest, MonoMachineHasMode7AndTheMonoCursor) {
  BootMachine({.mono = true});
  EXPECT_EQ(Machine().video.BiosVideoMode(), 7);
  uint8_t start = 0, end = 0;
  Machine().video.GetCursorLines(start, end);
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 12);
}

TEST_F(ConsoleTest, CursorShapeIncludingTheHiddenValueReachesTheHost) {
  Machine().video.SetCursorLines(0x20, 0);
  Machine().console.GotoXY(10, 5);
  // The host learns of the cursor's shape and place with the presented screen, so this call must
  // come before the checks.
  Machine().video.PresentScreen();
  EXPECT_EQ(Host().LastCursor().startLine, 0x20);
  EXPECT_EQ(Host().LastCursor().endLine, 0);
  EXPECT_EQ(Host().LastCursor().col, 10);
  EXPECT_EQ(Host().LastCursor().row, 5);
}

TEST_F(ConsoleTest, WriteUsesTheCurrentAttributeAtTheCursor) {
  Machine().console.SetTextAttr(0x1E);
  Machine().console.GotoXY(3, 2);
  Machine().console.Write("Hi");
  const ScreenBytes s = VideoNow(Machine().video);
  EXPECT_EQ(TextAt(s, 3, 2, 2), "Hi");
  EXPECT_EQ(AttrAt(s, 3, 2), 0x1E);
  EXPECT_EQ(AttrAt(s, 4, 2), 0x1E);
  // Column 5 is the first cell after the text and keeps the boot attribute: setting a colour
  // changes only cells written later.
  EXPECT_EQ(AttrAt(s, 5, 2), 0x07);
  EXPECT_EQ(Machine().console.WhereX(), 5);
  EXPECT_EQ(Machine().console.WhereY(), 2);
}

// From column 79, "a" and "b" fill columns 79 and 80, then "c" lands in column 1 of row 2 and
// leaves the cursor in column 2.
TEST_F(ConsoleTest, TextPastColumn80WrapsToTheNextRow) {
  Machine().console.GotoXY(79, 1);
  Machine().console.Write("abc");
  const ScreenBytes s = VideoNow(Machine().video);
  EXPECT_EQ(TextAt(s, 79, 1, 2), "ab");
  EXPECT_EQ(CharAt(s, 1, 2), 'c');
  EXPECT_EQ(Machine().console.WhereX(), 2);
  EXPECT_EQ(Machine().console.WhereY(), 2);
}

TEST_F(ConsoleTest, PastRow25TheScreenScrollsAndTheNewRowTakesTheAttribute) {
  Machine().console.GotoXY(1, 1);
  Machine().console.Write("top");
  Machine().console.GotoXY(1, 25);
  Machine().console.Write("bottom");
  // Set after both texts are written, so 0x4F in row 25 can only come from the scroll. Columns 1
  // and 80 are both checked because the whole new row must take it.
  Machine().console.SetTextAttr(0x4F);
  Machine().console.WriteLn();
  const ScreenBytes s = VideoNow(Machine().video);
  EXPECT_EQ(RowText(s, 24), "bottom");
  EXPECT_EQ(RowText(s, 1), "");  // "top" scrolled off
  EXPECT_EQ(AttrAt(s, 1, 25), 0x4F);
  EXPECT_EQ(AttrAt(s, 80, 25), 0x4F);
  EXPECT_EQ(Machine().console.WhereY(), 25);
  EXPECT_EQ(Machine().console.WhereX(), 1);
}

// The scroll happens as soon as the last cell is filled, not at the next character, so the "x" is
// found in row 24 and the cursor is already at the start of row 25.
TEST_F(ConsoleTest, WritingTheLastCellScrolls) {
  Machine().console.GotoXY(80, 25);
  Machine().console.Write("x");
  const ScreenBytes s = VideoNow(Machine().video);
  EXPECT_EQ(CharAt(s, 80, 24), 'x');
  EXPECT_EQ(Machine().console.WhereX(), 1);
  EXPECT_EQ(Machine().console.WhereY(), 25);
}

TEST_F(ConsoleTest, BellRingsOnceWritesNothingAndLeavesTheCursor) {
  Machine().console.GotoXY(10, 10);
  const ScreenBytes before = VideoNow(Machine().video);
  Machine().console.Write("\a");
  EXPECT_TRUE(ScreensEqual(before, VideoNow(Machine().video)));
  EXPECT_EQ(Machine().console.WhereX(), 10);
  EXPECT_EQ(Machine().console.WhereY(), 10);
  EXPECT_EQ(Count("bell"), 1);
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* text;
    int col, row;
  } cases[] = {
      {"ab\r", 1, 5}, {"ab\n", 7, 6}, {"ab\b", 6, 5}, {"\b\b\b\b\b\b\b", 1, 5}, {"ab\r\n", 1, 6},
  };
  // Each case starts at column 5, row 5, and "ab" moves to column 7. A line feed keeps that
  // column, a carriage return keeps the row, and seven backspaces stop at column 1 without
  // climbing to row 4.
  for (const Case& c : cases) {
    Machine().console.GotoXY(5, 5);
    Machine().console.Write(c.text);
    EXPECT_EQ(Machine().console.WhereX(), c.col) << c.text;
    EXPECT_EQ(Machine().console.WhereY(), c.row) << c.text;
  }
}

TEST_F(ConsoleTest, ClrScrBlanksInTheAttributeAndHomesTheCursor) {
  Machine().console.GotoXY(40, 12);
  Machine().console.Write("x");
  Machine().console.SetTextAttr(0x17);
  Machine().console.ClrScr();
  EXPECT_TRUE(ScreensEqual(BlankScreen(0x17), VideoNow(Machine().video)));
  EXPECT_EQ(Machine().console.WhereX(), 1);
  EXPECT_EQ(Machine().console.WhereY(), 1);
}

TEST_F(ConsoleTest, GotoXYOffTheScreenIsIgnored) {
  Machine().console.GotoXY(7, 8);
  // One bad coordinate is enough to drop the whole call: neither is clamped, and the good one is
  // not applied by itself.
  for (auto [col, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}}) {
    Machine().console.GotoXY(col, row);
    EXPECT_EQ(Machine().console.WhereX(), 7);
    EXPECT_EQ(Machine().console.WhereY(), 8);
  }
  Machine().console.GotoXY(80, 25);
  EXPECT_EQ(Machine().console.WhereX(), 80);
}

TEST_F(ConsoleTest, ColoursComposeTheAttribute) {
  struct Case {
    uint8_t start, fg, bg, expected;
  } cases[] = {
      {0x07, 14, 1, 0x1E},                           // yellow on blue
      {0x1E, 15, 4, 0x4F},   {0x07, 0x8C, 0, 0x8C},  // blink kept with the foreground
      {0x07, 0x1F, 0, 0x0F},                         // bits 4..6 of a foreground are dropped
      {0x07, 7, 15, 0x77},                           // only three bits of background
  };
  // The foreground replaces the low four bits and bit 7, the background bits 4 to 6. So 0x1E with
  // 15 gives 0x1F, and then background 4 gives 0x4F. As the background is set last, the 0x8C case
  // also shows that it leaves the blink bit alone.
  for (const Case& c : cases) {
    Machine().console.SetTextAttr(c.start);
    Machine().console.TextColor(c.fg);
    Machine().console.TextBackground(c.bg);
    EXPECT_EQ(Machine().console.TextAttr(), c.expected) << int(c.fg) << "/" << int(c.bg);
  }
  Machine().console.NormVideo();
  EXPECT_EQ(Machine().console.TextAttr(), 0x07);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The line is expected both as the result and as the echo on screen.
struct ReadLnCase {
  const char* name;
  const char* keys;
  int maxLen;
  const char* line;
};

class ReadLnTest : public MachineFixture, public ::testing::WithParamInterface<ReadLnCase> {};

TEST_P(ReadLnTest, EditsEchoesAndEndsTheLine) {
  const ReadLnCase& c = GetParam();
  BootMachine({.keys = c.keys});
  Machine().console.GotoXY(1, 3);
  Machine().console.Write("> ");
  const std::string line = Machine().console.ReadLn(c.maxLen);
  EXPECT_EQ(line, c.line);
  const ScreenBytes s = VideoNow(Machine().video);
  // Reads one cell more than the prompt and line, 7 cells for "demo", so a character that a
  // backspace failed to erase would show there.
  EXPECT_EQ(TextAt(s, 1, 3, 2 + static_cast<int>(line.size()) + 1), std::string("> ") + c.line + " ");
  EXPECT_EQ(Machine().console.WhereX(), 1);
  EXPECT_EQ(Machine().console.WhereY(), 4);
}

// At the maximum, further characters are dropped and do not replace the last one: with room for 3,
// "abc", Backspace, "de" gives "abd". An extended key must lose both its bytes, or the scan code
// of F1, 59, would enter the line as a semicolon.
const ReadLnCase kReadLnCases[] = {
    {"Plain", "\"demo\" Enter", 80, "demo"},
    {"BackspaceRemovesTheLastCharacter", "a b c Backspace d Enter", 80, "abd"},
    {"BackspaceOnAnEmptyLineDoesNothing", "Backspace Backspace x Enter", 80, "x"},
    {"BackspaceEverything", "a b Backspace Backspace Enter", 80, ""},
    {"StopsAtTheMaximum", "\"abcdef\" Enter", 3, "abc"},
    {"RoomAgainAfterBackspace", "\"abc\" Backspace \"de\" Enter", 3, "abd"},
    {"ExtendedAndControlKeysAreIgnored", "a F1 Left Ctrl-A Tab b Enter", 80, "ab"},
    {"ZeroLength", "a Enter", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Console, ReadLnTest, ::testing::ValuesIn(kReadLnCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The "a" fills column 80 of row 2 and the "b" wraps to row 3, so the second Backspace must climb
// back a row. A backspace given to Write stops at column 1 instead.
TEST_F(ConsoleTest, ReadLnBackspaceGoesBackOverAWrappedLineEnd) {
  BootMachine({.keys = "a b Backspace Backspace Enter"});
  Machine().console.GotoXY(80, 2);
  EXPECT_EQ(Machine().console.ReadLn(10), "");
  const ScreenBytes s = VideoNow(Machine().video);
  EXPECT_EQ(CharAt(s, 80, 2), ' ');
  EXPECT_EQ(CharAt(s, 1, 3), ' ');
}

// The snapshot holds the prompt as it stood when input began. Enter counts as a key too, hence two
// key events for a single typed character.
TEST_F(ConsoleTest, ReadLnTakesASnapshotWhenItBegins) {
  BootMachine({.keys = "x Enter"});
  Machine().console.Write("Name: ");
  Machine().console.ReadLn(8);
  const auto begins = Events("line_input");
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_EQ(begins[0].Num("max"), 8);
  ASSERT_EQ(Host().Snapshots().size(), 1u);
  EXPECT_EQ(TextAt(Host().Snapshots()[0].cells.data(), 1, 1, 6), "Name: ");
  EXPECT_EQ(Count("wait_key"), 0);  // line input is not a key wait
  EXPECT_EQ(Count("key"), 2);
}

// ---- keyboard ----

class KeyboardTest : public MachineFixture {};

TEST_F(KeyboardTest, ExtendedKeysComeAsZeroThenTheScanCode) {
  BootMachine({.keys = "F1 a Enter Up"});
  EXPECT_EQ(Machine().keyboard.ReadKey(), 0);
  // The script's keys have no times, so this can only be true because the second byte of F1 is
  // still pending.
  EXPECT_TRUE(Machine().keyboard.KeyPressed());  // the scan code is waiting
  EXPECT_EQ(Machine().keyboard.ReadKey(), 59);
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'a');
  EXPECT_EQ(Machine().keyboard.ReadKeyPair(), (pc::KeyStroke{13, 0}));
  EXPECT_EQ(Machine().keyboard.ReadKeyPair(), (pc::KeyStroke{0, 72}));
}

// After the zero of F1 is taken, the pair read must complete F1 and not start a new pair at 59.
// The count is of keys, not bytes: F1, F2 and "x" make 3.
TEST_F(KeyboardTest, APairWhoseFirstByteWasReadEndsAsThatPair) {
  BootMachine({.keys = "F1 F2 x"});
  EXPECT_EQ(Machine().keyboard.ReadKey(), 0);
  EXPECT_EQ(Machine().keyboard.ReadKeyPair(), (pc::KeyStroke{0, 59}));
  EXPECT_EQ(Machine().keyboard.ReadKeyPair(), (pc::KeyStroke{0, 60}));
  EXPECT_EQ(Machine().keyboard.ReadKeyPair(), (pc::KeyStroke{'x', 0}));
  EXPECT_EQ(Machine().keyboard.KeysTaken(), 3u);
}

// Polling does not release a key that has no time; the blocking read does, and is logged as one
// wait.
TEST_F(KeyboardTest, UntimedKeysArePressedOnlyWhenThePlayerWaits) {
  BootMachine({.keys = "a"});
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'a');
  EXPECT_EQ(Count("wait_key"), 1);
}

TEST_F(KeyboardTest, FlushDropsOnlyKeysAlreadyPressed) {
  BootMachine({.keys = "+10 a +0 F2 b"});
  // Time must pass first, or nothing would be pressed yet to flush. The "b" has no time, so it
  // survives and arrives when the read waits for it.
  Machine().timer.Delay(10);
  Machine().keyboard.FlushKeys();  // a and F2 (both bytes) were pressed at 10 ms
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
  EXPECT_EQ(Machine().keyboard.ReadKey(), 'b');
}

// Nothing here presents the screen explicitly, so the text can reach the host only through the key
// read, which also takes the one snapshot.
TEST_F(KeyboardTest, ReadingPresentsTheScreenFirst) {
  BootMachine({.keys = "a"});
  Machine().console.Write("shown");
  Machine().keyboard.ReadKey();
  EXPECT_EQ(TextAt(Host().LastPresented().data(), 1, 1, 5), "shown");
  ASSERT_EQ(Host().Snapshots().size(), 1u);
  EXPECT_EQ(TextAt(Host().Snapshots()[0].cells.data(), 1, 1, 5), "shown");
}

}  // namespace
