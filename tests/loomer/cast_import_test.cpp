// loomer import of asciicast recordings: casts written here by hand (version
// 1 and 2, input events as keys, markers as labels, a larger terminal
// cropped), casts the player writes with --record-cast (the round trip plays
// the same screens at the same times), and the faults of broken files, each
// answered with a message and either a good source or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "loomer/build/build.h"
#include "loomer/commands.h"
#include "loomer/sources/recording/cast_reader.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"
#include "support/player_run.h"

namespace {

// What one run of the import command left behind. The code starts at -1, which is neither the 0 of
// success nor the 2 of a refusal, so a result that was not filled in fails both kinds of test.
struct Imported {
  int code = -1;
  std::string out, err, source;
};

// Runs the real command on a file, as a user would, with the extra options after the fixed ones.
// The file names are fixed, so a second call in the same folder replaces the recording. The source
// is read back whatever the exit code, so look at the code first: after a refusal it may still be
// the text of an earlier import.
Imported Import(const TempDir& dir, const std::string& cast, const std::vector<std::string>& options = {}) {
  dir.Write("session.cast", cast);
  std::vector<std::string> args = {"import", dir.File("session.cast"), "-o", dir.File("demo.toml")};
  args.insert(args.end(), options.begin(), options.end());
  std::ostringstream out, err;
  Imported r;
  r.code = loomer::RunLoomer(args, out, err);
  r.out = out.str();
  r.err = err.str();
  r.source = dir.Read("demo.toml");
  return r;
}

// Takes a cast straight through the reader, without the command or a file. Tests use it to get the
// screens and times that an imported presentation is then compared with.
recording::CastResult Read(const std::string& cast, const recording::ShotOptions& o = {}) {
  std::istringstream in(cast);
  return recording::ReadCast(in, o);
}

// Columns and rows count from 1. Cells become UTF-8, so box drawing can be compared with plain
// literals. Blanks at the end are cut, those at the start or inside are kept. Looking at the last
// byte alone is enough, as no byte of a longer UTF-8 character equals a blank.
std::string RowText(const recording::Screen& s, int row) {
  std::string t;
  for (int col = 1; col <= pc::kScreenCols; ++col) t += pc::Cp437ToUtf8(s[pc::CellOffset(col, row)]);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

const std::string kHeader = R"({"version": 2, "width": 80, "height": 25, "env": {"TERM": "xterm-256color"}})";

// A prompt, a command typed and echoed, its output, a marker on the way.
const std::string kTyping = kHeader + "\n" + R"([0.1, "o", "\u001b[32m$ \u001b[0m"]
[1.0, "i", "l"]
[1.01, "o", "l"]
[1.3, "i", "s"]
[1.31, "o", "s"]
[1.5, "m", "the listing"]
[2.0, "i", "\r"]
[2.01, "o", "\r\nalpha  beta\r\n\u001b[32m$ \u001b[0m"]
[4.0, "i", "\u001b[A"]
)";

TEST(CastImport, TypedKeysMarkersAndWaitsFromAVersion2Recording) {
  TempDir dir;
  const Imported r = Import(dir, kTyping);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Four output events come down to two frames. The echoes of "l" and "s" become the typed text of
  // the first frame, which ends at Enter, and the listing is the second, which ends at Up.
  EXPECT_NE(r.out.find("2 frames, 1 typed"), std::string::npos) << r.out;
  // The marker falls at 1.5 s, but its label goes to the frame that began at 0.1 s, because that
  // frame is still on show until Enter at 2.0 s. The cursor is at column 3 since the prompt "$ "
  // fills columns 1 and 2, and typing starts there.
  for (const char* want : {"label = \"the-listing\"", "# the-listing: at 0:00.100 in the recording (marker \"the listing\")",
                           "text = \"ls\"", "typed = true", "key = \"Enter\"", "key = \"Up\"", "cursor = [3, 1]"})
    EXPECT_NE(r.source.find(want), std::string::npos) << want << "\n" << r.source;
  // It builds clean, and plays: the prompt, "ls" typed, Enter, the listing, Up.
  const loomer::BuildResult built = loomer::BuildToDirectory(r.source, dir.Path(), "SESSION");
  ASSERT_TRUE(built.ok()) << built.ErrorText();
  EXPECT_TRUE(built.warnings.empty());
  PlayerRun run;
  run.workDir = dir.Path();
  // Only the two waits need a key. The letters "ls" are not sent, as the frame types them by
  // itself.
  run.keys = "Enter Up";
  run.playerArgs = {"SESSION", "L"};
  const PlayerResult played = RunPlayer(run);
  EXPECT_EQ(played.exitCode, 0) << played.stderrText;
  ASSERT_EQ(played.snapshots.size(), 3u);  // the two waits and the end
  // Each snapshot is a frame's screen as it waits: as the recording showed
  // it just before the key.
  const recording::CastResult cast = Read(kTyping);
  ASSERT_TRUE(cast.ok) << cast.error;
  // One shot for each output event: 0 is the bare prompt, 1 is "$ l", 2 is "$ ls" and 3 is the
  // listing with a new prompt.
  ASSERT_EQ(cast.recording.shots.size(), 4u);
  // The first wait is for Enter, after the typing, so it matches shot 2 with the whole command and
  // not shot 0, where the frame began.
  EXPECT_EQ(played.snapshots[0].cells, cast.recording.shots[2].cells) << played.snapshots[0].text;
  EXPECT_EQ(played.snapshots[1].cells, cast.recording.shots[3].cells) << played.snapshots[1].text;
  // Pins real text as well, since the two comparisons above would also hold for screens that are
  // wrong in the same way.
  EXPECT_EQ(RowText(cast.recording.shots[3].cells, 2), "alpha  beta");
}

TEST(CastImport, AVersion1RecordingWithItsDelays) {
  const std::string v1 = R"({
  "version": 1, "width": 80, "height": 25, "duration": 3.0, "command": "/bin/sh", "title": "",
  "env": {"TERM": "xterm-256color"},
  "stdout": [[0.5, "first"], [1.5, "\r\nsecond"], [1.0, "\r\nthird \u2554\u2550\u2557"]]
})";
  const recording::CastResult r = Read(v1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.version, 1);
  ASSERT_EQ(r.recording.shots.size(), 3u);
  // The delays are added up: 0.5 s gives 500, 1.5 s more gives 2000, and 1.0 s more gives 3000,
  // the header's duration of 3.0 s.
  EXPECT_EQ(r.recording.shots[0].atMs, 500);
  EXPECT_EQ(r.recording.shots[1].atMs, 2000);
  EXPECT_EQ(r.recording.shots[2].atMs, 3000);
  EXPECT_EQ(RowText(r.recording.shots[2].cells, 3), "third ╔═╗");
  TempDir dir;
  const Imported imported = Import(dir, v1, {"--waits", "timed"});
  ASSERT_EQ(imported.code, 0) << imported.err;
  // The first screen is on show from 0.5 s to 2.0 s, so its timed wait is 1.5.
  EXPECT_NE(imported.source.find("wait = 1.5"), std::string::npos) << imported.source;
  EXPECT_TRUE(loomer::BuildSource(imported.source).ok());
}

TEST(CastImport, ALargerTerminalIsCroppedToTheChosenWindowWithAWarning) {
  // Writes Z at column 100 of row 30, outside the first 80 x 25 cells, and A in the top left
  // corner.
  const std::string wide = R"({"version": 2, "width": 120, "height": 40}
[0.5, "o", "\u001b[30;100HZ\u001b[1;1HA"]
)";
  TempDir dir;
  Imported r = Import(dir, wide);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("120 x 40 cells; the frames show columns 1 to 80 and rows 1 to 25"), std::string::npos) << r.err;
  recording::ShotOptions o;
  // The last window that still fits whole: columns 41 to 120 and rows 16 to 40 of the 120 x 40
  // cells.
  o.cropLeft = 41;
  o.cropTop = 16;
  const recording::CastResult cropped = Read(wide, o);
  ASSERT_TRUE(cropped.ok);
  // Places move with the window: column 100 - 41 + 1 = 60, row 30 - 16 + 1 = 15.
  EXPECT_EQ(cropped.recording.shots[0].cells[pc::CellOffset(60, 15)], 'Z');
  r = Import(dir, wide, {"--crop", "41,16"});
  EXPECT_EQ(r.code, 0);
  // Choosing the window does not silence the warning, as part of the recording is still left out.
  EXPECT_NE(r.err.find("columns 41 to 120 and rows 16 to 40"), std::string::npos) << r.err;
  // A window that starts outside the recording is refused.
  r = Import(dir, wide, {"--crop", "200,1"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("outside the 120 x 40 recording"), std::string::npos) << r.err;
  // Faults of form, with a message other than that for a window out of range: a zero where cells
  // count from 1, a missing row, letters, and a comma with nothing after it.
  for (const char* bad : {"0,1", "5", "a,b", "5,"}) {
    r = Import(dir, wide, {"--crop", bad});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.err.find("--crop takes COL,ROW"), std::string::npos) << r.err;
  }
}

// Broken files: a message, and a source only where what is there is good.
TEST(CastImport, BrokenRecordingsAreToldAndWriteASourceOnlyWhenWhatIsThereIsGood) {
  // Where a line breaks decides what happens. Bad JSON with a good line after it refuses the whole
  // file, while a last line cut off in the middle only loses that line. Events with odd times are
  // kept and moved to the time before them, and unknown kinds are dropped, each with a count in
  // the message.
  const struct {
    const char* what;
    std::string cast;
    // Stands for two things at once: exit code 0 rather than 2, and that demo.toml exists.
    bool written;
    const char* message;
  } cases[] = {
      {"empty", "", false, "the file is empty"},
      {"not JSON", "hello\n", false, "line 1: not JSON"},
      {"unknown version", R"({"version": 7, "width": 80, "height": 25})" "\n", false,
       "asciicast version 7 is not known; loomer reads versions 1 and 2"},
      {"no size", R"({"version": 2})" "\n", false, "line 1: the header has no whole number \"width\""},
      {"huge size", R"({"version": 2, "width": 100000, "height": 25})" "\n", false, "it must be 1 to 1000"},
      {"bad JSON inside", kHeader + "\n[0.1, \"o\", \"a\"]\n[0.2, \"o\" \"b\"]\n[0.3, \"o\", \"c\"]\n", false,
       "line 3: not JSON"},
      {"not an event", kHeader + "\n{\"o\": 1}\n", false, "line 2: an event is [time, \"code\", \"data\"]"},
      {"cut short", kHeader + "\n[0.1, \"o\", \"kept\"]\n[0.2, \"o\", \"lo", true,
       "line 3: the recording is cut short inside this line; the events before it are taken"},
      {"out of order", kHeader + "\n[1.0, \"o\", \"a\"]\n[0.5, \"o\", \"b\"]\n", true,
       "1 event(s) earlier than the one before (the first on line 3) were taken at the time before them"},
      {"negative time", kHeader + "\n[-1.0, \"o\", \"a\"]\n", true,
       "1 event(s) with a negative time (the first on line 2) were taken at the time before them"},
      {"unknown kinds", kHeader + "\n[0.1, \"x\", \"a\"]\n[0.2, \"o\", \"b\"]\n", true,
       "1 event(s) of unknown kinds were left out"},
      {"version 1 cut short", R"({"version": 1, "width": 80, "height": 25, "stdout": [[0.5, "a"], [)", false,
       "not a whole JSON text"},
      {"version 1 without output", R"({"version": 1, "width": 80, "height": 25})", false, "\"stdout\""},
      {"binary noise", kHeader + "\n[0.1, \"o\", \"\\u0000\\u0001\\u001b[999;999H\\u001b[?1049h\\u001b]0;\\u0007\\ufffd\"]\n",
       true, ""},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so a demo.toml found in it can only come from this import.
    TempDir dir;
    const Imported r = Import(dir, c.cast);
    EXPECT_EQ(r.code, c.written ? 0 : 2) << c.what << ": " << r.err;
    EXPECT_EQ(dir.Exists("demo.toml"), c.written) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    if (c.written) {
      // A source written in spite of a warning must still be one that builds.
      EXPECT_TRUE(loomer::BuildSource(r.source).ok()) << c.what;
    }
  }
}

TEST(CastImport, OptionsAreCheckedAndTheSourceNeverOverwritesTheRecording) {
  TempDir dir;
  // The recording is a good one, so the exit code 2 can only come from the option. The last entry
  // gives --idle without a value.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--waits", "sometimes"}, {"--speed", "0"}, {"--speed", "x"}, {"--idle", "5"}, {"--max-wait", "-1"},
           {"--idle"}}) {
    const Imported r = Import(dir, kTyping, bad);
    EXPECT_EQ(r.code, 2) << bad[0];
    EXPECT_FALSE(dir.Exists("demo.toml")) << bad[0];
  }
  dir.Write("session.cast", kTyping);
  std::ostringstream out, err;
  EXPECT_EQ(loomer::RunLoomer({"import", dir.File("session.cast"), "-o", dir.File("session.cast")}, out, err), 2);
  // The exit code alone would not show whether the recording was emptied before the refusal, so
  // its text is compared too.
  EXPECT_EQ(dir.Read("session.cast"), kTyping);
  EXPECT_EQ(loomer::RunLoomer({"import", dir.File("missing.cast"), "-o", dir.File("x.toml")}, out, err), 2);
  EXPECT_NE(err.str().find("cannot read"), std::string::npos);
  // A folder or a device is refused at once, never read for ever.
  std::filesystem::create_directory(dir.File("folder.cast"));
  // /dev/zero has no end, so an import that read up to the end of the file would hang here instead
  // of failing.
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.cast"));
  for (const std::string& odd : {dir.File("folder.cast"), dir.File("zero.cast")}) {
    // New streams in each round, so the message found below belongs to this path.
    std::ostringstream o, e;
    EXPECT_EQ(loomer::RunLoomer({"import", odd, "-o", dir.File("x.toml"), "--idle", "100"}, o, e), 2) << odd;
    EXPECT_NE(e.str().find("cannot read " + odd + ": "), std::string::npos) << e.str();
    EXPECT_FALSE(dir.Exists("x.toml"));
  }
}

// The player's own recording of a presentation, imported, builds a
// presentation whose recording shows the same screens at the same times.
TEST(CastImport, ThePlayersRecordingComesBackAsTheSameScreens) {
  TempDir dir;
  // Three frames that go on by time alone, with colours, box and shade characters, accented
  // letters and a filled bottom row for the recording to carry.
  const loomer::BuildResult original = loomer::BuildToDirectory(R"(
[presentation]
name = "ORIG"
[[section]]
[[section.frame]]
label = "title"
type = "T"
wait = 1.5
attr = "yellow on blue"
screen = '''
 Hello ╔══╗ ░▒▓
'''
[[section.frame]]
label = "second"
type = "T"
wait = 2.2
attr = "white on red"
fill = [ { rect = [1, 25, 80, 25], attr = "black on cyan" } ]
screen = '''
 café  ♪ →
'''
[[section.frame]]
label = "last"
type = "T"
wait = 1
screen = '''
 The end
'''
)", dir.Path(), "ORIG");
  ASSERT_TRUE(original.ok()) << original.ErrorText();
  PlayerRun run;
  run.workDir = dir.Path();
  // The name is relative and the player works in the temporary folder, so that is where the
  // recording is looked for below.
  run.hostOptions = {"--record-cast", "first.cast"};
  run.playerArgs = {"ORIG", "L"};
  ASSERT_EQ(RunPlayer(run).exitCode, 0);
  // Import is of no use here, as it would write its own session.cast. This takes the file the
  // player made.
  const Imported imported = [&] {
    std::ostringstream out, err;
    Imported r;
    // Timed waits let the second presentation run to its end without keys, as the first did;
    // neither run is given any.
    r.code = loomer::RunLoomer({"import", dir.File("first.cast"), "-o", dir.File("back.toml"), "--waits", "timed"},
                               out, err);
    r.err = err.str();
    r.source = dir.Read("back.toml");
    return r;
  }();
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  // Built under another name in the same folder, so both presentations stand side by side.
  const loomer::BuildResult back = loomer::BuildToDirectory(imported.source, dir.Path(), "BACK");
  ASSERT_TRUE(back.ok()) << back.ErrorText();
  EXPECT_TRUE(back.warnings.empty());
  run.hostOptions = {"--record-cast", "second.cast"};
  run.playerArgs = {"BACK", "L"};
  ASSERT_EQ(RunPlayer(run).exitCode, 0);
  const recording::CastResult a = Read(dir.Read("first.cast")), b = Read(dir.Read("second.cast"));
  ASSERT_TRUE(a.ok && b.ok);
  ASSERT_EQ(a.recording.shots.size(), 3u);
  // Must stop the test when it fails, because the loop reads both lists by the length of the
  // first.
  ASSERT_EQ(b.recording.shots.size(), a.recording.shots.size());
  for (size_t i = 0; i < a.recording.shots.size(); ++i) {
    EXPECT_EQ(a.recording.shots[i].cells, b.recording.shots[i].cells) << i;
    EXPECT_EQ(a.recording.shots[i].cursor.col, b.recording.shots[i].cursor.col) << i;
    // Timed waits hold tenths of a second; the player counts in its ticks.
    EXPECT_NEAR(static_cast<double>(a.recording.shots[i].atMs), static_cast<double>(b.recording.shots[i].atMs), 100)
        << i;
  }
  // The leading blank is part of the screen text. This line shows that the equal cells above are
  // the expected characters and not merely equal.
  EXPECT_EQ(RowText(a.recording.shots[1].cells, 1), " café  ♪ →");
}

}  // namespace
