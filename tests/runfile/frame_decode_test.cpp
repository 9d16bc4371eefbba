// The frame decoder over bytes in memory: where every field and part lies,
// and the three screen forms with their limits.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "runfile/format.h"
#include "runfile/frame_decode.h"
#include "support/frame_writer.h"

namespace {

using runfile::CellOffset;
using Screen = std::array<uint8_t, 4000>;

// Everything one decode leaves behind, so that a test can check the parts, the byte counts and
// flags, and the screen from the same run.
struct Decoded {
  runfile::FrameParts parts;
  runfile::FrameDecodeResult result;
  Screen screen;
};

// Decodes the frame at `position` of `file` over a screen that starts as `before`.
Decoded Decode(const fw::Bytes& file, const Screen& before, int32_t position = 0) {
  Decoded d;
  // The decoder draws onto this copy. Cells it leaves alone keep the starting content, which is
  // how the tests see that a damaged frame drew nothing.
  d.screen = before;
  // The source moves this variable forward as it reads, so it must live as long as src does.
  int32_t pos = position;
  const runfile::ByteSource src = runfile::MemorySource(file.data(), file.size(), pos);
  d.result = runfile::DecodeFrame(src, d.parts, d.screen.data());
  return d;
}

Screen Filled(uint8_t ch, uint8_t attr) {
  Screen s;
  // A cell is two bytes, character first and attribute second, so the 4000 bytes are the 2000
  // cells of 80 columns by 25 rows.
  for (size_t i = 0; i < s.size(); i += 2) {
    s[i] = ch;
    s[i + 1] = attr;
  }
  return s;
}

// Screens compared cell by cell, naming the first cells that differ.
::testing::AssertionResult SameScreen(const Screen& expected, const Screen& actual) {
  std::string diff;
  int differing = 0;
  // Columns and rows count from 1, as they do in the frame data and in CellOffset.
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const int o = CellOffset(col, row);
      if (expected[o] == actual[o] && expected[o + 1] == actual[o + 1]) continue;
      // The count goes on past eight, so the message gives the full number of differing cells
      // while listing just the first eight.
      if (++differing <= 8)
        diff += "  (" + std::to_string(col) + "," + std::to_string(row) + ") expected " + std::to_string(expected[o]) +
                "/" + std::to_string(expected[o + 1]) + " got " + std::to_string(actual[o]) + "/" +
                std::to_string(actual[o + 1]) + "\n";
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " cells differ:\n" << diff;
}

// Nothing is checked here: callers keep col in 1 to 80 and row in 1 to 25. Cell (1,1) is bytes 0
// and 1.
void SetCell(Screen& s, int col, int row, uint8_t ch, uint8_t attr) {
  s[CellOffset(col, row)] = ch;
  s[CellOffset(col, row) + 1] = attr;
}

// ---- every field at its offset -------------------------------------------

struct FieldAt {
  // One field of a stored record. Width is in bytes and is 1, 2 or 4, which are the sizes
  // ReadField and DistinctValue handle.
  const char* name;
  int offset;  // as the player's format definitions have it
  int width;
};

// A field added to the format needs a line here too, since the test compares the number of entries
// with the frame writer's list. The place of an entry also picks its test value, so the order may
// change freely between runs but not within one.
const FieldAt kFrameFieldOffsets[] = {
    {"screenForm", runfile::fr::screenForm, 1},
    {"screenDataSize", runfile::fr::screenDataSize, 2},
    {"frameType", runfile::fr::frameType, 1},
    {"matchAnyCase", runfile::fr::matchAnyCase, 1},
    {"waitKeyChar", runfile::fr::waitKeyChar, 1},
    {"waitKeyScan", runfile::fr::waitKeyScan, 1},
    {"cursorCol", runfile::fr::cursorCol, 1},
    {"cursorRow", runfile::fr::cursorRow, 1},
    {"textLength", runfile::fr::textLength, 1},
    {"fieldLength", runfile::fr::fieldLength, 1},
    {"editMode", runfile::fr::editMode, 1},
    {"typeColourMode", runfile::fr::typeColourMode, 1},
    {"typeAttr", runfile::fr::typeAttr, 1},
    {"waitSeconds", runfile::fr::waitSeconds, 1},
    {"waitTenths", runfile::fr::waitTenths, 1},
    {"nextFile", runfile::fr::nextFile, 1},
    {"cursorStart", runfile::fr::cursorStart, 1},
    {"cursorEnd", runfile::fr::cursorEnd, 1},
    {"frameFlags19", runfile::fr::frameFlags19, 1},
    {"soundValue", runfile::fr::soundValue, 2},
    {"pace", runfile::fr::pace, 1},
    {"showFlags", runfile::fr::showFlags, 1},
    {"nextPos", runfile::fr::nextPos, 4},
    {"charRunCount", runfile::fr::charRunCount, 2},
    {"prevPos", runfile::fr::prevPos, 4},
    {"autoSeconds", runfile::fr::autoSeconds, 1},
    {"exitKeyCode", runfile::fr::exitKeyCode, 1},
    {"effect", runfile::fr::effect, 1},
    {"effectSpeed", runfile::fr::effectSpeed, 1},
    {"hotKeyKind", runfile::fr::hotKeyKind, 1},
    {"hotKeyChar", runfile::fr::hotKeyChar, 1},
    {"hotKeyScan", runfile::fr::hotKeyScan, 1},
    {"frameFlags41", runfile::fr::frameFlags41, 1},
    {"nextHotKeyPos", runfile::fr::nextHotKeyPos, 4},
};

// Any width other than 1 or 2 is read as four bytes. The wider result type lets the three sizes be
// compared with DistinctValue in one way.
int64_t ReadField(std::span<const uint8_t> rec, int offset, int width) {
  return width == 1   ? runfile::Get8(rec, offset)
         : width == 2 ? runfile::Get16(rec, offset)
                      : runfile::Get32(rec, offset);
}

// A distinct value per field whose bytes differ from every other field's.
int64_t DistinctValue(int index, int width) {
  // Steps of three leave room for b, b + 1 and b + 2 in one value. Index 19 with width 2 gives b =
  // 0x5A and the value 0x5B5A, so swapped bytes or a neighbour's offset would show.
  const uint8_t b = static_cast<uint8_t>(0x21 + index * 3);
  if (width == 1) return b;
  if (width == 2) return static_cast<int16_t>(b | ((b + 1) << 8));
  return static_cast<int32_t>(b | ((b + 1) << 8) | ((b + 2) << 16) | (0x40 << 24));
}

// Fields whose values decide the layout keep values that keep it simple.
bool LayoutField(const std::string& name) {
  // A made-up frame type or text length would add or move parts behind the record, and the byte
  // count at the end of the test would no longer hold.
  return name == "screenForm" || name == "screenDataSize" || name == "frameType" || name == "textLength" ||
         name == "hotKeyKind";
}

TEST(FrameFields, EveryFieldIsReadAtItsOffset) {
  fw::Frame f('T');
  // Kind 'X' calls for no extra part whatever frameFlags41 holds, so that field can take a test
  // value without changing the layout.
  f.Text("abc").Set("hotKeyKind", 'X');
  int index = 0;
  for (const FieldAt& field : kFrameFieldOffsets) {
    // The writer and the format header must agree on each place first; otherwise a value read back
    // wrongly could be the fault of either side.
    ASSERT_EQ(fw::FrameField(field.name).offset, field.offset) << field.name;
    ASSERT_EQ(fw::FrameField(field.name).width, field.width) << field.name;
    if (!LayoutField(field.name)) f.Set(field.name, DistinctValue(index, field.width));
    // The index moves on for layout fields as well, so the second loop works out the same value
    // for each field as this one did.
    ++index;
  }
  // Catches a field that the writer knows and the table above leaves out.
  ASSERT_EQ(std::size(kFrameFieldOffsets), fw::FrameFieldNames().size());
  const Decoded d = Decode(f.Build(), Screen{});
  ASSERT_FALSE(d.result.damaged);
  index = 0;
  for (const FieldAt& field : kFrameFieldOffsets) {
    if (!LayoutField(field.name)) {
      EXPECT_EQ(ReadField(d.parts.record, field.offset, field.width), DistinctValue(index, field.width)) << field.name;
    }
    ++index;
  }
  EXPECT_EQ(d.parts.text, "abc");
  EXPECT_EQ(d.result.frameBytes, 55 + 4);  // record, text; an empty cell list
}

// The eight single fields get 0x61 to 0x68 and each choice gets its own key and target, so a value
// read from a neighbouring place does not match.
TEST(FrameFields, EveryMenuFieldIsReadAtItsOffset) {
  const FieldAt menuFields[] = {
      {"menuLeft", runfile::mr::menuLeft, 1},
      {"menuRight", runfile::mr::menuRight, 1},
      {"menuTop", runfile::mr::menuTop, 1},
      {"menuBottom", runfile::mr::menuBottom, 1},
      {"highlightAttr", runfile::mr::highlightAttr, 1},
      {"defaultChoice", runfile::mr::defaultChoice, 1},
      {"stayFlag", runfile::mr::stayFlag, 1},
      {"hOptions", runfile::mr::hOptions, 1},
  };
  fw::Frame f('M');
  for (int i = 1; i <= runfile::kMenuChoices; ++i)
    f.Choice(i, static_cast<uint8_t>('A' + i), i % 2 ? 'S' : 'F', 1000 * i + 0x01020300);
  int index = 0;
  for (const FieldAt& field : menuFields) f.SetMenu(field.name, 0x61 + index++);
  const Decoded d = Decode(f.Build(), Screen{});
  ASSERT_TRUE(d.parts.hasMenuRecord);
  // Choices count from 1. Choice(i) gives the start of an entry in the menu record, and the key,
  // action and target offsets are added to it.
  for (int i = 1; i <= runfile::kMenuChoices; ++i) {
    const int at = runfile::mr::Choice(i);
    EXPECT_EQ(d.parts.menuRecord[at + runfile::mr::choiceKey], 'A' + i) << "choice " << i;
    EXPECT_EQ(d.parts.menuRecord[at + runfile::mr::choiceAction], i % 2 ? 'S' : 'F') << "choice " << i;
    EXPECT_EQ(runfile::Get32(d.parts.menuRecord, at + runfile::mr::choiceTarget), 1000 * i + 0x01020300)
        << "choice " << i;
  }
  // Starting again at 0 and walking the table in the same order gives each field the value it was
  // set to.
  index = 0;
  for (const FieldAt& field : menuFields) EXPECT_EQ(d.parts.menuRecord[field.offset], 0x61 + index++) << field.name;
}

// ---- the optional parts by frame type ---------------------------------------

struct LayoutCase {
  // The values after the label up to frameFlags41 describe the frame to write; the five flags say
  // which parts the decoder must then find.
  const char* label;
  char frameType;
  uint8_t textLength;
  char hotKeyKind;
  uint8_t frameFlags41;
  bool text, menu, items, tune, extra;
};

// The rows pin down which part depends on what. Text needs a length above 0 and a type other than
// 'P'; a menu record comes with 'K', 'M' and 'H', item places with 'H', a tune with 'P'. The extra
// part needs kind 'N' or 'R' together with bit 1 of frameFlags41, so flags 0x03 bring it and 0x01
// does not.
const LayoutCase kLayouts[] = {
    {"PlainNoText", 'T', 0, 0, 0, false, false, false, false, false},
    {"PlainWithText", 'A', 5, 0, 0, true, false, false, false, false},
    {"TuneIgnoresTextLength", 'P', 3, 0, 0, false, false, false, true, false},
    {"KeyChoiceMenu", 'K', 0, 0, 0, false, true, false, false, false},
    {"VerticalMenuWithText", 'M', 4, 0, 0, true, true, false, false, false},
    {"HorizontalMenuEverything", 'H', 2, 'N', 0x02, true, true, true, false, true},
    {"HotKeySubprogramExtra", 'S', 0, 'R', 0x03, false, false, false, false, true},
    {"HotKeyWithoutBit1", 'E', 0, 'R', 0x01, false, false, false, false, false},
    {"Bit1WithoutHotKeyKind", 'O', 1, 'X', 0x02, true, false, false, false, false},
    {"TuneWithExtra", 'P', 0, 'N', 0x02, false, false, false, true, true},
    {"LowerCaseTypeIsNotAMenu", 'm', 0, 0, 0, false, false, false, false, false},
};

// A frame of the case's type with every part's fields set (each value
// `salt` more), whichever of them its type stores.
fw::Bytes LayoutFrame(const LayoutCase& c, uint8_t salt) {
  fw::Frame f(c.frameType);
  f.Set("hotKeyKind", c.hotKeyKind).Set("frameFlags41", c.frameFlags41);
  // The salt changes the letter as well: 0 gives 't', and 0x20, which is 32, leaves 2 after
  // division by 6 and gives 'v'.
  if (c.textLength != 0) f.Text(std::string(c.textLength, static_cast<char>('t' + salt % 6)));
  f.SetMenu("menuLeft", 0x4D + salt).SetMenu("hOptions", 1);
  f.ItemPlace(1, 0x49 + salt, 0x50 + salt).ItemPlace(20, 0x51 + salt, 0x52 + salt);
  f.Note(1, static_cast<int16_t>(0x1234 + salt), 0x55 + salt).Note(65, -2, 0x56 + salt);
  f.HotKeyExtra({1, 2, 3, 4, 5, static_cast<uint8_t>(6 + salt)});
  f.Cells({{9, 4, 'Z', 0x71}});  // lands only if every part before it was taken
  return f.Build();
}

// Needs no state of its own; it just carries the layout case to the test.
class FrameLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FrameLayout, PartsFollowTheRecordInOrder) {
  const LayoutCase& c = GetParam();
  const Decoded d = Decode(LayoutFrame(c, 0), Screen{});

  // The record takes 55 bytes and each part adds its fixed size, text its length plus one length
  // byte. HorizontalMenuEverything comes to 55 + 3 + 147 + 40 + 6 = 251.
  int expectedParts = 55;
  if (c.text) expectedParts += c.textLength + 1;
  if (c.menu) expectedParts += 147;
  if (c.items) expectedParts += 40;
  if (c.tune) expectedParts += 195;
  if (c.extra) expectedParts += 6;
  EXPECT_EQ(d.result.partsBytes, expectedParts);
  // The four bytes more are the single cell entry, which partsBytes leaves out.
  EXPECT_EQ(d.result.frameBytes, expectedParts + 4);
  EXPECT_FALSE(d.result.damaged);
  EXPECT_EQ(d.parts.hasText, c.text);
  EXPECT_EQ(d.parts.text, c.text ? std::string(c.textLength, 't') : "");
  EXPECT_EQ(d.parts.hasMenuRecord, c.menu);
  EXPECT_EQ(d.parts.hasItemPlaces, c.items);
  EXPECT_EQ(d.parts.hasTune, c.tune);
  EXPECT_EQ(d.parts.hasHotKeyExtra, c.extra);
  if (c.menu) {
    EXPECT_EQ(d.parts.menuRecord[runfile::mr::menuLeft], 0x4D);
    EXPECT_EQ(d.parts.menuRecord[runfile::mr::hOptions], 1);  // as stored
  }
  if (c.items) {
    EXPECT_EQ(d.parts.itemPlaces[0], 0x49);
    EXPECT_EQ(d.parts.itemPlaces[1], 0x50);
    // Twenty places of two bytes each put the last one at bytes 38 and 39. Checking the first and
    // last entries shows that the whole table was taken at the right place.
    EXPECT_EQ(d.parts.itemPlaces[38], 0x51);
    EXPECT_EQ(d.parts.itemPlaces[39], 0x52);
  }
  if (c.tune) {
    EXPECT_EQ(d.parts.tuneFrequencies[0], 0x1234);
    // The note was stored as -2; the decoder gives frequencies as unsigned 16-bit values, so it
    // comes back as 0xFFFE.
    EXPECT_EQ(d.parts.tuneFrequencies[64], 0xFFFE);
    EXPECT_EQ(d.parts.tuneDurations[0], 0x55);
    EXPECT_EQ(d.parts.tuneDurations[64], 0x56);
  }
  if (c.extra) {
    EXPECT_EQ(d.parts.hotKeyExtra[5], 6);
  }
  // If a part had been missed or taken without being there, the cell entry would be read from the
  // wrong bytes and the screen would differ.
  Screen expected{};
  SetCell(expected, 9, 4, 'Z', 0x71);
  EXPECT_TRUE(SameScreen(expected, d.screen));
}

// The labels become test names, so they must be unique and made of letters and digits, without
// spaces.
INSTANTIATE_TEST_SUITE_P(ByType, FrameLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

// One parts record decoded into frame after frame (as the frame reader
// keeps it) holds exactly what a fresh one would for the frame just
// decoded: nothing of the frame before stays, whichever parts each had.
TEST(FrameLayoutReused, APartsRecordDecodedAgainHoldsOnlyTheLastFrame) {
  // Arrays are compared in full even when their flag is false, so bytes left from a part that the
  // last frame lacks count as a difference. The record holds a string, which rules out comparing
  // the whole object as raw memory.
  const auto same = [](const runfile::FrameParts& a, const runfile::FrameParts& b) {
    return std::memcmp(a.record, b.record, sizeof a.record) == 0 && a.hasText == b.hasText && a.text == b.text &&
           a.textBytes == b.textBytes && a.hasMenuRecord == b.hasMenuRecord &&
           std::memcmp(a.menuRecord, b.menuRecord, sizeof a.menuRecord) == 0 && a.hasItemPlaces == b.hasItemPlaces &&
           std::memcmp(a.itemPlaces, b.itemPlaces, sizeof a.itemPlaces) == 0 && a.hasTune == b.hasTune &&
           std::memcmp(a.tuneFrequencies, b.tuneFrequencies, sizeof a.tuneFrequencies) == 0 &&
           std::memcmp(a.tuneDurations, b.tuneDurations, sizeof a.tuneDurations) == 0 &&
           a.hasHotKeyExtra == b.hasHotKeyExtra && std::memcmp(a.hotKeyExtra, b.hotKeyExtra, sizeof a.hotKeyExtra) == 0;
  };
  // Decodes the parts alone, without a screen, because what may be left over from an earlier frame
  // is in the parts record.
  const auto decode = [](const fw::Bytes& file, runfile::FrameParts& parts) {
    int32_t pos = 0;
    runfile::DecodeFrameParts(runfile::MemorySource(file.data(), file.size(), pos), parts);
  };
  // Every ordered pair of the 11 layouts is tried, a layout after itself included, which makes 121
  // pairs.
  for (const LayoutCase& before : kLayouts) {
    for (const LayoutCase& last : kLayouts) {
      SCOPED_TRACE(std::string(before.label) + " then " + last.label);
      runfile::FrameParts reused;
      // The salt gives the first frame other values in the same fields, for example menuLeft 0x6D
      // against 0x4D, so a leftover byte cannot pass for a new one.
      decode(LayoutFrame(before, 0x20), reused);
      decode(LayoutFrame(last, 0), reused);
      runfile::FrameParts fresh;
      decode(LayoutFrame(last, 0), fresh);
      EXPECT_TRUE(same(reused, fresh));
    }
  }
}

// ---- text -------------------------------------------------------------------

TEST(FrameTextDecode, LengthAbove80TakesAllBytesKeeps80) {
  std::string stored(100, ' ');
  // The characters run from '!' to 'z' without repeating in the first 90, so a text that starts or
  // ends at the wrong place within the kept 80 is noticed.
  for (int i = 0; i < 100; ++i) stored[i] = static_cast<char>('!' + i % 90);
  const fw::Bytes frame = fw::Frame('A').Text(stored).Cells({{1, 1, 'k', 2}}).Build();
  const Decoded d = Decode(frame, Screen{});
  EXPECT_EQ(d.parts.text, stored.substr(0, 80));
  // The count covers the length byte and the 100 stored characters, including the 20 that are not
  // kept. The screen data can be found just because these are consumed.
  EXPECT_EQ(d.parts.textBytes, 101);
  EXPECT_EQ(d.result.partsBytes, 55 + 101);
  EXPECT_EQ(d.screen[0], 'k');  // the screen data stayed in place
}

// The record's textLength sets how many bytes are read, and the length byte in front of the
// characters can only shorten what is kept. RawText lets the two disagree.
TEST(FrameTextDecode, TextKeepsNoMoreThanItsLengthByteOrItsBytes) {
  // Length byte 2 of a 5-character slot: two characters; length byte 9 of a
  // 3-character slot: only the three characters read.
  const fw::Bytes shortByte = fw::Frame('A').Set("textLength", 5).RawText({2, 'a', 'b', 'c', 'd', 'e'}).Build();
  EXPECT_EQ(Decode(shortByte, Screen{}).parts.text, "ab");
  const fw::Bytes longByte = fw::Frame('A').Set("textLength", 3).RawText({9, 'x', 'y', 'z'}).Build();
  const Decoded d = Decode(longByte, Screen{});
  EXPECT_EQ(d.parts.text, "xyz");
  // Three characters and the length byte are consumed; the 9 in the length byte does not make the
  // decoder read further.
  EXPECT_EQ(d.result.partsBytes, 55 + 4);
}

// ---- bar options ----------------------------------------------------------------

TEST(BarOptionsTable, WrapIsTakenOutFirst) {
  // A value of 2 or more wraps and has 2 taken off; padding then depends on whether anything is
  // left. This is not a test of single bits: 4 wraps and leaves 2, although its bit 1 is clear.
  struct Case {
    uint8_t hOptions;
    bool wraps, padded;
    uint8_t rest;
  };
  const Case cases[] = {{0, false, false, 0}, {1, false, true, 1}, {2, true, false, 0},
                        {3, true, true, 1},   {4, true, true, 2},  {255, true, true, 253}};
  for (const Case& c : cases) {
    const runfile::BarOptions o = runfile::BarOptionsOf(c.hOptions);
    EXPECT_EQ(o.wraps, c.wraps) << int(c.hOptions);
    EXPECT_EQ(o.padded, c.padded) << int(c.hOptions);
    EXPECT_EQ(o.rest, c.rest) << int(c.hOptions);
  }
}

// ---- cell lists ---------------------------------------------------------------

TEST(CellList, EntriesSetCellsInOrderLaterWins) {
  // A screen filled with something other than zeros shows that the list changes just the cells it
  // names and clears nothing.
  const Screen before = Filled('.', 7);
  const fw::Bytes frame =
      fw::Frame('T').Cells({{1, 1, 'a', 1}, {80, 25, 'b', 2}, {40, 12, 'c', 3}, {40, 12, 'd', 4}}).Build();
  const Decoded d = Decode(frame, before);
  Screen expected = before;
  SetCell(expected, 1, 1, 'a', 1);
  SetCell(expected, 80, 25, 'b', 2);
  SetCell(expected, 40, 12, 'd', 4);
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  // Four entries of four bytes are consumed, the overwritten one for (40,12) included.
  EXPECT_EQ(d.result.frameBytes, 55 + 16);
}

// An empty list is a valid frame that keeps the screen before it, and it ends right after the
// record.
TEST(CellList, ZeroEntriesChangeNothing) {
  const Screen before = Filled('q', 0x17);
  const Decoded d = Decode(fw::Frame('T').Cells({}).Build(), before);
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(before, d.screen));
  EXPECT_EQ(d.result.frameBytes, 55);
}

TEST(CellList, FourThousandEntriesFillTheScreenAcrossPieces) {
  // Every cell once, in an order that is not the screen's, so that a piece
  // of the work area applied twice or skipped shows.
  std::vector<fw::Cell> cells;
  // 4000 entries are the most a list may hold, as the next test refuses 4001, so this is the
  // largest list and 16000 bytes long.
  Screen expected{};
  for (int i = 0; i < 4000; ++i) {
    const int cell = (i * 37) % 2000;  // 37 is prime to 2000: each cell once per 2000
    const int col = cell % 80 + 1;
    const int row = cell / 80 + 1;
    // Character and attribute together hold the entry's number. Entry 2000 comes back to cell
    // (1,1) with character 208 and attribute 8, over entry 0's character 0 and attribute 1.
    const uint8_t ch = static_cast<uint8_t>(i & 0xFF);
    const uint8_t attr = static_cast<uint8_t>((i >> 8) + 1);
    cells.push_back({static_cast<uint8_t>(col), static_cast<uint8_t>(row), ch, attr});
    SetCell(expected, col, row, ch, attr);  // the second round wins
  }
  const Decoded d = Decode(fw::Frame('T').Cells(cells).Build(), Screen{});
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  EXPECT_EQ(d.result.frameBytes, 55 + 16000);
}

TEST(CellList, CountsOutsideTheLimitsAreDamaged) {
  const Screen before = Filled('s', 0x30);
  // The values lie just past the upper limit and below zero, each with the far end of a signed
  // 16-bit number.
  for (int count : {4001, 32767, -1, -32768}) {
    fw::Frame f('T');
    // The count is set after Cells, so it replaces the one that fits the stored entry. That entry
    // is still in the data and must not be drawn.
    f.Cells({{1, 1, 'X', 0x4F}}).Set("screenDataSize", count);
    const Decoded d = Decode(f.Build(), before);
    EXPECT_TRUE(d.result.damaged) << count;
    EXPECT_TRUE(SameScreen(before, d.screen)) << count;
    EXPECT_EQ(d.result.frameBytes, 55) << count;  // nothing more is read
  }
}

// A position outside the screen is no damage: the entry is counted in cellsDropped and the ones
// after it still apply. The entries try each edge one step too far, and the last one is good.
TEST(CellList, CellsOffTheScreenAreDropped) {
  const Screen before = Filled(' ', 7);
  const fw::Bytes frame =
      fw::Frame('T')
          .Cells({{0, 1, 'a', 1}, {81, 1, 'b', 1}, {1, 0, 'c', 1}, {1, 26, 'd', 1}, {255, 255, 'e', 1}, {2, 2, 'f', 9}})
          .Build();
  const Decoded d = Decode(frame, before);
  Screen expected = before;
  SetCell(expected, 2, 2, 'f', 9);
  EXPECT_FALSE(d.result.damaged);
  EXPECT_EQ(d.result.cellsDropped, 5);
  EXPECT_TRUE(SameScreen(expected, d.screen));
}

// ---- block rows ----------------------------------------------------------------

TEST(BlockRows, RowsGoStraightIntoTheScreen) {
  const Screen before = Filled('.', 1);
  fw::Bytes cells;
  // The block is three columns by two rows in the lower right corner, where one step too many in
  // either direction would leave the screen.
  for (int i = 0; i < 3 * 2; ++i)
    cells.insert(cells.end(), {static_cast<uint8_t>('A' + i), static_cast<uint8_t>(0x10 + i)});
  const Decoded d = Decode(fw::Frame('T').BlockRows(78, 24, 80, 25, cells).Build(), before);
  Screen expected = before;
  // Cells are stored row by row: i = 4 is column 78 + 1 and row 24 + 1, so 'E' with attribute 0x14
  // stands at (79,25).
  for (int i = 0; i < 6; ++i)
    SetCell(expected, 78 + i % 3, 24 + i / 3, static_cast<uint8_t>('A' + i), static_cast<uint8_t>(0x10 + i));
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  EXPECT_EQ(d.result.frameBytes, 55 + 4 + 12);
}

TEST(BlockRows, InvertedBlocksHoldNoCells) {
  const Screen before = Filled('.', 1);
  // First the right edge is left of the left one, then the bottom is above the top. Both count as
  // an empty block, not as damage, and just the four bound bytes are consumed.
  for (auto [l, t, r, b] : {std::array<uint8_t, 4>{10, 5, 9, 6}, std::array<uint8_t, 4>{10, 6, 12, 5}}) {
    const Decoded d = Decode(fw::Frame('T').BlockRows(l, t, r, b, {'x', 'x', 'x', 'x'}).Build(), before);
    EXPECT_FALSE(d.result.damaged);
    EXPECT_TRUE(SameScreen(before, d.screen));
    EXPECT_EQ(d.result.frameBytes, 55 + 4);
  }
}

TEST(BlockRows, BoundsOutsideTheScreenAreDamaged) {
  const Screen before = Filled('.', 1);
  // Each bound is tried at 0 and past its limit, 80 for columns and 25 for rows, so a check
  // missing for one of the four shows up.
  const std::array<uint8_t, 4> bad[] = {{0, 1, 1, 1},   {1, 0, 1, 1},   {1, 1, 0, 1},  {1, 1, 1, 0},
                                        {81, 1, 81, 1}, {1, 26, 1, 26}, {1, 1, 81, 1}, {1, 1, 1, 60}};
  for (const auto& [l, t, r, b] : bad) {
    // There is plenty of cell data behind the bounds, so nothing but the bounds can be the reason
    // for the damage.
    const Decoded d = Decode(fw::Frame('T').BlockRows(l, t, r, b, fw::Bytes(400, 'x')).Build(), before);
    EXPECT_TRUE(d.result.damaged) << int(l) << "," << int(t) << "," << int(r) << "," << int(b);
    EXPECT_TRUE(SameScreen(before, d.screen));
    // The bounds themselves have been read by the time they are refused, hence the four bytes
    // beyond the record.
    EXPECT_EQ(d.result.frameBytes, 55 + 4);
  }
}

// ---- run-length blocks ------------------------------------------------------------

TEST(RunLength, RunsWrapToTheNextRowAndAttributesStartAgain) {
  const Screen before = Filled('.', 1);
  // Left 5, right 7, top 3: five characters fill (5..7,3) and (5..6,4).
  const fw::Bytes frame = fw::Frame('T').RunLength(5, 3, 7, 80, {{'a', 2}, {'b', 3}}, {{0x4E, 4}}).Build();
  const Decoded d = Decode(frame, before);
  // Characters are laid first, then the attributes start again at (5,3). Four attributes cover the
  // upper row and (5,4), so the fifth character keeps the old attribute.
  Screen expected = before;
  SetCell(expected, 5, 3, 'a', 0x4E);
  SetCell(expected, 6, 3, 'a', 0x4E);
  SetCell(expected, 7, 3, 'b', 0x4E);
  SetCell(expected, 5, 4, 'b', 0x4E);
  SetCell(expected, 6, 4, 'b', 1);  // four attributes only
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  // Four header bytes, then three runs of three bytes: a value and a 16-bit count.
  EXPECT_EQ(d.result.frameBytes, 55 + 4 + 9);
}

TEST(RunLength, RunsOfCountZeroOrBelowConsumeTheirBytesAndMoveNothing) {
  const Screen before = Filled('.', 1);
  const fw::Bytes frame =
      fw::Frame('T')
          .RunLength(1, 1, 80, 1, {{'a', 0}, {'z', -5}, {'b', 1}, {'y', -32768}, {'c', 1}}, {{9, -1}, {7, 2}})
          .Build();
  const Decoded d = Decode(frame, before);
  Screen expected = before;
  // The runs before 'b' and between 'b' and 'c' leave the position alone, so the two letters stand
  // side by side. The attribute run of -1 likewise leaves the start to the next run.
  SetCell(expected, 1, 1, 'b', 7);
  SetCell(expected, 2, 1, 'c', 7);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  // All seven runs are consumed at three bytes each, whatever their count; skipping one would put
  // the next frame part out of step.
  EXPECT_EQ(d.result.frameBytes, 55 + 4 + 7 * 3);
}

// The fourth byte is accepted from 1 to 80 and has no effect on where the runs go. Left and right
// must also be in 1 to 80 and top in 1 to 25, while a right edge left of the left one is allowed.
TEST(RunLength, TheFourthByteOnlyHasToBeInRange) {
  const Screen before = Filled('.', 1);
  struct Case {
    std::array<uint8_t, 4> header;
    bool damaged;
  };
  const Case cases[] = {{{1, 1, 80, 60}, false}, {{1, 1, 80, 40}, false}, {{1, 1, 80, 80}, false},
                        {{80, 25, 1, 1}, false}, {{1, 1, 80, 0}, true},   {{1, 1, 80, 81}, true},
                        {{0, 1, 80, 1}, true},   {{1, 0, 80, 1}, true},   {{1, 26, 80, 1}, true},
                        {{1, 1, 0, 1}, true},    {{81, 1, 80, 1}, true},  {{1, 1, 81, 1}, true}};
  for (const Case& c : cases) {
    const auto [l, t, r, fourth] = c.header;
    const Decoded d = Decode(fw::Frame('T').RunLength(l, t, r, fourth, {{'R', 1}}, {{0x5A, 1}}).Build(), before);
    const std::string label =
        std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(fourth);
    EXPECT_EQ(d.result.damaged, c.damaged) << label;
    Screen expected = before;
    // A single character lands on the block's corner, so the expected cell follows from left and
    // top alone.
    if (!c.damaged) SetCell(expected, l, t, 'R', 0x5A);
    EXPECT_TRUE(SameScreen(expected, d.screen)) << label;
    // A refused header stops the reading after its four bytes; otherwise one character run and one
    // attribute run add six.
    EXPECT_EQ(d.result.frameBytes, 55 + 4 + (c.damaged ? 0 : 6)) << label;
  }
}

TEST(RunLength, AnyFormLetterOtherThanCAndBIsRunLength) {
  // The lower-case letters show that the form is compared with case, and the zero and 0xFF bytes
  // show that no letter is needed at all.
  for (char form : {'R', 'A', 'c', 'b', '\0', '\xFF'}) {
    const Decoded d = Decode(fw::Frame('T').RunLength(2, 2, 3, 1, {{'w', 1}}, {{3, 1}}, form).Build(), Screen{});
    Screen expected{};
    SetCell(expected, 2, 2, 'w', 3);
    EXPECT_TRUE(SameScreen(expected, d.screen)) << int(form);
  }
}

TEST(RunLength, RunsBelowRow25AreDropped) {
  const Screen before = Filled('.', 1);
  // From (1,25) a run of 200 characters covers row 25 and would go on below.
  const Decoded d =
      Decode(fw::Frame('T').RunLength(1, 25, 80, 1, {{'v', 200}, {'w', 5}}, {{6, 32767}}).Build(), before);
  Screen expected = before;
  for (int col = 1; col <= 80; ++col) SetCell(expected, col, 25, 'v', 6);
  EXPECT_FALSE(d.result.damaged);
  EXPECT_TRUE(SameScreen(expected, d.screen));
  // Characters and attributes that fall below row 25 are both counted: 120 + 5 + 32687 = 32812.
  // That is more than a signed 16-bit number can hold.
  EXPECT_EQ(d.result.cellsDropped, (200 - 80) + 5 + (32767 - 80));
  EXPECT_EQ(d.result.frameBytes, 55 + 4 + 9);
}

// After each cell the column is already past the right edge, so the next one starts a new row at
// the left edge. Three characters run down column 10, and with no attribute runs the attributes
// stay 0.
TEST(RunLength, RightLeftOfLeftPutsOneCellPerRow) {
  const Decoded d = Decode(fw::Frame('T').RunLength(10, 1, 3, 1, {{'d', 3}}, {}).Build(), Screen{});
  Screen expected{};
  for (int row = 1; row <= 3; ++row) SetCell(expected, 10, row, 'd', 0);
  EXPECT_TRUE(SameScreen(expected, d.screen));
}

TEST(RunLength, RunCountsComeFromScreenDataSizeAndCharRunCount) {
  // charRunCount gives the number of character runs, and screenDataSize div 3 minus charRunCount
  // the number of attribute runs; a result below zero means none. With -1 and 6 that is 2 + 1 = 3
  // attribute runs, and with 3 and 6 three character runs are read although the size allows for
  // two.
  struct Case {
    const char* label;
    int16_t charRunCount;
    int16_t screenDataSize;
    int runsRead;  // runs the decoder takes
    int charsSet;  // of the stored runs 'a'..'d', each of count 1
    int attrsSet;
  };
  // Four stored runs of one cell each: values 'a', 'b', 'c', 'd'.
  const Case cases[] = {
      {"TwoAndTwo", 2, 12, 4, 2, 2},
      {"SizeNotAWholeNumberOfRuns", 2, 11, 3, 2, 1},  // 11 div 3 = 3 runs
      {"MoreCharRunsThanRuns", 3, 6, 3, 3, 0},        // no attribute runs
      {"NegativeCharRunCount", -1, 6, 3, 0, 3},       // runs 0 to 2 give attributes
      {"NoCharRuns", 0, 9, 3, 0, 3},
      {"NegativeSize", 1, -3, 1, 1, 0},
  };
  for (const Case& c : cases) {
    fw::Frame f('T');
    // The bytes are the four header values and then the runs, each a value and its count with the
    // low byte first. All four runs are stored, so a decoder that takes too many finds real data
    // and is caught by the counts.
    f.RawScreen({1, 1, 80, 1, 'a', 1, 0, 'b', 1, 0, 'c', 1, 0, 'd', 1, 0});
    f.Set("screenForm", 'R').Set("charRunCount", c.charRunCount).Set("screenDataSize", c.screenDataSize);
    // Characters and attributes both start as '.', which none of the run values equals, so any
    // cell byte that changed can be counted.
    const Decoded d = Decode(f.Build(), Filled('.', '.'));
    EXPECT_EQ(d.result.frameBytes, 55 + 4 + 3 * c.runsRead) << c.label;
    int chars = 0;
    int attrs = 0;
    for (int col = 1; col <= 80; ++col) {
      if (d.screen[CellOffset(col, 1)] != '.') ++chars;
      if (d.screen[CellOffset(col, 1) + 1] != '.') ++attrs;
    }
    EXPECT_EQ(chars, c.charsSet) << c.label;
    EXPECT_EQ(attrs, c.attrsSet) << c.label;
    // Attributes start again at the block's corner with the run after the characters.
    if (c.attrsSet > 0) {
      // The first attribute run follows the character runs, or is run 0 when there are none. In
      // TwoAndTwo it is run 2, so the corner gets the attribute 'c'.
      const int firstAttrRun = c.charRunCount > 0 ? c.charRunCount : 0;
      EXPECT_EQ(d.screen[CellOffset(1, 1) + 1], 'a' + firstAttrRun) << c.label;
    }
  }
}

// ---- sources ------------------------------------------------------------------------

TEST(MemorySourceBytes, OutsideTheDataReadsZeros) {
  const fw::Bytes data = {1, 2, 3};
  // Starting two bytes before the data and reading seven covers both sides: two zeros, the three
  // bytes, two zeros.
  int32_t pos = -2;
  const runfile::ByteSource src = runfile::MemorySource(data.data(), data.size(), pos);
  uint8_t out[7];
  src(out, 7);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 7)), (std::vector<uint8_t>{0, 0, 1, 2, 3, 0, 0}));
  // The position moves on by the full seven, from -2 to 5, although just three bytes came from the
  // data.
  EXPECT_EQ(pos, 5);
}

TEST(DecodeAt, FramesAreFoundByPositionInAFile) {
  fw::Section s;
  s.Add(fw::Frame('T').Text("first").Cells({{1, 1, '1', 1}}));
  // Add returns the position at which the frame starts in the section, and that is what the
  // decoder is given.
  const int32_t second = s.Add(fw::Frame('A').Text("second").Cells({{2, 2, '2', 2}}));
  const Decoded d = Decode(s.Data(), Screen{}, second);
  EXPECT_EQ(d.parts.text, "second");
  EXPECT_EQ(d.parts.record[runfile::fr::frameType], 'A');
  // The second frame must end exactly where the section does, so its decoded size agrees with what
  // was written.
  EXPECT_EQ(second + d.result.frameBytes, s.Size());
}

}  // namespace
