// The little-endian reader and writer and the typed record views: each
// accessor reads its stored field at its offset, in its width and sign, and
// nothing is read or written outside the bytes a view is given.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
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
  // 37 is odd, so the values do not repeat within 256 bytes: 0x81, 0xA6, 0xCB, 0xF0, then 0x15
  // after wrapping. A read that is off by one byte therefore gives a different value.
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<uint8_t>(0x81 + i * 37);
  return out;
}

TEST(LittleEndianBytes, ReadsAndWritesEachWidthAndSign) {
  // The bytes FE FF at offset 2 read as -2 signed and 65534 unsigned, and the last four bytes have
  // the top bit set. Each getter's sign handling thus shows in its result.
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
  // -123456789 is 0xF8A432EB, stored lowest byte first as EB 32 A4 F8. The two 16-bit writes
  // before it fill bytes 0 to 3 without overlapping.
  EXPECT_EQ(w, (std::array<uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFF, 0xEB, 0x32, 0xA4, 0xF8}));
  EXPECT_EQ(pc::Get32(w, 4), -123456789);
}

TEST(LittleEndianBytes, AFieldOutsideItsBytesIsRefusedAndTouchesNothing) {
  std::array<uint8_t, 6> b{1, 2, 3, 4, 5, 6};
  // The copy is compared after all the refused calls, to catch a writer that stores part of a
  // value before it notices the end.
  const std::array<uint8_t, 6> before = b;
  // Each call misses the six bytes in its own way: starting at the end, starting below 0, or
  // starting inside and running over. Put32 at 3 would need bytes 3 to 6, so three of its four
  // bytes would fit, and even those must stay unwritten.
  const std::function<void()> outside[] = {
      [&] { (void)pc::Get8(b, 6); },  [&] { (void)pc::Get8(b, -1); }, [&] { (void)pc::Get16(b, 5); },
      [&] { (void)pc::Get32(b, 3); }, [&] { pc::Put8(b, 6, 0); },     [&] { pc::Put16(b, 5, 0x7777); },
      [&] { pc::Put32(b, 3, -1); },   [&] { pc::Put32(b, -2, -1); },
  };
  // The calls are wrapped in functions so that one loop can expect the same exception from readers
  // and writers alike. The index names the failing entry.
  for (size_t i = 0; i < std::size(outside); ++i) EXPECT_THROW(outside[i](), std::out_of_range) << "case " << i;
  EXPECT_EQ(b, before);
  // The last field that fits is read.
  EXPECT_EQ(pc::Get16(b, 4), 0x0605);
}

TEST(LittleEndianBytes, ASliceIsTheBytesAskedForOrRefused) {
  std::array<uint8_t, 6> b{1, 2, 3, 4, 5, 6};
  const std::span<uint8_t> all(b);
  // An empty slice at the very end (6, 0) is allowed, but one starting past it (7, 0) is not. With
  // 1 and SIZE_MAX the sum wraps round to 0, so a bounds check that simply adds the two would let
  // it through.
  const struct {
    size_t at, width;
    bool inside;
  } cases[] = {
      {0, 6, true},  {2, 3, true},  {6, 0, true},         {5, 1, true},         {5, 2, false},
      {7, 0, false}, {0, 7, false}, {1, SIZE_MAX, false}, {SIZE_MAX, 1, false},
  };
  for (const auto& c : cases) {
    if (c.inside) {
      const std::span<uint8_t> s = pc::Slice(all, c.at, c.width);
      // Comparing addresses, not contents, shows that the slice is a window on the same bytes and
      // not a copy.
      EXPECT_EQ(s.data(), b.data() + c.at) << c.at << "+" << c.width;
      EXPECT_EQ(s.size(), c.width) << c.at << "+" << c.width;
    } else {
      EXPECT_THROW((void)pc::Slice(all, c.at, c.width), std::out_of_range) << c.at << "+" << c.width;
    }
  }
}

TEST(FrameRecordView, EachFieldIsReadAtItsOffsetInItsWidthAndSign) {
  // The pattern makes the 16-bit fields negative. screenDataSize, for example, is 0xCBA6, or
  // -13402, where a read without sign would give 52134.
  const Record r = Patterned<runfile::kFrameRecordSize>();
  const runfile::FrameRecordView v(r);
  namespace fr = runfile::fr;
  // The expected values are put together from raw bytes at offsets written as numbers, apart from
  // screenForm, so a wrong offset in the view cannot also hide in the expectation. The top byte of
  // a 32-bit field is widened to unsigned before the shift, since shifting it as an int could
  // reach the sign bit.
  const struct {
    const char* name;
    // Wide enough to hold any field's signed or unsigned value unchanged, so a sign mistake stays
    // visible in the comparison.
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
  // The edit object works directly on r's bytes, so its writes can be checked in the array, and it
  // offers the reading accessors as well.
  const runfile::FrameRecordEdit e(r);
  // -1 fills all four bytes with 0xFF, and 200 below becomes C8 00, so the second byte of
  // soundValue is written even though its value is zero.
  e.SetNextPos(-1);
  e.SetSoundValue(200);
  e.SetFrameType(runfile::FrameType::kWaitTimed);
  EXPECT_EQ(e.nextPos(), -1);
  EXPECT_EQ(e.soundValue(), 200);
  EXPECT_EQ(e.frameType(), runfile::FrameType::kWaitTimed);
  for (int i = 0; i < runfile::kFrameRecordSize; ++i) {
    // nextPos takes bytes 24 to 27, soundValue 20 and 21, and frameType 3. Any other byte that
    // moved is reported by its number.
    const bool written = (i >= 24 && i < 28) || i == 20 || i == 21 || i == 3;
    if (!written) {
      EXPECT_EQ(r[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "byte " << i;
    }
  }
}

// Each setter against the field's place written out here (offset and
// width), independent of the format's own table: the value lands there, in
// little-endian order, the getter reads it back, and no other byte moves.
TEST(FrameRecordEdit, EachSetterWritesItsFieldAndNothingElse) {
  using E = runfile::FrameRecordEdit;
  // Setters take values of different types, so each is wrapped to accept an int32_t and narrow it
  // as needed. The getters are widened to int64_t so that one comparison serves all widths. A new
  // field needs a row here, or its setter goes unchecked.
  const struct {
    const char* name;
    int at;
    int width;
    std::function<void(const E&, int32_t)> set;
    std::function<int64_t(const E&)> get;
  } cases[] = {
      {"screenForm", 0, 1, [](const E& e, int32_t v) { e.SetScreenForm(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.screenFormLetter(); }},
      {"screenDataSize", 1, 2, [](const E& e, int32_t v) { e.SetScreenDataSize(v); },
       [](const E& e) { return e.screenDataSize(); }},
      {"frameType", 3, 1, [](const E& e, int32_t v) { e.SetFrameTypeLetter(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.frameTypeLetter(); }},
      {"matchAnyCase", 4, 1, [](const E& e, int32_t v) { e.SetMatchAnyCase(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.matchAnyCase(); }},
      {"waitKeyChar", 5, 1, [](const E& e, int32_t v) { e.SetWaitKeyChar(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.waitKeyChar(); }},
      {"waitKeyScan", 6, 1, [](const E& e, int32_t v) { e.SetWaitKeyScan(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.waitKeyScan(); }},
      {"cursorCol", 7, 1, [](const E& e, int32_t v) { e.SetCursorCol(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.cursorCol(); }},
      {"cursorRow", 8, 1, [](const E& e, int32_t v) { e.SetCursorRow(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.cursorRow(); }},
      {"textLength", 9, 1, [](const E& e, int32_t v) { e.SetTextLength(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.textLength(); }},
      {"fieldLength", 10, 1, [](const E& e, int32_t v) { e.SetFieldLength(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.fieldLength(); }},
      {"editMode", 11, 1, [](const E& e, int32_t v) { e.SetEditMode(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.editMode(); }},
      {"typeColourMode", 12, 1, [](const E& e, int32_t v) { e.SetTypeColourMode(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.typeColourMode(); }},
      {"typeAttr", 13, 1, [](const E& e, int32_t v) { e.SetTypeAttr(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.typeAttr(); }},
      {"waitSeconds", 14, 1, [](const E& e, int32_t v) { e.SetWaitSeconds(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.waitSeconds(); }},
      {"waitTenths", 15, 1, [](const E& e, int32_t v) { e.SetWaitTenths(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.waitTenths(); }},
      {"nextFile", 16, 1, [](const E& e, int32_t v) { e.SetNextFile(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.nextFile(); }},
      {"cursorStart", 17, 1, [](const E& e, int32_t v) { e.SetCursorStart(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.cursorStart(); }},
      {"cursorEnd", 18, 1, [](const E& e, int32_t v) { e.SetCursorEnd(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.cursorEnd(); }},
      {"frameFlags19", 19, 1, [](const E& e, int32_t v) { e.SetFrameFlags19(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.frameFlags19(); }},
      {"soundValue", 20, 2, [](const E& e, int32_t v) { e.SetSoundValue(v); },
       [](const E& e) { return e.soundValue(); }},
      {"pace", 22, 1, [](const E& e, int32_t v) { e.SetPace(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.pace(); }},
      {"showFlags", 23, 1, [](const E& e, int32_t v) { e.SetShowFlags(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.showFlags(); }},
      {"nextPos", 24, 4, [](const E& e, int32_t v) { e.SetNextPos(v); }, [](const E& e) { return e.nextPos(); }},
      {"charRunCount", 28, 2, [](const E& e, int32_t v) { e.SetCharRunCount(v); },
       [](const E& e) { return e.charRunCount(); }},
      {"prevPos", 30, 4, [](const E& e, int32_t v) { e.SetPrevPos(v); }, [](const E& e) { return e.prevPos(); }},
      {"autoSeconds", 34, 1, [](const E& e, int32_t v) { e.SetAutoSeconds(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.autoSeconds(); }},
      {"exitKeyCode", 35, 1, [](const E& e, int32_t v) { e.SetExitKeyCode(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.exitKeyCode(); }},
      {"effect", 36, 1, [](const E& e, int32_t v) { e.SetEffect(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.effect(); }},
      {"effectSpeed", 37, 1, [](const E& e, int32_t v) { e.SetEffectSpeed(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.effectSpeed(); }},
      {"hotKeyKind", 38, 1, [](const E& e, int32_t v) { e.SetHotKeyKind(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.hotKeyKind(); }},
      {"hotKeyChar", 39, 1, [](const E& e, int32_t v) { e.SetHotKeyChar(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.hotKeyChar(); }},
      {"hotKeyScan", 40, 1, [](const E& e, int32_t v) { e.SetHotKeyScan(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.hotKeyScan(); }},
      {"frameFlags41", 41, 1, [](const E& e, int32_t v) { e.SetFrameFlags41(static_cast<uint8_t>(v)); },
       [](const E& e) { return e.frameFlags41(); }},
      {"nextHotKeyPos", 42, 4, [](const E& e, int32_t v) { e.SetNextHotKeyPos(v); },
       [](const E& e) { return e.nextHotKeyPos(); }},
  };
  for (const auto& c : cases) {
    // A fresh record for each setter, so a stray write by one cannot be hidden or blamed on
    // another.
    Record r = Patterned<runfile::kFrameRecordSize>();
    const Record before = r;
    const E e(r);
    // Bytes unlike the pattern's at every place of the widest field; read
    // back in the field's width and sign.
    const uint32_t bytes = 0xC3A55A3Cu;
    // The field's width decides how much of the constant is used: all of it gives a negative
    // number, two bytes give 0x5A3C (23100) and one byte gives 0x3C (60). The result is what the
    // getter should return, so writing and reading are held to the same value.
    const int32_t value = c.width == 4   ? static_cast<int32_t>(bytes)
                          : c.width == 2 ? static_cast<int16_t>(bytes & 0xFFFF)
                                         : static_cast<int32_t>(bytes & 0xFF);
    c.set(e, value);
    EXPECT_EQ(c.get(e), value) << c.name;
    for (int i = 0; i < runfile::kFrameRecordSize; ++i) {
      const size_t at = static_cast<size_t>(i);
      // Byte i of the field must hold bits 8 * (i - at) and up. For nextPos that is 3C, 5A, A5, C3
      // at bytes 24 to 27; for a two-byte field just 3C, 5A.
      if (i >= c.at && i < c.at + c.width)
        EXPECT_EQ(r[at], (bytes >> (8 * (i - c.at))) & 0xFF) << c.name << ", byte " << i;
      else
        EXPECT_EQ(r[at], before[at]) << c.name << " moved byte " << i;
    }
  }
}

TEST(FrameRecordEdit, AFlagBitIsSetAndClearedWithTheOthersKept) {
  Record r{};
  const runfile::FrameRecordEdit e(r);
  // Bits 0 and 7 are set beforehand so that the single-bit changes below have neighbours to
  // disturb.
  e.SetFrameFlags19(0b1000'0001);
  // The setter takes a bit number, not a mask. kBell is bit 2, so 1000'0001 becomes 1000'0101.
  e.SetFlag19(runfile::ff19::kBell, true);
  EXPECT_EQ(r[19], 0b1000'0101);
  // Clears the top bit and keeps bits 0 and 2, which leaves 0000'0101.
  e.SetFlag19(7, false);
  EXPECT_EQ(r[19], 0b0000'0101);
  e.SetFlag19(0, true);  // already set: unchanged
  EXPECT_EQ(r[19], 0b0000'0101);
  // This flag is bit 1 of byte 41. It is cleared again below, so byte 41 can be included in the
  // check that everything but byte 19 is zero.
  e.SetFlag41(runfile::ff41::kHotKeyExtra, true);
  EXPECT_EQ(r[41], 0b10);
  e.SetFlag41(runfile::ff41::kHotKeyExtra, false);
  EXPECT_EQ(r[41], 0);
  for (int i = 0; i < runfile::kFrameRecordSize; ++i)
    if (i != 19) {
      EXPECT_EQ(r[static_cast<size_t>(i)], 0) << "byte " << i;
    }
}

TEST(MenuTableEdit, BoxAndBarSettersWriteTheirBytesAndChoicesOutsideAreRefused) {
  std::array<uint8_t, runfile::kMenuRecordSize> m{};
  const runfile::MenuTableEdit e(m);
  e.SetMenuLeft(11);
  e.SetMenuRight(12);
  e.SetMenuTop(13);
  e.SetMenuBottom(14);
  e.SetHighlightAttr(15);
  e.SetDefaultChoice(16);
  e.SetStayFlag(17);
  e.SetHOptions(18);
  std::array<uint8_t, runfile::kMenuRecordSize> want{};
  // Offsets are written out as numbers so that they do not depend on the format's constants. Byte
  // 142 belongs to none of the setters called, so it must stay zero in the full comparison.
  want[138] = 11, want[139] = 12, want[140] = 13, want[141] = 14;
  want[143] = 15, want[144] = 16, want[145] = 17, want[146] = 18;
  EXPECT_EQ(m, want);
  // Entry 24 would be the box's bytes, entry 0 the bytes before the table.
  for (int outside : {0, 24, -1}) {
    // Entries are six bytes long and start at (choice - 1) * 6. Choice 24 would begin at 138, the
    // byte SetMenuLeft writes, and choice 0 at -6.
    EXPECT_THROW(e.SetChoiceKey(outside, 1), std::out_of_range) << outside;
    EXPECT_THROW(e.SetChoiceAction(outside, 1), std::out_of_range) << outside;
    EXPECT_THROW(e.SetChoiceTarget(outside, 1), std::out_of_range) << outside;
  }
  // Compared a second time after the refused calls: they must throw before they change a byte.
  EXPECT_EQ(m, want);
}

TEST(FieldPlaces, PositionsAndTargetsLieWhereTheViewsReadThem) {
  Record r{};
  const runfile::FrameRecordEdit e(r);
  // Pairs each declared place with the setter that writes the same field. The places are stated
  // separately from the setters, so this is what keeps the two in step.
  const struct {
    runfile::FieldPlace place;
    std::function<void(int32_t)> set;
  } fields[] = {{runfile::place::kNextPos, [&](int32_t v) { e.SetNextPos(v); }},
                {runfile::place::kPrevPos, [&](int32_t v) { e.SetPrevPos(v); }},
                {runfile::place::kNextHotKeyPos, [&](int32_t v) { e.SetNextHotKeyPos(v); }},
                {runfile::place::kScreenDataSize, [&](int32_t v) { e.SetScreenDataSize(v); }},
                {runfile::place::kCharRunCount, [&](int32_t v) { e.SetCharRunCount(v); }},
                {runfile::place::kScreenForm, [&](int32_t v) { e.SetScreenForm(static_cast<uint8_t>(v)); }}};
  for (const auto& f : fields) {
    // All fields share one record, so it is emptied before each of them. Otherwise bytes from the
    // previous field would count as written.
    r.fill(0);
    // With every bit set, each written byte is nonzero, so the nonzero bytes mark exactly the
    // field's extent.
    f.set(-1);  // every byte of the field
    for (int i = 0; i < runfile::kFrameRecordSize; ++i)
      EXPECT_EQ(r[static_cast<size_t>(i)] != 0, f.place.Holds(i)) << "field at " << f.place.at << ", byte " << i;
  }
  std::array<uint8_t, runfile::kMenuRecordSize> m{};
  // The first, second and last choice. Their targets sit two bytes into the entry: bytes 2 to 5, 8
  // to 11 and 134 to 137.
  for (int choice : {1, 2, 23}) {
    m.fill(0);
    runfile::MenuTableEdit(m).SetChoiceTarget(choice, -1);
    const runfile::FieldPlace target = runfile::place::ChoiceTarget(choice);
    for (int i = 0; i < runfile::kMenuRecordSize; ++i) {
      EXPECT_EQ(m[static_cast<size_t>(i)] != 0, target.Holds(i)) << "choice " << choice << ", byte " << i;
      if (target.Holds(i)) {
        // The reverse lookup must lead from each byte of the target back to the same choice.
        EXPECT_EQ(runfile::place::ChoiceOfByte(i), choice) << i;
      }
    }
  }
  // For bytes 0 to 137 the owner is offset / 6 + 1, so 5 still belongs to choice 1 and 6 starts
  // choice 2. Zero means no choice. The -1 needs its own test, because integer division turns -1 /
  // 6 into 0 and would name choice 1.
  const struct {
    int offset;
    int choice;
  } owners[] = {{0, 1}, {5, 1}, {6, 2}, {137, 23}, {138, 0}, {146, 0}, {-1, 0}};
  for (const auto& o : owners) EXPECT_EQ(runfile::place::ChoiceOfByte(o.offset), o.choice) << o.offset;
}

TEST(FrameRecordView, TypesAndFormsComeFromTheirLetters) {
  const struct {
    uint8_t letter;
    // The match is exact: a lowercase 'c' is not a cell list. Letters other than 'C' and 'B' in
    // this table, the zero byte included, fall back to run length.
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
  // Converting the byte to a FrameType and back must lose nothing, even for a value that is not
  // one of the known types.
  EXPECT_EQ(runfile::Letter(runfile::FrameRecordView(r).frameType()), 'Z');
  r[runfile::fr::frameType] = 'P';
  // A nonzero length makes sure that HasText is decided by the frame type and not by the length
  // alone.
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
  // 187 is above 127, so it would come back negative if keys were read as signed bytes.
  e.SetChoiceKey(23, 187);
  e.SetChoiceTarget(23, -5);
  // Written straight into the bytes through the format's offsets, so the view's menuTop and
  // hOptions are checked against those and not against a setter.
  m[runfile::mr::menuTop] = 4;
  m[runfile::mr::hOptions] = 3;
  EXPECT_EQ(m[0], 'A');
  // The target follows the key and action bytes, lowest byte first: 0x01020304 puts 04 at byte 2
  // and 01 at byte 5.
  EXPECT_EQ(m[2], 0x04);
  EXPECT_EQ(m[5], 0x01);
  // Choice 23 is the last entry and starts at (23 - 1) * 6 = 132.
  EXPECT_EQ(m[22 * 6], 187);
  const runfile::MenuTableView v(m);
  EXPECT_EQ(v.choiceKey(1), 'A');
  EXPECT_EQ(v.choiceAction(1), 'S');
  EXPECT_EQ(v.choiceTarget(1), 0x01020304);
  EXPECT_EQ(v.choiceKey(23), 187);
  EXPECT_EQ(v.choiceTarget(23), -5);
  EXPECT_EQ(v.menuTop(), 4);
  EXPECT_EQ(v.hOptions(), 3);
  // Reading differs from writing here: the view answers 0 for a choice number outside 1 to 23,
  // where the edit object throws. Callers can therefore look up a choice without checking its
  // number first.
  for (int outside : {0, -1, 24, 100}) {
    EXPECT_EQ(v.choiceKey(outside), 0) << outside;
    EXPECT_EQ(v.choiceTarget(outside), 0) << outside;
  }
}

TEST(RecordViews, ItemPlacesAndTunesReadTheirPairsAndNotes) {
  std::array<uint8_t, runfile::kItemPlacesSize> places{};
  // Items count from 1 and take two bytes, start then width, so item 20 lies at 2 * 19 = 38 and
  // 39.
  runfile::ItemPlacesEdit(places).SetItem(20, 70, 9);
  EXPECT_EQ(places[38], 70);
  EXPECT_EQ(places[39], 9);
  EXPECT_EQ(runfile::ItemPlacesView(places).itemStart(20), 70);
  EXPECT_EQ(runfile::ItemPlacesView(places).itemWidth(20), 9);

  std::array<uint8_t, runfile::kTuneBytes> tune{};
  // The frequencies come first, two bytes a note, and the one-byte durations follow from byte 130.
  // Note 65 therefore has its frequency at 128 and 129 and its duration at 130 + 64 = 194. 440 is
  // 0x01B8, stored as B8 01.
  runfile::TuneEdit(tune).SetNote(65, 440, 205);
  EXPECT_EQ(tune[128], 440 & 0xFF);
  EXPECT_EQ(tune[129], 440 >> 8);
  EXPECT_EQ(tune[194], 205);
  EXPECT_EQ(runfile::TuneView(tune).frequency(65), 440);
  EXPECT_EQ(runfile::TuneView(tune).duration(65), 205);
  // Note 65 is the last. Reading past it throws, unlike the menu view, which returns 0 for a
  // number outside its range.
  EXPECT_THROW((void)runfile::TuneView(tune).duration(66), std::out_of_range);

  // A frequency and a duration each alone, over notes already there.
  runfile::TuneEdit(tune).SetFrequency(1, -2);
  // The first duration sits at byte 130, directly behind the last frequency. This makes it the
  // place where a mix-up of the two tables would damage note 65, which is read again below.
  runfile::TuneEdit(tune).SetDuration(1, 7);
  EXPECT_EQ(tune[0], 0xFE);
  EXPECT_EQ(tune[1], 0xFF);
  EXPECT_EQ(tune[130], 7);
  EXPECT_EQ(runfile::TuneView(tune).frequency(65), 440);
  EXPECT_EQ(runfile::TuneView(tune).duration(65), 205);
}

TEST(FormatRules, TheSameNameWithAnotherSectionNumber) {
  // Everything up to and including the character after the last dot is kept and the new number
  // replaces the rest, so a three-digit number goes entirely. A name without a dot gets ".!"
  // added. In the last row 78 letters, ".!" and "05" make 82 characters, and the cut to 80 drops
  // both digits.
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
  // 81 characters is one more than the limit, the smallest length that has to be cut.
  EXPECT_EQ(runfile::LimitName(std::string(81, 'A')).size(), runfile::kMaxNameLength);
  EXPECT_EQ(runfile::LimitName("SHORT"), "SHORT");
}

TEST(FormatRules, UpperCasingFoldsAsciiLettersOnly) {
  // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) {
    const uint8_t ch = static_cast<uint8_t>(c);
    // Capitals lie 32 below their small letters in ASCII, so 'a' (97) becomes 'A' (65). Bytes from
    // 128 up must come back unchanged, whatever letters a code page shows for them.
    const uint8_t want = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : ch;
    EXPECT_EQ(runfile::UpperAscii(ch), want) << c;
    // The char overload gets the same bytes. Char may be signed, so the result is cast back to
    // uint8_t before comparing; otherwise 200 could come back as -56.
    EXPECT_EQ(static_cast<uint8_t>(runfile::UpperAscii(static_cast<char>(ch))), want) << c;
  }
}

}  // namespace
