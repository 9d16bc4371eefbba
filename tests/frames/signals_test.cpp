// Tunes, typed text and frame signals.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frames/signals.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "runfile/format.h"
#include "screen/recording_host.h"
#include "screen/screen.h"

namespace fr = runfile::fr;
using testpc::AttrAt;
using testpc::CharAt;

namespace {

// Runs the tune, typed text and signal functions against a recording host whose clock moves only
// by the time they take, so lengths and pauses can be checked to the millisecond. The machine
// tests set record bytes, fields of st and waiting keys, make one call, then read the display, the
// cursor and the host's tones and bells. The pace byte changes its meaning with the function: a
// count of notes for a tune, a speed for typed text, a length code for a tone signal. The disk
// tests look at a real directory instead.
constexpr uint8_t kBell = 1u << runfile::ff19::kBell;
constexpr uint8_t kClick = 1u << runfile::ff19::kClick;
constexpr uint8_t kDisk = 1u << runfile::ff19::kDiskTouch;
constexpr uint8_t kTone = 1u << runfile::ff19::kTone;
constexpr uint8_t kTypeClick = 1u << runfile::ff19::kTypeClick;

class TuneTest : public testpc::MachineTest {
 protected:
  // Notes count from 1 and the tables from 0, so i must be at least 1. durationCode is a coded
  // length, not milliseconds: 120 gives 200 ms.
  void SetNote(int i, uint16_t freqHz, uint8_t durationCode) {
    st.TuneFrequencies[i - 1] = freqHz;
    st.TuneDurations[i - 1] = durationCode;
  }
};

// The codes have three scales: up to 100 they are milliseconds, from 101 they count tens above 100
// (150 gives 50 x 10 = 500), and from 201 hundreds above 200 (255 gives 55 x 100 = 5500). The
// cases 100/101 and 200/201 sit on the borders, where the length drops.
TEST_F(TuneTest, DurationCodesGiveTheirMilliseconds) {
  const struct {
    uint8_t code;
    int64_t ms;
  } cases[] = {{0, 0}, {1, 1}, {100, 100}, {101, 10}, {150, 500}, {200, 1000}, {201, 100}, {255, 5500}};
  for (const auto& c : cases) {
    // Each case needs a new machine, or the times and tones of the earlier cases would add up.
    Boot(pc::MachineConfig{});
    Set8(fr::frameType, 'P');
    Set8(fr::pace, 1);
    SetNote(1, 440, c.code);
    PlayTune(cx);
    EXPECT_EQ(host.nowMs, c.ms) << "code " << int(c.code);
    EXPECT_EQ(host.TonesOn(), std::vector<uint32_t>{440}) << "code " << int(c.code);
    ASSERT_FALSE(host.tones.empty());
    EXPECT_EQ(host.tones.back().freqHz, 0u);  // silenced
    EXPECT_EQ(host.tones.back().atMs, c.ms);
  }
}

TEST_F(TuneTest, PlaysItsNotesInOrderWithTheirLengths) {
  Set8(fr::pace, 3);
  SetNote(1, 262, 120);  // 200 ms
  SetNote(2, 330, 50);
  SetNote(3, 392, 210);  // 1 s
  SetNote(4, 999, 10);   // beyond pace: not played
  PlayTune(cx);
  EXPECT_EQ(host.TonesOn(), (std::vector<uint32_t>{262, 330, 392}));
  // A tone and a silence for each of three notes: entries 2 and 4 start the second and third
  // notes, and entry 5 is the last silence, at 200 + 50 + 1000 ms.
  ASSERT_EQ(host.tones.size(), 6u);
  EXPECT_EQ(host.tones[2].atMs, 200);
  EXPECT_EQ(host.tones[4].atMs, 250);
  EXPECT_EQ(host.tones[5].atMs, 1250);
  EXPECT_EQ(host.nowMs, 1250);
}

TEST_F(TuneTest, PaceZeroPlaysNothingAndFlushesTheKeyboard) {
  Set8(fr::pace, 0);
  SetNote(1, 440, 100);
  host.AddKey('a');
  host.AddKey(0, 59);
  PlayTune(cx);
  EXPECT_TRUE(host.tones.empty());
  EXPECT_EQ(host.nowMs, 0);
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
}

// A rest still takes its time: two notes of code 150 last 500 ms each, so the clock reaches 1000
// without a sound.
TEST_F(TuneTest, LowFrequenciesAreRests) {
  Set8(fr::pace, 2);
  SetNote(1, 0, 150);
  SetNote(2, 18, 150);
  PlayTune(cx);
  EXPECT_TRUE(host.TonesOn().empty());
  EXPECT_EQ(host.nowMs, 1000);
}

TEST_F(TuneTest, AKeyStopsTheTuneAfterTheCurrentNoteAndIsDiscarded) {
  Set8(fr::pace, 4);
  for (int i = 1; i <= 4; ++i) SetNote(i, static_cast<uint16_t>(100 * i), 120);  // 200 ms each
  host.AddKey('q', 0, 250);                                                      // during the second note
  PlayTune(cx);
  // The key comes at 250 ms, while the second note lasts from 200 to 400. That note is played out,
  // so the tune ends at 400, and notes 3 and 4 are dropped.
  EXPECT_EQ(host.TonesOn(), (std::vector<uint32_t>{100, 200}));
  EXPECT_EQ(host.nowMs, 400);
  EXPECT_EQ(host.keysTaken, 1);
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
}

TEST_F(TuneTest, AKeyAlreadyWaitingSilencesTheWholeTune) {
  Set8(fr::pace, 2);
  SetNote(1, 440, 100);
  SetNote(2, 440, 100);
  host.AddKey(0, 59);
  PlayTune(cx);
  EXPECT_TRUE(host.TonesOn().empty());
  EXPECT_EQ(host.nowMs, 0);
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
}

// Pace asks for 200 notes, but only 65 are played. At 1 ms each, the clock counts them a second
// time.
TEST_F(TuneTest, MoreNotesThanTheTablesHoldPlaysSixtyFive) {
  Set8(fr::pace, 200);
  for (int i = 1; i <= 65; ++i) SetNote(i, 500, 1);
  PlayTune(cx);
  EXPECT_EQ(host.TonesOn().size(), 65u);
  EXPECT_EQ(host.nowMs, 65);
}

class TypeTextTest : public testpc::MachineTest {
 protected:
  // The display and FrameScreen start with the same pattern, and before keeps a copy, so a test
  // can tell which of the two was written. Pace 101 gives no pause, so the clock stands still
  // unless a test sets another pace or the click flag.
  void SetUp() override {
    MachineTest::SetUp();
    testpc::FillPattern(VideoMem(cx.machine), 5);
    std::memcpy(before, VideoMem(cx.machine), sizeof before);
    std::memcpy(cx.FrameScreen.bytes, before, sizeof before);
    Set8(fr::pace, 101);
  }
  // Typing starts at the console's cursor, so the cursor is placed first; col and row count from
  // 1.
  void Type(int col, int row, const std::string& text) {
    Machine().console.GotoXY(col, row);
    st.FrameText = text;
    TypeFrameText(cx);
  }
  // Counts bytes, not cells: 80 x 25 cells hold a character and an attribute each. A byte
  // rewritten with its old value does not show.
  int Changed() const {
    int n = 0;
    for (int i = 0; i < 4000; ++i) n += VideoMem(cx.machine)[i] != before[i];
    return n;
  }
  uint8_t before[4000];
};

// A and B take columns 10 and 11 and leave the cursor on 12. 0x1B moves it back to 11, where C
// replaces B and moves it to 12 again.
TEST_F(TypeTextTest, CursorLeftLetsTheNextCharacterReplaceThePreviousOne) {
  Type(10, 5, std::string("AB") + '\x1b' + "C");
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 10, 5), 'A');
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 11, 5), 'C');
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 12, 5), CharAt(before, 12, 5));
  EXPECT_EQ(Machine().console.WhereX(), 12);
  EXPECT_EQ(Machine().console.WhereY(), 5);
  // The attributes stay without colour mode 'C'.
  EXPECT_EQ(AttrAt(VideoMem(cx.machine), 10, 5), AttrAt(before, 10, 5));
  EXPECT_EQ(AttrAt(VideoMem(cx.machine), 11, 5), AttrAt(before, 11, 5));
}

// X goes to column 79 and Y to 80, where the cursor stays, so Z replaces Y. Row 4 is checked
// because a wrap would write there.
TEST_F(TypeTextTest, AtColumnEightyTheCursorStaysAndCharactersOverwrite) {
  Type(79, 3, "XYZ");
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 79, 3), 'X');
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 80, 3), 'Z');
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 1, 4), CharAt(before, 1, 4));
  EXPECT_EQ(Machine().console.WhereX(), 80);
}

TEST_F(TypeTextTest, ArrowCharactersMoveTheCursorWithinTheScreen) {
  const struct {
    int col, row;
    char ch;
    int wantCol, wantRow;
  } cases[] = {
      {10, 10, 24, 10, 9},  {10, 1, 24, 10, 1},    // up, not past row 1
      {10, 10, 25, 10, 11}, {10, 25, 25, 10, 25},  // down, not past row 25
      {10, 10, 26, 11, 10}, {80, 10, 26, 80, 10},  // right, not past column 80
      {10, 10, 27, 9, 10},  {1, 10, 27, 1, 10},    // left, not past column 1
      {10, 10, 5, 10, 10},  {10, 10, 31, 10, 10},  // other control characters: nothing
  };
  for (const auto& c : cases) {
    Type(c.col, c.row, std::string(1, c.ch));
    EXPECT_EQ(Machine().console.WhereX(), c.wantCol) << int(c.ch) << " at " << c.col << "," << c.row;
    EXPECT_EQ(Machine().console.WhereY(), c.wantRow) << int(c.ch) << " at " << c.col << "," << c.row;
  }
  // None of the characters above may be drawn, so one count after the loop covers all the cases.
  EXPECT_EQ(Changed(), 0);
}

TEST_F(TypeTextTest, ColourModeCGivesTheTypedCellsTheTypeAttribute) {
  Set8(fr::typeColourMode, 'C');
  Set8(fr::typeAttr, 0x2E);
  // 0x18 is the up arrow: after H and i in columns 5 and 6 the cursor rises from row 20 to 19, so
  // 0xDB lands at column 7 of row 19.
  Type(5, 20, std::string("Hi") + '\x18' + "\xDB");
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 5, 20), 'H');
  EXPECT_EQ(AttrAt(VideoMem(cx.machine), 5, 20), 0x2E);
  EXPECT_EQ(AttrAt(VideoMem(cx.machine), 6, 20), 0x2E);
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 7, 19), 0xDB);  // characters above 127 are typed too
  EXPECT_EQ(AttrAt(VideoMem(cx.machine), 7, 19), 0x2E);
  // Three cells of two bytes; the count holds only because the pattern differs from the typed
  // values in all six.
  EXPECT_EQ(Changed(), 6);
}

TEST_F(TypeTextTest, TypingGoesToTheDisplayOnly) {
  Type(1, 1, "hello");
  EXPECT_EQ(std::memcmp(cx.FrameScreen.bytes, before, 4000), 0);
}

// Below 100 the pause is 3 ms for each step that pace is short of 100: 50 gives 50 x 3 = 150. From
// 100 up there is none, and 255 shows that the difference does not go below zero. The last
// character gets its pause too, hence four pauses for "abcd".
TEST_F(TypeTextTest, PaceSetsThePauseAfterEachCharacter) {
  const struct {
    uint8_t pace;
    int64_t perCharMs;
  } cases[] = {{0, 300}, {50, 150}, {99, 3}, {100, 0}, {101, 0}, {255, 0}};
  for (const auto& c : cases) {
    Boot(pc::MachineConfig{});
    Set8(fr::pace, c.pace);
    Type(1, 1, "abcd");
    EXPECT_EQ(host.nowMs, 4 * c.perCharMs) << "pace " << int(c.pace);
    EXPECT_EQ(TypingPauseMs(c.pace), static_cast<uint32_t>(c.perCharMs));
  }
}

TEST_F(TypeTextTest, ClickFlagClicksOncePerCharacter) {
  Set8(fr::frameFlags19, kTypeClick);
  Type(1, 1, std::string("ab") + '\x1b');
  // The cursor-left character clicks like the letters. Each click is 300 Hz for 3 ms, and pace 101
  // adds nothing: 3 x 3 = 9 ms.
  EXPECT_EQ(host.TonesOn(), (std::vector<uint32_t>{300, 300, 300}));
  EXPECT_EQ(host.nowMs, 9);
}

TEST_F(TypeTextTest, KeysPressedWhileTypingAreThrownAway) {
  Set8(fr::pace, 0);
  // Both keys come within the first pause of 300 ms, and all three pauses are still made in full.
  host.AddKey('x', 0, 100);
  host.AddKey(0, 72, 200);
  Type(1, 1, "abc");
  EXPECT_EQ(CharAt(VideoMem(cx.machine), 3, 1), 'c');  // not interrupted
  EXPECT_EQ(host.nowMs, 900);
  EXPECT_FALSE(Machine().keyboard.KeyPressed());
}

TEST_F(TypeTextTest, AnEmptyTextTypesNothing) {
  // At pace 0 a single typed character would move the clock by 300 ms, so a clock at 0 shows that
  // no pause was made.
  Set8(fr::pace, 0);
  Type(4, 4, "");
  EXPECT_EQ(Changed(), 0);
  EXPECT_EQ(host.nowMs, 0);
  EXPECT_EQ(Machine().console.WhereX(), 4);
  EXPECT_TRUE(host.tones.empty());
  // With the click flag, the click is all an empty text does.
  Set8(fr::frameFlags19, kTypeClick);
  Type(4, 4, "");
  EXPECT_EQ(host.TonesOn(), std::vector<uint32_t>{300});
  EXPECT_EQ(host.nowMs, 3);
  EXPECT_EQ(Changed(), 0);
}

// PlayFrameSignal: which signal, if any, and when.
struct SignalCase {
  const char* name;
  uint8_t flags19;
  // For a bell, when it rings: 0 at once, 1 after a second, while 200 and 7 ring nothing during
  // the call. For a tone, its frequency in Hz.
  int soundValue;
  uint8_t pace;
  bool autoAdvance;
  std::vector<int64_t> bells;
  std::vector<uint32_t> tones;
  int64_t endMs;
};

class SignalTest : public testpc::MachineTest, public ::testing::WithParamInterface<SignalCase> {};

// The flags have an order, and the first one set decides even if it then makes no sound. In the
// cases where a tone loses, pace is 150, so playing it as well would show as 500 ms on the clock.
TEST_P(SignalTest, GivesTheFirstSignalOfItsFlags) {
  const SignalCase& c = GetParam();
  Set8(fr::frameType, 'T');
  Set8(fr::frameFlags19, c.flags19);
  Set16(fr::soundValue, c.soundValue);
  Set8(fr::pace, c.pace);
  st.AutoAdvance = c.autoAdvance;
  PlayFrameSignal(cx);
  EXPECT_EQ(host.bells, c.bells);
  EXPECT_EQ(host.TonesOn(), c.tones);
  EXPECT_EQ(host.nowMs, c.endMs);
  if (!host.tones.empty()) {
    EXPECT_EQ(host.tones.back().freqHz, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, SignalTest,
                         ::testing::Values(SignalCase{"none", 0, 0, 0, false, {}, {}, 0},
                                           SignalCase{"bellAtOnce", kBell, 0, 0, false, {0}, {}, 0},
                                           SignalCase{"bellAfterASecond", kBell, 1, 0, false, {1000}, {}, 1000},
                                           SignalCase{"bellAfterTheFrame", kBell, 200, 0, false, {}, {}, 0},
                                           SignalCase{"bellNever", kBell, 7, 0, false, {}, {}, 0},
                                           SignalCase{"click", kClick, 0, 0, false, {}, {300}, 3},
                                           SignalCase{"tone", kTone, 880, 150, false, {}, {880}, 500},
                                           SignalCase{"lowToneIsSilent", kTone, 18, 105, false, {}, {}, 50},
                                           // The bell rule wins over the tone, even when it rings later or never.
                                           SignalCase{"bellBeforeTone", kBell | kTone, 0, 150, false, {0}, {}, 0},
                                           SignalCase{"bell200BeforeTone", kBell | kTone, 200, 150, false, {}, {}, 0},
                                           // The disk touch comes before the click.
                                           SignalCase{"diskBeforeClick", kDisk | kClick, 0, 0, false, {}, {}, 0},
                                           SignalCase{"clickBeforeTone", kClick | kTone, 440, 150, false, {}, {300}, 3},
                                           // In automatic advance there is no signal.
                                           SignalCase{"autoAdvanceBell", kBell, 0, 0, true, {}, {}, 0},
                                           SignalCase{"autoAdvanceTone", kTone, 440, 150, true, {}, {}, 0}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The answer is true only for the bell flag with sound value 1. A tone flag beside it changes
// nothing, but 1 in flags41 makes the same bell false.
TEST(DelayedBellTest, OnlyTheSignalledBellAfterASecondCounts) {
  const struct {
    uint8_t flags19, flags41;
    int soundValue;
    bool delayed;
  } cases[] = {
      {kBell, 0, 1, true},  {kBell, 1, 1, false},  // typed text gives no signal
      {kBell, 0, 0, false}, {kBell, 0, 200, false}, {kTone, 0, 1, false}, {kBell | kTone, 0, 1, true},
  };
  for (const auto& c : cases) {
    uint8_t rec[55] = {};
    rec[fr::frameFlags19] = c.flags19;
    rec[fr::frameFlags41] = c.flags41;
    // The sound value takes two bytes, the low one first: 200 is stored as 200, 0.
    rec[fr::soundValue] = static_cast<uint8_t>(c.soundValue & 0xFF);
    rec[fr::soundValue + 1] = static_cast<uint8_t>(c.soundValue >> 8);
    EXPECT_EQ(SignalIsDelayedBell(rec), c.delayed) << int(c.flags19) << "/" << int(c.flags41) << "/" << c.soundValue;
  }
  EXPECT_FALSE(SignalIsDelayedBell(nullptr));
}

// The disk touch works in a directory of its own as drive C.
class DiskTouchTest : public testpc::MachineTest {
 protected:
  // mkdtemp writes the final name into pattern, which must therefore be an array that can be
  // changed. The directory has to exist before Boot is given it as drive C, and the flag is set on
  // the machine that Boot made.
  void SetUp() override {
    char pattern[] = "/tmp/ll_disktouch_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    pc::MachineConfig config;
    config.driveC = dir;
    Boot(config);
    Set8(fr::frameFlags19, kDisk);
  }
  // The file goes first, since rmdir takes only an empty directory. For a symbolic link, remove
  // takes away the link and not its target.
  void TearDown() override {
    std::remove(Path().c_str());
    ::rmdir(dir.c_str());
    MachineTest::TearDown();
  }
  std::string Path() const { return dir + "/!@$%^.()"; }
  // stat follows links, so a dangling link of this name counts as absent; the link test uses lstat
  // instead.
  bool Exists() const {
    struct stat file {};
    return ::stat(Path().c_str(), &file) == 0;
  }
  std::string dir;
};

TEST_F(DiskTouchTest, CreatesAndErasesItsFileLeavingNoneBehind) {
  // The directory's change time is set far back first: the create and the
  // erase move it on, which is how the touch shows once the file is gone.
  const struct timespec longAgo[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), longAgo, 0), 0);
  PlayFrameSignal(cx);
  EXPECT_FALSE(Exists());
  struct stat folder {};
  ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
  EXPECT_GT(folder.st_mtim.tv_sec, 1000) << "the directory was not written";
  EXPECT_TRUE(host.bells.empty());
  EXPECT_TRUE(host.tones.empty());
}

TEST_F(DiskTouchTest, AutomaticAdvanceTouchesNothing) {
  const struct timespec longAgo[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), longAgo, 0), 0);
  st.AutoAdvance = true;
  PlayFrameSignal(cx);
  struct stat folder {};
  ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
  // Making or erasing an entry would have moved the directory's time on, so 1000 rules out both.
  EXPECT_EQ(folder.st_mtim.tv_sec, 1000);
}

TEST_F(DiskTouchTest, AnExistingFileOfThatNameIsLeftUnchanged) {
  { std::ofstream(Path()) << "author's notes"; }
  PlayFrameSignal(cx);
  ASSERT_TRUE(Exists());
  std::ifstream in(Path());
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "author's notes");
}

TEST_F(DiskTouchTest, ALinkOfThatNameIsNeverWrittenThrough) {
  char pattern[] = "/tmp/ll_disktouch_target_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string elsewhere = pattern;
  const std::string target = elsewhere + "/planted";
  ASSERT_EQ(::symlink(target.c_str(), Path().c_str()), 0);  // dangling: the touch would make it
  PlayFrameSignal(cx);
  struct stat file {};
  EXPECT_NE(::stat(target.c_str(), &file), 0) << "a file was made through the link";
  ASSERT_EQ(::lstat(Path().c_str(), &file), 0);
  EXPECT_TRUE(S_ISLNK(file.st_mode));
  // Nothing of the run is left beside it.
  int entries = 0;
  // Passes over "." and "..", which leaves the link as the one entry. If the directory cannot be
  // opened, the count stays 0 and the check fails.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) entries += e->d_name[0] != '.' || std::string(e->d_name).size() > 2;
    ::closedir(d);
  }
  EXPECT_EQ(entries, 1);
  ::unlink(target.c_str());
  ::rmdir(elsewhere.c_str());
}

TEST_F(DiskTouchTest, AnUnwritableDirectoryIsNoError) {
  // Without write permission an ordinary user can neither make nor erase an entry here. The mode
  // is put back before the check, so that TearDown can remove a file if one is left.
  ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
  PlayFrameSignal(cx);
  ::chmod(dir.c_str(), 0700);
  EXPECT_FALSE(Exists());
}

}  // namespace
