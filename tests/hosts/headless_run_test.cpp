// The lessonloom program run headless as a subprocess: host options, exit
// codes, the trace and the snapshot files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "loomer/build/build.h"
#include "support/player_run.h"
#include "support/screen_diff.h"

namespace {

// Runs the program as a subprocess and checks what it leaves behind: exit code, error text, trace,
// snapshots and final screen. A PlayerRun holds the directory, keys and arguments, RunPlayer
// carries it out, and the PlayerResult is compared with exact codes, such as 2 for a file not
// found, 3 for a used-up key script, 4 for the time limit and 64 for a refused option. Times in
// the trace are compared to the millisecond. ScreenShows looks at the 25 rows one at a time,
// numbered from 1, so text that runs over a row's end is not found.
bool ScreenShows(const std::array<uint8_t, 4000>& screen, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (RowText(screen.data(), row).find(text) != std::string::npos) return true;
  return false;
}

// With neither a file name nor keys, the player prompts for a name, and its wait for the first key
// ends the run.
TEST(HeadlessRun, AUsedUpKeyScriptEndsWithCode3AndAFullRecord) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  const PlayerResult r = RunPlayer(run);  // no runtime file: the player asks for one
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
  EXPECT_EQ(r.badTraceLines, 0);
  // First may return null, so this has to stop the test before the pointer is used.
  ASSERT_NE(r.First("line_input"), nullptr);
  EXPECT_EQ(r.First("line_input")->Num("max"), 80);
  ASSERT_FALSE(r.trace.empty());
  const TraceEvent& exit = r.trace.back();
  EXPECT_EQ(exit.ev, "exit");
  EXPECT_EQ(exit.Num("code"), 3);
  EXPECT_EQ(exit.Str("reason"), "key script used up");
  EXPECT_EQ(exit.t, 200);             // the prompt comes after its 200 ms pause
  ASSERT_EQ(r.snapshots.size(), 2u);  // line input, exit
  EXPECT_NE(r.snapshots[0].text.find("Lessonloom runtime file name: "), std::string::npos);
  // The last snapshot is taken at exit, so it must equal the final screen.
  EXPECT_TRUE(ScreensEqual(r.snapshots[1].cells, r.finalScreen));
  EXPECT_NE(r.stderrText.find("key script used up"), std::string::npos);
  // One newline means that standard error holds a single message line.
  EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1);
}

TEST(HeadlessRun, TheTimeLimitEndsWithCode4AtTheLimit) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  // 150 ms falls inside the 200 ms pause before the prompt, so the run ends before any line input
  // and its snapshot.
  run.hostOptions = {"--max-time", "150"};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 4) << r.stderrText;
  ASSERT_FALSE(r.trace.empty());
  EXPECT_EQ(r.trace.back().ev, "exit");
  EXPECT_EQ(r.trace.back().Num("code"), 4);
  EXPECT_EQ(r.trace.back().t, 150);
  EXPECT_EQ(r.snapshots.size(), 1u);  // only the one at exit
}

TEST(HeadlessRun, TypedKeysReachTheLineInput) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  // Backspace takes the C off NOSUC, and CH then completes NOSUCH.
  run.keys = "\"NOSUC\" Backspace \"CH\" Enter";
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(ScreenShows(r.finalScreen, "Lessonloom runtime file name: NOSUCH"));
  EXPECT_TRUE(ScreenShows(r.finalScreen, "Sorry ... that file was not found!"));
  int keyEvents = r.Count("key");
  // Five letters, Backspace, two letters and Enter make nine key events.
  EXPECT_EQ(keyEvents, 9);
  EXPECT_EQ(r.stderrText, "lessonloom: NOSUCH: not found (nor NOSUCH.!00)\n");
}

// Enter on an empty name at the prompt chooses nothing:
// the run goes as it always has (the logo, then the end, exit code 0) and
// its one line says that nothing was chosen.
TEST(HeadlessRun, AnEmptyNameAtThePromptSaysNothingWasChosen) {
  for (const char* keys : {"Enter", "x Backspace Enter"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    PlayerRun run;
    run.workDir = dir.Path();
    run.keys = keys;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(ScreenShows(r.finalScreen, "Lessonloom"));
    EXPECT_EQ(r.stderrText, "lessonloom: no presentation was chosen (the name was left empty)\n");
  }
}

TEST(HeadlessRun, ArgumentsAfterTheFileNameBelongToThePlayer) {
  TempDir dir;
  PlayerRun run;
  run.workDir = dir.Path();
  // Five parameters, two of them looking like host options.
  run.playerArgs = {"DEMO", "--mono", "--keys", "x", "y"};
  const PlayerResult r = RunPlayer(run);
  // The directory holds no DEMO, yet the code is 66 and not 2: the parameters are counted before
  // the file is looked for.
  EXPECT_EQ(r.exitCode, 66) << r.stderrText;
  EXPECT_NE(r.stderrText.find("lessonloom: too many parameters"), std::string::npos) << r.stderrText;
  EXPECT_TRUE(ScreenShows(r.finalScreen, "TOO MANY PARAMETERS!!"));
  EXPECT_EQ(r.Count("bell"), 1);
  // The trace ends at an exact time, so a change to the pauses on this path shows up here.
  EXPECT_EQ(r.trace.back().t, 4100);
}

TEST(HeadlessRun, MonoMakesTheAdapterMonochrome) {
  // The not-found message is white on blue on a colour adapter and in the
  // normal attribute on a monochrome one.
  for (bool mono : {false, true}) {
    TempDir dir;
    PlayerRun run;
    run.workDir = dir.Path();
    if (mono) run.hostOptions = {"--mono"};
    run.playerArgs = {"NOSUCH"};
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 2) << r.stderrText;
    // Rows count from 1, so 0 still means not found when the loop is done.
    int row = 0;
    for (int i = 1; i <= 25; ++i)
      if (RowText(r.finalScreen.data(), i).find("Sorry") != std::string::npos) row = i;
    ASSERT_GT(row, 0);
    // In 0x1F the high digit 1 is the blue background and the low digit F bright white; 0x07 is
    // light grey on black.
    EXPECT_EQ(AttrAt(r.finalScreen.data(), 1, row), mono ? 0x07 : 0x1F);
  }
}

TEST(HeadlessRun, KeysFromAFileWithComments) {
  TempDir dir;
  // In a file # starts a comment, both on a line of its own and after a key, and line ends
  // separate keys as blanks do.
  dir.Write("keys.txt", "# the file name\n\"nosuch\"  # typed\nEnter\n");
  PlayerRun run;
  run.workDir = dir.Path();
  run.hostOptions = {"--keys-file", dir.File("keys.txt")};
  const PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 2) << r.stderrText;
  EXPECT_TRUE(ScreenShows(r.finalScreen, "Sorry ... that file was not found!"));
}

// A key script that is not a regular file is refused at once (a FIFO with
// no writer would hold the open for ever, /dev/zero would never end), and
// one past the size any script could have is refused as it is read.
TEST(HeadlessRun, KeyFilesThatAreNoScriptsAreRefusedAtOnce) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  dir.Write("huge.txt", std::string((16u << 20) + 1, ' '));
  const struct {
    std::string file;
    const char* says;
  } cases[] = {
      {"/dev/zero", "not a regular file (a character device)"},
      {dir.File("fifo"), "not a regular file (a FIFO)"},
      {dir.Path(), "is a directory"},
      {dir.File("huge.txt"), "larger than 16 MB"},
  };
  for (const auto& c : cases) {
    PlayerRun run;
    run.hostOptions = {"--keys-file", c.file};
    run.wallClockLimitS = 20;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 64) << c.file << ": " << r.stderrText;
    EXPECT_NE(r.stderrText.find("cannot read the key script " + c.file + ": " + c.says), std::string::npos)
        << r.stderrText;
  }
}

TEST(HeadlessRun, BadHostOptionsExitWith64AndSayWhy) {
  // Only a telling part of each message is looked for here. 561 is one above the largest heap size
  // accepted, and NoSuchKey has to get from the key script parser's error to standard error.
  const struct {
    std::vector<std::string> options;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--heap-kb", "lots"}, "--heap-kb"},
      {{"--heap-kb", "561"}, "--heap-kb"},
      {{"--max-time"}, "needs a value"},
      {{"--keys", "NoSuchKey"}, "NoSuchKey"},
      {{"--keys-file", "/nonexistent/keys"}, "/nonexistent/keys"},
      {{"--mono=yes"}, "takes no value"},
      {{"--trace", "/nonexistent/dir/t.jsonl"}, "trace"},
  };
  for (const auto& c : cases) {
    PlayerRun run;
    run.hostOptions = c.options;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 64) << c.options[0];
    EXPECT_NE(r.stderrText.find(c.mentions), std::string::npos) << r.stderrText;
  }
}

// Each way an option can be wrong, with the whole message: the help and
// the manual page quote them.
TEST(HeadlessRun, BadHostOptionMessagesInFull) {
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--bogus=3"}, "lessonloom: unknown option --bogus (see --help)\n"},
      {{"--h"}, "lessonloom: unknown option --h (see --help)\n"},
      {{"--headless=1"}, "lessonloom: option --headless takes no value\n"},
      {{"--snapshots-png="}, "lessonloom: option --snapshots-png takes no value\n"},
      {{"--trace"}, "lessonloom: option --trace needs a value\n"},
      {{"--heap-kb=561"}, "lessonloom: option --heap-kb wants a whole number from 0 to 560, not '561'\n"},
      {{"--max-time", "-5"}, "lessonloom: option --max-time wants a whole number from 0 to 1099511627776, not '-5'\n"},
      {{"--ems-kb="}, "lessonloom: option --ems-kb wants a whole number from 0 to 32768, not ''\n"},
      {{"--scale=0"}, "lessonloom: option --scale wants a whole number from 1 to 8, not '0'\n"},
      {{"--scale=9"}, "lessonloom: option --scale wants a whole number from 1 to 8, not '9'\n"},
      {{"--picture-scale=0"}, "lessonloom: option --picture-scale wants a whole number from 1 to 8, not '0'\n"},
      {{"--tuor"}, "lessonloom: unknown option --tuor (did you mean --tour?) (see --help)\n"},
      {{"--keys-flie=k"}, "lessonloom: unknown option --keys-flie (did you mean --keys-file?) (see --help)\n"},
      {{"--start=1:2:3"},
       "lessonloom: option --start wants a position (POS, or N:POS in section file N), not '1:2:3'\n"},
      {{"--start", "255:0"},
       "lessonloom: option --start wants a position (POS, or N:POS in section file N), not '255:0'\n"},
      {{"--drive-c="}, "lessonloom: option --drive-c needs a directory\n"},
      {{"--window", "--keys=Enter"}, "lessonloom: the window host does not take headless options\n"},
      {{"--snapshots-png", "--headless"}, "lessonloom: option --snapshots-png needs --snapshots DIR\n"},
  };
  for (const auto& c : cases) {
    PlayerRun run;
    run.headless = false;  // no option of the run's own beside these
    run.hostOptions = c.options;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 64) << c.options[0];
    EXPECT_EQ(r.stderrText, c.message) << c.options[0];
  }
}

// One frame that waits for a key, in the directory.
void BuildShow(const TempDir& dir) {
  // The files go into the directory that the tests then use as the working directory, so the name
  // SHOW alone finds them.
  const loomer::BuildResult built = loomer::BuildToDirectory(R"(
    [presentation]
    name = "SHOW"
    [[section]]
    [[section.frame]]
    type = "A"
    screen = "The show"
  )",
                                                             dir.Path());
  // ASSERT_TRUE needs a function returning void and leaves only this one. A failed build marks the
  // test as failed, but the caller carries on.
  ASSERT_TRUE(built.ok()) << built.ErrorText();
}

TEST(HeadlessRun, HostOptionsStandAnywhereAndTheRestIsThePlayers) {
  TempDir dir;
  BuildShow(dir);
  // Host options and their values are taken out before the player counts. "SHOW --max-time=100000
  // R --ems-kb 0 L" leaves three parameters, while "SHOW L -- --mono x y" leaves five, since the
  // "--" itself is not counted.
  const struct {
    std::vector<std::string> args;  // after the run's own host options
    bool logo;                      // the logo panel was shown (no L counted)
    bool tooMany;                   // the player counted five parameters
  } kCases[] = {
      {{"SHOW", "--mono", "L"}, false, false},
      {{"SHOW", "L", "--max-time", "100000"}, false, false},
      {{"--ems-kb", "0", "SHOW", "L"}, false, false},
      {{"SHOW", "--max-time=100000", "R", "--ems-kb", "0", "L"}, false, false},
      {{"SHOW"}, true, false},
      // "-1" is one of the player's parameters: counted, and ignored by it.
      {{"SHOW", "-1", "L"}, false, false},
      {{"SHOW", "-1", "-x", "L", "R"}, false, true},
      // After a lone "--", "--mono" is a parameter too.
      {{"SHOW", "L", "--", "--mono"}, false, false},
      {{"SHOW", "L", "--", "--mono", "x", "y"}, false, true},
  };
  for (const auto& c : kCases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    PlayerRun run;
    run.workDir = dir.Path();
    // Esc answers the frame's wait for a key. Without it the run would end with code 3, not 0.
    run.keys = "Esc";
    run.playerArgs = c.args;
    // No "--" is put in front of the arguments, so the program has to sort options from parameters
    // itself.
    run.dashesBeforePlayerArgs = false;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, c.tooMany ? 66 : 0) << r.stderrText;
    EXPECT_EQ(ScreenShows(r.finalScreen, "TOO MANY PARAMETERS!!"), c.tooMany);
    // A refused run shows no frame, so the checks below do not apply to it.
    if (c.tooMany) continue;
    EXPECT_TRUE(ScreenShows(r.finalScreen, "The show"));
    // The logo panel stands for 1.2 s before the first frame.
    ASSERT_NE(r.First("frame"), nullptr);
    // Both sides are truth values: the first frame must come at 1200 ms or later exactly when the
    // logo is expected.
    EXPECT_EQ(r.First("frame")->t >= 1200, c.logo) << r.First("frame")->t;
  }
  // An option after the name takes effect: the not-found message is in the
  // normal attribute on a monochrome adapter.
  for (const auto& [args, attr] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"NOSUCH", "--mono"}, 0x07}, {{"--mono", "NOSUCH"}, 0x07}, {{"NOSUCH"}, 0x1F}}) {
    // These runs need no keys, because the missing file ends them with the message on the screen.
    PlayerRun run;
    run.workDir = dir.Path();
    run.playerArgs = args;
    run.dashesBeforePlayerArgs = false;
    const PlayerResult r = RunPlayer(run);
    int row = 0;
    for (int i = 1; i <= 25; ++i)
      if (RowText(r.finalScreen.data(), i).find("Sorry") != std::string::npos) row = i;
    ASSERT_GT(row, 0) << args.back();
    EXPECT_EQ(AttrAt(r.finalScreen.data(), 1, row), attr) << args.back();
  }
}

// The position makes no difference: before the name, after it or after a parameter. "--snapshot"
// is refused although it begins a real option, so shortened names do not count.
TEST(HeadlessRun, AnUnknownOptionAnywhereIsRefused) {
  TempDir dir;
  BuildShow(dir);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus", "SHOW"}, {"SHOW", "--bogus"}, {"SHOW", "L", "--snapshot", "d"}}) {
    PlayerRun run;
    run.workDir = dir.Path();
    run.keys = "Esc";
    run.playerArgs = args;
    run.dashesBeforePlayerArgs = false;
    const PlayerResult r = RunPlayer(run);
    EXPECT_EQ(r.exitCode, 64) << args.back();
    EXPECT_NE(r.stderrText.find("unknown option --"), std::string::npos) << r.stderrText;
    EXPECT_TRUE(r.trace.empty());  // refused before anything played
  }
}

TEST(HeadlessRun, WithoutATerminalTheProgramSaysWhatToUseInstead) {
  TempDir dir;
  BuildShow(dir);
  PlayerRun run;
  run.workDir = dir.Path();
  run.headless = false;  // standard input /dev/null, output a file
  run.playerArgs = {"SHOW", "L"};
  PlayerResult r = RunPlayer(run);
  // Code 68 is for a missing terminal, apart from the 64 of a bad option.
  EXPECT_EQ(r.exitCode, 68);
  EXPECT_NE(r.stderrText.find("not a terminal"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("--headless"), std::string::npos) << r.stderrText;
  EXPECT_NE(r.stderrText.find("--window"), std::string::npos) << r.stderrText;
  // The advice goes to standard error alone, so redirected output stays empty.
  EXPECT_EQ(r.stdoutText, "");
  // A headless option chooses the headless host as plainly as --headless.
  run.hostOptions = {"--dump-screen", dir.File("screen.bin"), "--keys", "Esc"};
  // The same run is used again with headless still false, so the options alone must choose the
  // host.
  r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  const std::string dump = dir.Read("screen.bin");
  // 80 columns by 25 rows, with a character and an attribute byte for each cell, make 4000 bytes.
  ASSERT_EQ(dump.size(), 4000u);
  // Position 0 means the row begins with the text; npos would fail too.
  EXPECT_EQ(RowText(reinterpret_cast<const uint8_t*>(dump.data()), 1).find("The show"), 0u);
}

TEST(HeadlessRun, HelpAndVersionExitWith0) {
  PlayerRun run;
  run.hostOptions = {"--help"};
  PlayerResult r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.stdoutText.find("--keys"), std::string::npos);
  run.hostOptions = {"--version"};
  r = RunPlayer(run);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.stdoutText.rfind("lessonloom ", 0), 0u) << r.stdoutText;
  EXPECT_NE(r.stdoutText.find("\nCopyright (c) 2026 The Lessonloom developers\nMIT License"), std::string::npos)
      << r.stdoutText;
}

}  // namespace
