// loomer record: scripted programs run in a pseudo-terminal with their keys
// typed from a script, in virtual time (time passes only while the
// program's processes all sleep, so the recording is the same however busy
// the machine). The built presentation's headless snapshots are compared
// with the emulator's screens of the same moments. Then the live session on
// the author's own terminal (a pseudo-terminal read back by libvterm): keys
// passed through, Ctrl-] ending it, a resize refused, the terminal given
// back; and the bad cases: a command that is not there, one that fails, one
// that floods or writes noise.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <sstream>
#include <string>

#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer/sources/recording/pty_session.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"
#include "support/player_run.h"
#include "support/pty_vterm.h"

namespace {

constexpr int kTimeoutMs = 20000;

std::string RowText(const recording::Screen& s, int row) {
  std::string t;
  for (int col = 1; col <= pc::kScreenCols; ++col) t += pc::Cp437ToUtf8(s[pc::CellOffset(col, row)]);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

struct Recorded {
  int code = -1;
  std::string out, err, source;
};

// loomer record in this process, in virtual time.
Recorded Record(const TempDir& dir, const std::string& script, const std::string& keys,
                const std::vector<std::string>& options = {}) {
  dir.Write("program.sh", script);
  std::vector<std::string> args = {"record", "-o", dir.File("demo.toml"), "--virtual-time"};
  if (!keys.empty()) args.insert(args.end(), {"--keys", keys});
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--", "/bin/sh", dir.File("program.sh")});
  std::ostringstream out, err;
  Recorded r;
  r.code = loomer::RunLoomer(args, out, err);
  r.out = out.str();
  r.err = err.str();
  r.source = dir.Read("demo.toml");
  return r;
}

recording::SessionResult Session(const TempDir& dir, const std::string& script, const std::string& keys) {
  dir.Write("program.sh", script);
  recording::SessionOptions o;
  o.virtualTime = true;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(keys, false, o.keys, error)) << error;
  return recording::RecordSession({"/bin/sh", dir.File("program.sh")}, o);
}

PlayerResult BuildAndPlay(const TempDir& dir, const std::string& source, const std::string& keys) {
  const loomer::BuildResult built = loomer::BuildToDirectory(source, dir.Path(), "DEMO");
  EXPECT_TRUE(built.ok()) << built.ErrorText() << source;
  EXPECT_TRUE(built.warnings.empty());
  PlayerRun run;
  run.workDir = dir.Path();
  run.keys = keys;
  run.playerArgs = {"DEMO", "L"};
  return RunPlayer(run);
}

// A shell that prints coloured text (eight colours, bold, the 256-colour
// palette and true colour) and ends.
TEST(LoomerRecord, ColouredTextBecomesThePcsColours) {
  TempDir dir;
  const recording::SessionResult s = Session(
      dir,
      "printf '\\033[31mred\\033[0m \\033[1;32mgreen\\033[0m \\033[44mblue\\033[0m\\n'\n"
      "printf '\\033[38;5;208morange\\033[0m \\033[38;2;65;105;225mroyal\\033[0m \\342\\225\\255\\342\\224\\200\\n'\n",
      "");
  ASSERT_TRUE(s.started) << s.error;
  EXPECT_EQ(s.exitCode, 0);
  ASSERT_EQ(s.recording.shots.size(), 1u);
  const recording::Screen& cells = s.recording.shots[0].cells;
  EXPECT_EQ(RowText(cells, 1), "red green blue");
  EXPECT_EQ(RowText(cells, 2), "orange royal ┌─");
  const struct {
    int col, row, attr;
  } want[] = {{1, 1, 0x04}, {5, 1, 0x0A}, {11, 1, 0x17}, {1, 2, 0x06}, {8, 2, 0x09}, {4, 1, 0x07}};
  for (const auto& w : want) EXPECT_EQ(cells[pc::CellOffset(w.col, w.row) + 1], w.attr) << w.col << "," << w.row;
}

// A prompt that echoes typing: the name typed is the frame's typed text,
// Enter its wait; played back with the same keys, each wait shows what the
// program showed when the key came.
TEST(LoomerRecord, APromptThatEchoesTypingPlaysBackTheSameScreens) {
  TempDir dir;
  const std::string program =
      "printf '\\033[1;33mName?\\033[0m '\nread name\nprintf 'Hello, %s!\\n' \"$name\"\n"
      "printf 'Press Enter to leave '\nread x\n";
  const recording::SessionResult s = Session(dir, program, "\"Ada\" Enter Enter");
  ASSERT_TRUE(s.started);
  EXPECT_EQ(s.exitCode, 0);
  const Recorded r = Record(dir, program, "\"Ada\" Enter Enter");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* want : {"text = \"Ada\"", "typed = true", "key = \"Enter\"", "cursor = [7, 1]"})
    EXPECT_NE(r.source.find(want), std::string::npos) << want << "\n" << r.source;
  const PlayerResult played = BuildAndPlay(dir, r.source, "Enter Enter Enter");  // the last for the end
  EXPECT_EQ(played.exitCode, 0) << played.stderrText;
  // The recording's screens just before each Enter.
  std::vector<recording::Screen> atKeys;
  for (const recording::Shot& shot : s.recording.shots)
    if (shot.key && shot.key->ch == 13) atKeys.push_back(shot.cells);
  ASSERT_EQ(atKeys.size(), 2u);
  ASSERT_GE(played.snapshots.size(), 2u);
  EXPECT_EQ(played.snapshots[0].cells, atKeys[0]) << played.snapshots[0].text;
  EXPECT_EQ(played.snapshots[1].cells, atKeys[1]) << played.snapshots[1].text;
  EXPECT_EQ(RowText(atKeys[1], 2), "Hello, Ada!");
}

// A full-screen program on the alternate screen, moving the cursor, reading
// single keys: its screens while it runs, the main screen after it.
TEST(LoomerRecord, AFullScreenProgramOnTheAlternateScreen) {
  TempDir dir;
  const std::string program =
      "echo before\n"
      "stty raw -echo\n"
      "printf '\\033[?1049h\\033[2J\\033[5;10H\\033[7m Menu \\033[0m\\033[7;10H1 one\\033[8;10H2 two\\033[7;10H'\n"
      "k=$(dd bs=1 count=1 2>/dev/null)\n"
      "printf '\\033[12;10Hchose %s\\033[8;10H' \"$k\"\n"
      "k=$(dd bs=1 count=1 2>/dev/null)\n"
      "printf '\\033[?1049l'\nstty sane\necho after\n";
  const recording::SessionResult s = Session(dir, program, "2 q");
  ASSERT_TRUE(s.started);
  ASSERT_GE(s.recording.shots.size(), 3u);
  const auto& shots = s.recording.shots;
  EXPECT_EQ(RowText(shots[0].cells, 5), "          Menu");
  EXPECT_EQ(shots[0].cells[pc::CellOffset(10, 5) + 1], 0x70);
  EXPECT_EQ(shots[0].cursor.col, 10);
  EXPECT_EQ(shots[0].cursor.row, 7);
  EXPECT_EQ(RowText(shots[1].cells, 12), "         chose 2");
  EXPECT_EQ(shots[1].cursor.row, 8);
  EXPECT_EQ(RowText(shots.back().cells, 1), "before");
  EXPECT_EQ(RowText(shots.back().cells, 2), "after");
  const Recorded r = Record(dir, program, "2 q");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.source.find("key = \"2\""), std::string::npos) << r.source;
  const PlayerResult played = BuildAndPlay(dir, r.source, "2 q Enter");
  EXPECT_EQ(played.exitCode, 0) << played.stderrText;
  ASSERT_GE(played.snapshots.size(), 3u);
  EXPECT_EQ(played.snapshots[0].cells, shots[0].cells) << played.snapshots[0].text;
  EXPECT_EQ(played.snapshots[1].cells, shots[1].cells) << played.snapshots[1].text;
  EXPECT_EQ(played.snapshots[2].cells, shots.back().cells) << played.snapshots[2].text;
}

TEST(LoomerRecord, AProgramThatFailsIsRecordedWithAWarningAndATitleIsKept) {
  TempDir dir;
  const Recorded r = Record(dir, "printf '\\033]2;Build log\\007'\necho 'error: it broke' >&2\nexit 3\n", "");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the program ended with exit status 3"), std::string::npos) << r.err;
  EXPECT_NE(r.source.find("# The program's window title: \"Build log\""), std::string::npos) << r.source;
  EXPECT_NE(r.source.find("error: it broke"), std::string::npos);
  EXPECT_TRUE(loomer::BuildSource(r.source).ok());
}

TEST(LoomerRecord, ACommandThatIsNotThereWritesNothing) {
  TempDir dir;
  std::ostringstream out, err;
  EXPECT_EQ(loomer::RunLoomer({"record", "-o", dir.File("demo.toml"), "--", "no-such-program-here", "x"}, out, err),
            127);
  EXPECT_EQ(err.str(), "loomer record: no-such-program-here: command not found\n");
  EXPECT_FALSE(dir.Exists("demo.toml"));
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"record", "--", "true"}, {"record", "-o", dir.File("d.toml")}, {"record", "-o", dir.File("d.toml"), "--keys", "F99", "--", "true"},
           {"record", "-o", dir.File("d.toml"), "--crop", "1,1", "--", "true"}}) {
    std::ostringstream o, e;
    EXPECT_EQ(loomer::RunLoomer(bad, o, e), 2) << bad.back();
    EXPECT_FALSE(dir.Exists("d.toml"));
  }
}

// 10 MB of output as fast as the program can write it, and bytes of every
// value: the screens are taken as the emulator shows them, never queued.
TEST(LoomerRecord, FloodsAndBinaryNoiseGiveAGoodSource) {
  TempDir dir;
  const recording::SessionResult flood =
      Session(dir, "head -c 10000000 /dev/zero | tr '\\0' 'x'\necho\necho done\n", "");
  ASSERT_TRUE(flood.started);
  EXPECT_LE(flood.recording.shots.size(), 3u);
  EXPECT_EQ(RowText(flood.recording.shots.back().cells, 24), "done");
  const Recorded noise =
      Record(dir, "awk 'BEGIN { for (i = 0; i < 30000; i++) printf \"%c\", (i * 7919 + 13) % 256 }'\n", "");
  EXPECT_EQ(noise.code, 0) << noise.err;
  EXPECT_TRUE(loomer::BuildSource(noise.source).ok()) << noise.source.substr(0, 2000);
}

// The live session on the author's terminal.
TEST(LoomerRecordLive, KeysPassThroughTheScreenShowsLiveAndCtrlBracketStops) {
  TempDir dir;
  ptytest::PtyTerminal term(30, 100);
  ASSERT_TRUE(term.Start({LL_LOOMER_PATH, "record", "-o", dir.File("live.toml"), "--", "/bin/sh", "-c",
                          "printf 'type: '; cat"}));
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "type:"; }, kTimeoutMs)) << term.RowText(0);
  EXPECT_TRUE(term.AltScreen());
  term.TypeText("hi there");
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(0) == "type: hi there"; }, kTimeoutMs)) << term.RowText(0);
  // A resize is refused: the program keeps 80 x 25, and the author is told.
  term.Resize(40, 120);
  ASSERT_TRUE(term.PumpUntil([&] { return term.RowText(25).find("stays 80 x 25") != std::string::npos; }, kTimeoutMs))
      << term.RowText(25);
  term.TypeBytes("\x1d");  // Ctrl-]
  const int status = term.WaitExit(kTimeoutMs);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(term.AltScreen()) << "the author's screen is given back";
  EXPECT_EQ(term.Modes().c_lflag, term.StartModes().c_lflag);
  const std::string source = dir.Read("live.toml");
  EXPECT_NE(source.find("type: hi there"), std::string::npos) << source;
  EXPECT_NE(term.Output().find("the recording was stopped before the program ended"), std::string::npos);
}

}  // namespace
