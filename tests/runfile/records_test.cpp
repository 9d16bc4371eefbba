// The little-endian reader and writer and the typed record views: each
// accessor reads its stored field at its offset, in its width and sign, and
// nothing is read or written outside the bytes a view is given.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "pc/bytes.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace {

using Record = std::array<uint8_t, runfile::kFrameRecordSize>;

// Bytes that differ at every place, with the top bit set in many of them so
// that a field read with the wrong sign shows.
template <size_t N>
std::array<uint8_t, N> Patterned() {
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(0x81 + i * 37);
  return out;
}

TEST(LittleEndianBytes, ReadsAndWritesEachWidthAndSign) {
  std::array<uint8_t, 8> b = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x82};
  EXPECT_EQ(pc::Get8(b, 7), 0x82);
  EXPECT_EQ(pc::GetU16(b, 0), 0x1234);
  EXPECT_EQ(pc::Get16(b, 2), -2);
  EXPECT_EQ(pc::GetU16(b, 2), 0xFFFE);
  EXPECT_EQ(pc::Get32(b, 4), static_cast<int32_t>(0x82345678u));
  EXPECT_EQ(pc::GetU32(b, 4), 0x82345678u);

  std::array<uint8_t, 8> w{};
  pc::Put16(w, 0, -2);
  pc::Put16(w, 2, 0x1FFFF);  // the low 16 bits only
  pc::Put32(w, 4, -123456789);
  EXPECT_EQ(w, (std::array<uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFF, 0xEB, 0x32, 0xA4, 0xF8}));
  EXPECT_EQ(pc::Get32(w, 4), -123456789);
}

TEST(LittleEndianBytes, AFieldOutsideItsBytesIsRefusedAndTouchesNothing) {
  std::array<uint8_t, 6> b{1, 2, 3, 4, 5, 6};
  const std::array<uint8_t, 6> before = b;
  const std::function<void()> outside[] = {
      [&] { (void)pc::Get8(b, 6); },  [&] { (void)pc::Get8(b, -1); }, [&] { (void)pc::Get16(b, 5); },
      [&] { (void)pc::Get32(b, 3); }, [&] { pc::Put8(b, 6, 0); },     [&] { pc::Put16(b, 5, 0x7777); },
      [&] { pc::Put32(b, 3, -1); },   [&] { pc::Put32(b, -2, -1); },
  };
  for (size_t i = 0; i < std::size(outside); ++i) EXPECT_THROW(outside[i](), std::out_of_range) << "case " << i;
  EXPECT_EQ(b, before);
  // The last field that fits is read.
  EXPECT_EQ(pc::Get16(b, 4), 0x0605);
}

TEST(FrameRecordView, EachFieldIsReadAtItsOffsetInItsWidthAndSign) {
  const Record r = Patterned<runfile::kFrameRecordSize>();
  const runfile::FrameRecordView v(r);
  namespace fr = runfile::fr;
  const struct {
    const char* name;
    int64_t got;
    int64_t want;
  } cases[] = {
      {"screenForm", v.screenFormLetter(), r[fr::screenForm]},
      {"screenDataSize", v.screenDataSize(), static_cast<int16_t>(r[1] | r[2] << 8)},
      {"frameType", v.frameTypeLetter(), r[3]},
      {"matchAnyCase", v.matchAnyCase(), r[4]},
      {"waitKeyChar", v.waitKeyChar(), r[5]},
      {"waitKeyScan", v.waitKeyScan(), r[6]},
      {"cursorCol", v.cursorCol(), r[7]},
      {"cursorRow", v.cursorRow(), r[8]},
      {"textLength", v.textLength(), r[9]},
      {"fieldLength", v.fieldLength(), r[10]},
      {"editMode", v.editMode(), r[11]},
      {"typeColourMode", v.typeColourMode(), r[12]},
      {"typeAttr", v.typeAttr(), r[13]},
      {"waitSeconds", v.waitSeconds(), r[14]},
      {"waitTenths", v.waitTenths(), r[15]},
      {"nextFile", v.nextFile(), r[16]},
      {"cursorStart", v.cursorStart(), r[17]},
      {"cursorEnd", v.cursorEnd(), r[18]},
      {"frameFlags19", v.frameFlags19(), r[19]},
      {"soundValue", v.soundValue(), static_cast<int16_t>(r[20] | r[21] << 8)},
      {"pace", v.pace(), r[22]},
      {"showFlags", v.showFlags(), r[23]},
      {"nextPos", v.nextPos(), static_cast<int32_t>(r[24] | r[25] << 8 | r[26] << 16 | uint32_t{r[27]} << 24)},
      {"charRunCount", v.charRunCount(), static_cast<int16_t>(r[28] | r[29] << 8)},
      {"prevPos", v.prevPos(), static_cast<int32_t>(r[30] | r[31] << 8 | r[32] << 16 | uint32_t{r[33]} << 24)},
      {"autoSeconds", v.autoSeconds(), r[34]},
      {"exitKeyCode", v.exitKeyCode(), r[35]},
      {"effect", v.effect(), r[36]},
      {"effectSpeed", v.effectSpeed(), r[37]},
      {"hotKeyKind", v.hotKeyKind(), r[38]},
      {"hotKeyChar", v.hotKeyChar(), r[39]},
      {"hotKeyScan", v.hotKeyScan(), r[40]},
      {"frameFlags41", v.frameFlags41(), r[41]},
      {"nextHotKeyPos", v.nextHotKeyPos(),
       static_cast<int32_t>(r[42] | r[43] << 8 | r[44] << 16 | uint32_t{r[45]} << 24)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(FrameRecordView, WritesLandOnTheirFieldsOnly) {
  Record r = Patterned<runfile::kFrameRecordSize>();
  const Record before = r;
  const runfile::FrameRecordEdit e(r);
  e.SetNextPos(-1);
  e.SetSoundValue(200);
  e.SetFrameType(runfile::FrameType::kWaitTimed);
  EXPECT_EQ(e.nextPos(), -1);
  EXPECT_EQ(e.soundValue(), 200);
  EXPECT_EQ(e.frameType(), runfile::FrameType::kWaitTimed);
  for (int i = 0; i < runfile::kFrameRecordSize; ++i) {
    const bool written = (i >= 24 && i < 28) || i == 20 || i == 21 || i == 3;
    if (!written) {
      EXPECT_EQ(r[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "byte " << i;
    }
  }
}

TEST(FrameRecordView, TypesAndFormsComeFromTheirLetters) {
  const struct {
    uint8_t letter;
    runfile::ScreenForm form;
  } forms[] = {{'C', runfile::ScreenForm::kCellList},
               {'B', runfile::ScreenForm::kBlockRows},
               {'R', runfile::ScreenForm::kRunLength},
               {0, runfile::ScreenForm::kRunLength},
               {'c', runfile::ScreenForm::kRunLength}};
  for (const auto& c : forms) EXPECT_EQ(runfile::ScreenFormOf(c.letter), c.form) << int(c.letter);
  // A letter without a handler is kept as stored.
  Record r{};
  r[runfile::fr::frameType] = 'Z';
  EXPECT_EQ(runfile::Letter(runfile::FrameRecordView(r).frameType()), 'Z');
  r[runfile::fr::frameType] = 'P';
  r[runfile::fr::textLength] = 5;
  const runfile::FrameRecordView tune(r);
  EXPECT_TRUE(tune.HasTune());
  EXPECT_FALSE(tune.HasText());  // a tune carries no text, whatever its length byte says
}

TEST(MenuTableView, ChoicesAreNumberedFromOneAndFreeOutside) {
  std::array<uint8_t, runfile::kMenuRecordSize> m{};
  const runfile::MenuTableEdit e(m);
  e.SetChoiceKey(1, 'A');
  e.SetChoiceAction(1, 'S');
  e.SetChoiceTarget(1, 0x01020304);
  e.SetChoiceKey(23, 187);
  e.SetChoiceTarget(23, -5);
  m[runfile::mr::menuTop] = 4;
  m[runfile::mr::hOptions] = 3;
  EXPECT_EQ(m[0], 'A');
  EXPECT_EQ(m[2], 0x04);
  EXPECT_EQ(m[5], 0x01);
  EXPECT_EQ(m[22 * 6], 187);
  const runfile::MenuTableView v(m);
  EXPECT_EQ(v.choiceKey(1), 'A');
  EXPECT_EQ(v.choiceAction(1), 'S');
  EXPECT_EQ(v.choiceTarget(1), 0x01020304);
  EXPECT_EQ(v.choiceKey(23), 187);
  EXPECT_EQ(v.choiceTarget(23), -5);
  EXPECT_EQ(v.menuTop(), 4);
  EXPECT_EQ(v.hOptions(), 3);
  for (int outside : {0, -1, 24, 100}) {
    EXPECT_EQ(v.choiceKey(outside), 0) << outside;
    EXPECT_EQ(v.choiceTarget(outside), 0) << outside;
  }
}

TEST(RecordViews, ItemPlacesAndTunesReadTheirPairsAndNotes) {
  std::array<uint8_t, runfile::kItemPlacesSize> places{};
  runfile::ItemPlacesEdit(places).SetItem(20, 70, 9);
  EXPECT_EQ(places[38], 70);
  EXPECT_EQ(places[39], 9);
  EXPECT_EQ(runfile::ItemPlacesView(places).itemStart(20), 70);
  EXPECT_EQ(runfile::ItemPlacesView(places).itemWidth(20), 9);

  std::array<uint8_t, runfile::kTuneBytes> tune{};
  runfile::TuneEdit(tune).SetNote(65, 440, 205);
  EXPECT_EQ(tune[128], 440 & 0xFF);
  EXPECT_EQ(tune[129], 440 >> 8);
  EXPECT_EQ(tune[194], 205);
  EXPECT_EQ(runfile::TuneView(tune).frequency(65), 440);
  EXPECT_EQ(runfile::TuneView(tune).duration(65), 205);
  EXPECT_THROW((void)runfile::TuneView(tune).duration(66), std::out_of_range);
}

TEST(FormatRules, TheSameNameWithAnotherSectionNumber) {
  const struct {
    std::string name;
    const char* number;
    std::string want;
  } cases[] = {
      {"DEMO.!03", "00", "DEMO.!00"},
      {"DEMO.!123", "01", "DEMO.!01"},
      {"C:\\A.B\\DEMO.!03", "00", "C:\\A.B\\DEMO.!00"},  // the file name's dot, not the folder's
      {"DEMO", "07", "DEMO.!07"},
      {"DEMO.X", "07", "DEMO.X07"},  // as stored: the character after the dot stays
      {std::string(78, 'D') + ".!00", "05", std::string(78, 'D') + ".!"},  // cut to the name limit
  };
  for (const auto& c : cases) EXPECT_EQ(runfile::SameNameOtherSection(c.name, c.number), c.want) << c.name;
  EXPECT_EQ(runfile::LimitName(std::string(81, 'A')).size(), runfile::kMaxNameLength);
  EXPECT_EQ(runfile::LimitName("SHORT"), "SHORT");
}

TEST(FormatRules, UpperCasingFoldsAsciiLettersOnly) {
  for (int c = 0; c < 256; ++c) {
    const uint8_t ch = static_cast<uint8_t>(c);
    const uint8_t want = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : ch;
    EXPECT_EQ(runfile::UpperAscii(ch), want) << c;
    EXPECT_EQ(static_cast<uint8_t>(runfile::UpperAscii(static_cast<char>(ch))), want) << c;
  }
}

}  // namespace
