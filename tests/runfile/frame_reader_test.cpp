// ReadFrame through the section cache: where each part of a frame goes, the
// damaged-frame path, and the presentation settings of the first frame.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "player/frame_reader.h"
#include "runfile/frame_decode.h"
#include "runfile_fixture.h"

namespace rftest {
namespace {

using runfile::CellOffset;

// Load must follow any Boot call of the test, since Boot makes cx and the run's buffers anew.
// Columns and rows count from 1, up to 80 and 25.
class FrameReaderTest : public RunfileTest {
 protected:
  // One section file of the given frames, preloaded; returns their positions.
  std::vector<int32_t> Load(const std::vector<fw::Frame>& frames, uint32_t padTo = 0) {
    // The section is built whole in memory first, so the positions returned are the offsets at
    // which ReadFrame finds the frames in the file.
    fw::Section s;
    std::vector<int32_t> at;
    for (const fw::Frame& f : frames) {
      // Only the second frame is moved: it starts exactly at padTo, which lets a test put a record
      // just short of a block end. Later frames follow on directly.
      if (padTo != 0 && at.size() == 1) s.PadTo(static_cast<int32_t>(padTo), 0xCC);
      at.push_back(s.Add(f));
    }
    Open("SHOW.!00", s.Data());
    bool ok = false;
    PreloadSection(cx, ok);
    EXPECT_TRUE(ok);
    return at;
  }
  uint8_t ScreenCh(int col, int row) const { return cx.FrameScreen.bytes[CellOffset(col, row)]; }
  // A cell is two bytes, the character and then its attribute.
  uint8_t ScreenAttr(int col, int row) const { return cx.FrameScreen.bytes[CellOffset(col, row) + 1]; }
};

TEST_F(FrameReaderTest, PartsGoToTheRunsBuffersAndTheGlobalTables) {
  fw::Frame f('H');
  f.Text("Pick one").Set("nextPos", 0x12345678).Set("hotKeyKind", 'N').Set("frameFlags41", 0x02);
  f.SetMenu("menuTop", 12).SetMenu("hOptions", 3).Choice(1, 'A', 'S', 777);
  // No expectation looks at the six extra bytes themselves. They count through the cell at (4, 5):
  // if a part stored ahead of the screen data were read with the wrong length, that cell would not
  // come out as 'h' with 0x1E.
  f.ItemPlace(1, 3, 10).ItemPlace(2, 15, 8).HotKeyExtra({9, 9, 9, 9, 9, 9});
  f.Cells({{4, 5, 'h', 0x1E}});
  const auto at = Load({f});
  EXPECT_EQ(ReadFrame(cx, at[0]), FrameRead::kRead);
  EXPECT_EQ(fw::Bytes(frameRecord_, frameRecord_ + 55), f.Record());
  EXPECT_EQ(st.FrameText, "Pick one");
  EXPECT_EQ(menuRecord_[runfile::mr::menuTop], 12);
  EXPECT_EQ(menuRecord_[runfile::mr::choiceKey], 'A');
  EXPECT_EQ(runfile::Get32(menuRecord_, runfile::mr::choiceTarget), 777);
  EXPECT_EQ(menuRecord_[runfile::mr::hOptions], 1);  // the wrap taken out
  EXPECT_TRUE(st.BarWraps);
  EXPECT_TRUE(st.BarPadded);
  // Two bytes an item: item 1 fills indexes 0 and 1, item 2 indexes 2 and 3.
  EXPECT_EQ(st.ItemPlaces[0], 3);
  EXPECT_EQ(st.ItemPlaces[1], 10);
  EXPECT_EQ(st.ItemPlaces[2], 15);
  EXPECT_EQ(st.ItemPlaces[3], 8);
  EXPECT_EQ(ScreenCh(4, 5), 'h');
  EXPECT_EQ(ScreenAttr(4, 5), 0x1E);
}

TEST_F(FrameReaderTest, BarOptionsOfHorizontalMenus) {
  struct Case {
    uint8_t hOptions;
    bool wraps, padded;
    uint8_t left;
  };
  // Bit 1 is the wrap and moves into BarWraps; bit 0 is the padding, which sets BarPadded and also
  // stays in the record. So 3 gives both flags and leaves 1, while 2 leaves 0.
  const Case cases[] = {{0, false, false, 0}, {1, false, true, 1}, {2, true, false, 0}, {3, true, true, 1}};
  std::vector<fw::Frame> frames;
  for (const Case& c : cases) frames.push_back(fw::Frame('H').SetMenu("hOptions", c.hOptions));
  const auto at = Load(frames);
  // All four frames go through the same state, so the order matters: after hOptions 1 has set
  // BarPadded, hOptions 2 must clear it again.
  for (size_t i = 0; i < std::size(cases); ++i) {
    ReadFrame(cx, at[i]);
    EXPECT_EQ(st.BarWraps, cases[i].wraps) << int(cases[i].hOptions);
    EXPECT_EQ(st.BarPadded, cases[i].padded) << int(cases[i].hOptions);
    EXPECT_EQ(menuRecord_[runfile::mr::hOptions], cases[i].left) << int(cases[i].hOptions);
  }
}

TEST_F(FrameReaderTest, TextIsEmptiedByFramesWithoutText) {
  fw::Frame tune('P');
  // The length is set without any text bytes behind it. A reader that trusted it would take three
  // bytes of the notes as text and lose its place for the cells too.
  tune.Set("textLength", 3).Set("pace", 2).Note(1, 440, 105).Note(2, -1, 250).Cells({{1, 1, 'p', 1}});
  const auto at = Load({fw::Frame('T').Text("words"), fw::Frame('T'), fw::Frame('A').Text("again"), tune});
  ReadFrame(cx, at[0]);
  EXPECT_EQ(st.FrameText, "words");
  ReadFrame(cx, at[1]);
  EXPECT_EQ(st.FrameText, "");
  // Fills FrameText again, so that the empty text after the tune frame is that frame's doing and
  // not left over from the read before.
  ReadFrame(cx, at[2]);
  ReadFrame(cx, at[3]);  // textLength 3, but a tune frame stores no text
  EXPECT_EQ(st.FrameText, "");
  EXPECT_EQ(st.TuneFrequencies[0], 440);
  // The -1 is kept as 16 bits and read back unsigned, hence 0xFFFF.
  EXPECT_EQ(st.TuneFrequencies[1], 0xFFFF);
  EXPECT_EQ(st.TuneDurations[0], 105);
  EXPECT_EQ(st.TuneDurations[1], 250);
  EXPECT_EQ(ScreenCh(1, 1), 'p');  // the tune started right after the record
}

TEST_F(FrameReaderTest, FramesWithoutAMenuLeaveTheMenuBuffer) {
  const auto at = Load({fw::Frame('M').SetMenu("menuLeft", 33), fw::Frame('T')});
  ReadFrame(cx, at[0]);
  ReadFrame(cx, at[1]);
  EXPECT_EQ(menuRecord_[runfile::mr::menuLeft], 33);
}

TEST_F(FrameReaderTest, ADamagedFrameKeepsTheScreenAndTakesNoSettings) {
  std::memset(cx.FrameScreen.bytes, 'o', sizeof cx.FrameScreen.bytes);
  fw::Frame bad('T');
  bad.Text("before the screen").Set("exitKeyCode", 'Q').Set("showFlags", 0x0F);
  // The block's last row, 60, lies past row 25, which makes the frame damaged. The fault shows
  // only once the reader gets to the screen data.
  bad.BlockRows(1, 1, 1, 60, fw::Bytes(100, 'x'));
  const auto at = Load({bad, fw::Frame('T').Set("exitKeyCode", 'Z').Cells({{1, 1, 'g', 2}})});
  EXPECT_EQ(ReadFrame(cx, at[0]), FrameRead::kDamaged);
  // Record and text come before the screen data, so they already hold the damaged frame's values;
  // damage does not roll them back.
  EXPECT_EQ(st.FrameText, "before the screen");
  EXPECT_EQ(frameRecord_[runfile::fr::exitKeyCode], 'Q');
  for (uint8_t b : cx.FrameScreen.bytes) ASSERT_EQ(b, 'o');
  // A good frame without an exit key gives 27 here, so 0 shows that not even the defaults were
  // applied. The flags 0x0F would otherwise have switched on repeat and page mode.
  EXPECT_EQ(st.ExitKeyChar, 0);
  EXPECT_FALSE(st.RepeatShow);
  EXPECT_FALSE(st.PageMode);
  // The next good frame is the first to give the settings.
  EXPECT_EQ(ReadFrame(cx, at[1]), FrameRead::kRead);
  EXPECT_EQ(ScreenCh(1, 1), 'g');
  EXPECT_EQ(st.ExitKeyChar, 'Z');
}

// ---- first-frame settings -------------------------------------------------

struct SettingsCase {
  const char* label;
  // the first frame
  uint8_t showFlags;
  // Bit 0x10 of showFlags decides where the code goes: 'Q' without it becomes the exit character,
  // 0x44 with it the scan code and the character is 0. Code 0 means Esc (27) either way.
  uint8_t exitKeyCode;
  // Counts only when showFlags has bit 0x04; otherwise the 3 of the AutoSecondsNeedBit2 row is
  // ignored.
  uint8_t autoSeconds;
  // the command line before it
  bool repeatBefore;
  bool autoBefore;
  // With advance already on, this number beats the file's: 10 here and 3 in the frame leave 10.
  uint16_t autoSecondsBefore;
  // expected
  uint8_t exitChar, exitScan;
  bool repeat, autoAdvance;
  uint16_t seconds;
  // The two Esc flags work the other way round from the rest: they are true by default, and bits
  // 0x20 and 0x40 switch them off.
  bool keyClick, pageMode, escLeaves, escReturns;
};

// WithParamInterface only adds the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from RunfileTest.
class FirstFrameSettingsTest : public FrameReaderTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(FirstFrameSettingsTest, TakenFromTheFirstGoodFrame) {
  const SettingsCase& c = GetParam();
  // These stand for the command line and must be set before the first read, because that read
  // merges the frame's settings into them. Repeat, for one, can be switched on by the file but not
  // off.
  st.RepeatShow = c.repeatBefore;
  st.AutoAdvance = c.autoBefore;
  st.AutoSeconds = c.autoSecondsBefore;
  const auto at = Load({fw::Frame('T')
                            .Set("showFlags", c.showFlags)
                            .Set("exitKeyCode", c.exitKeyCode)
                            .Set("autoSeconds", c.autoSeconds)});
  ReadFrame(cx, at[0]);
  EXPECT_EQ(st.ExitKeyChar, c.exitChar);
  EXPECT_EQ(st.ExitKeyScan, c.exitScan);
  EXPECT_EQ(st.RepeatShow, c.repeat);
  EXPECT_EQ(st.AutoAdvance, c.autoAdvance);
  EXPECT_EQ(st.AutoSeconds, c.seconds);
  EXPECT_EQ(st.KeyClickOn, c.keyClick);
  EXPECT_EQ(st.PageMode, c.pageMode);
  EXPECT_EQ(st.EscLeaves, c.escLeaves);
  EXPECT_EQ(st.EscReturns, c.escReturns);
}

// The last row sets all the bits at once: 'x' lands in the scan code because of 0x10, the 99
// seconds count because of 0x04, and both Esc flags drop. Bit 7 adds nothing to what is expected.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstFrameSettingsTest,
    ::testing::Values(
        //            label                 flags  exit  auto  R      on     secs   char scan rep    adv    secs click
        //            page   leaves returns
        SettingsCase{"Defaults", 0x00, 0, 0, false, false, 0, 27, 0, false, false, 0, false, false, true, true},
        SettingsCase{"ExitKeyCharacter", 0x00, 'Q', 0, false, false, 0, 'Q', 0, false, false, 0, false, false, true,
                     true},
        SettingsCase{"ExitKeyExtended", 0x10, 0x44, 0, false, false, 0, 0, 0x44, false, false, 0, false, false, true,
                     true},
        SettingsCase{"ExtendedBitWithCodeZeroIsEsc", 0x10, 0, 0, false, false, 0, 27, 0, false, false, 0, false, false,
                     true, true},
        SettingsCase{"FileSwitchesRepeatOn", 0x01, 0, 0, false, false, 0, 27, 0, true, false, 0, false, false, true,
                     true},
        SettingsCase{"FileCannotSwitchRepeatOff", 0x00, 0, 0, true, false, 0, 27, 0, true, false, 0, false, false, true,
                     true},
        SettingsCase{"FileSwitchesAdvanceOn", 0x04, 0, 3, false, false, 0, 27, 0, false, true, 3, false, false, true,
                     true},
        SettingsCase{"CommandLineNumberWins", 0x04, 0, 3, false, true, 10, 27, 0, false, true, 10, false, false, true,
                     true},
        SettingsCase{"AutoSecondsNeedBit2", 0x00, 0, 3, false, false, 0, 27, 0, false, false, 0, false, false, true,
                     true},
        SettingsCase{"KeyClick", 0x02, 0, 0, false, false, 0, 27, 0, false, false, 0, true, false, true, true},
        SettingsCase{"PageMode", 0x08, 0, 0, false, false, 0, 27, 0, false, false, 0, false, true, true, true},
        SettingsCase{"EscDoesNotLeave", 0x20, 0, 0, false, false, 0, 27, 0, false, false, 0, false, false, false, true},
        SettingsCase{"EscDoesNotReturn", 0x40, 0, 0, false, false, 0, 27, 0, false, false, 0, false, false, true,
                     false},
        SettingsCase{"EverythingAndBit7", 0xFF, 'x', 99, false, false, 0, 0, 'x', true, true, 99, true, true, false,
                     false}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(FrameReaderTest, SettingsAreTakenOnceOnly) {
  fw::Frame first('T');
  first.Set("exitKeyCode", 'Q').Set("showFlags", 0x02);
  fw::Frame second('T');
  // Chosen to disagree with the first frame: the flags make 0x7D, which has the repeat, advance,
  // page and Esc bits but not the key click, and the exit key would be a scan code.
  second.Set("exitKeyCode", 0x3B).Set("showFlags", 0x10 | 0x01 | 0x04 | 0x08 | 0x60).Set("autoSeconds", 7);
  const auto at = Load({first, second});
  ReadFrame(cx, at[0]);
  ReadFrame(cx, at[1]);
  ReadFrame(cx, at[0]);  // the first frame again (a repeat pass) changes nothing either
  ReadFrame(cx, at[1]);
  EXPECT_EQ(st.ExitKeyChar, 'Q');
  EXPECT_EQ(st.ExitKeyScan, 0);
  EXPECT_TRUE(st.KeyClickOn);
  EXPECT_FALSE(st.RepeatShow);
  EXPECT_FALSE(st.AutoAdvance);
  EXPECT_FALSE(st.PageMode);
  EXPECT_TRUE(st.EscLeaves);
  EXPECT_TRUE(st.EscReturns);
}

// ---- frames across blocks ------------------------------------------------------

TEST_F(FrameReaderTest, ARecordStartingBeforeABlockEndIsReadFromTwoBlocks) {
  fw::Frame f('A');
  f.Text("split").Set("nextPos", 424242).Cells({{80, 25, 'e', 0x70}});
  const auto at = Load({fw::Frame('T'), f}, runfile::kBlockSize - 20);
  // Guards the test's premise: 20 bytes of the record lie in the first block and the other 35 in
  // the next.
  ASSERT_EQ(at[1], runfile::kBlockSize - 20);
  ReadFrame(cx, at[1]);
  EXPECT_EQ(fw::Bytes(frameRecord_, frameRecord_ + 55), f.Record());
  EXPECT_EQ(st.FrameText, "split");
  EXPECT_EQ(ScreenCh(80, 25), 'e');
}

TEST_F(FrameReaderTest, AFullCellListAcrossBlocksThroughOneEntry) {
  // Has to come before Load, as it replaces the machine, the context and its screen.
  Boot(64);  // one block in the cache: the list's pieces swap it in and out
  std::vector<fw::Cell> cells;
  ScreenImage expected{};
  for (int i = 0; i < 4000; ++i) {
    // 7 and 2000 share no factor, so the 4000 entries hit all 2000 cells twice, and the later
    // entry must win. Entries 1 and 2001 both go to column 8 of row 1, where character 157 and
    // attribute 125 remain.
    const int cell = (i * 7) % 2000;
    const uint8_t col = static_cast<uint8_t>(cell % 80 + 1);
    const uint8_t row = static_cast<uint8_t>(cell / 80 + 1);
    const uint8_t ch = static_cast<uint8_t>(i * 13);
    const uint8_t attr = static_cast<uint8_t>(i / 16);
    cells.push_back({col, row, ch, attr});
    expected.bytes[CellOffset(col, row)] = ch;
    expected.bytes[CellOffset(col, row) + 1] = attr;
  }
  const auto at = Load({fw::Frame('T'), fw::Frame('T').Cells(cells)}, runfile::kBlockSize - 30);
  // Without this the heap might hold more blocks, and the list would be read with no swapping at
  // all.
  ASSERT_EQ(st.SectionCache.Count(), 1);
  EXPECT_EQ(ReadFrame(cx, at[1]), FrameRead::kRead);
  EXPECT_EQ(std::memcmp(cx.FrameScreen.bytes, expected.bytes, 4000), 0);
  EXPECT_EQ(host_.boxes, "");
}

TEST_F(FrameReaderTest, ATruncatedFrameReadsWhatTheCacheHolds) {
  // The file ends inside the record: the rest comes from the fresh buffer
  // (zeros), so the frame reads as a cell list of no cells.
  fw::Bytes file = fw::Frame('T').Set("nextPos", 99).Build();
  // Cuts the 55-byte record after 30 bytes. nextPos lies before the cut and still reads 99, while
  // byte 40 lies behind it and reads 0.
  file.resize(30);
  // A cell list may have a size of zero, whereas the block forms would find zeros for their
  // corners, which are out of range and count as damaged.
  file[0] = 'C';
  Open("SHOW.!00", file);
  bool ok = false;
  PreloadSection(cx, ok);
  EXPECT_EQ(ReadFrame(cx, 0), FrameRead::kRead);
  EXPECT_EQ(runfile::Get32(frameRecord_, runfile::fr::nextPos), 99);
  EXPECT_EQ(frameRecord_[40], 0);
}

TEST_F(FrameReaderTest, WithoutASectionRunNothingIsRead) {
  cx.run = nullptr;
  // kRead is also the answer when nothing was read, so it does not by itself prove that the
  // buffers were filled.
  EXPECT_EQ(ReadFrame(cx, 0), FrameRead::kRead);  // must simply return
}

}  // namespace
}  // namespace rftest
