// The builder stores each screen in the smallest form, and the player's
// decoder turns it back into exactly that screen.
#include <gtest/gtest.h>

#include <random>
#include <span>

#include "loomer/runtime/screen_store.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"

namespace {

using Screen = std::array<uint8_t, 4000>;

Screen Filled(uint8_t ch, uint8_t attr) {
  Screen s;
  for (int i = 0; i < 2000; ++i) {
    s[i * 2] = ch;
    s[i * 2 + 1] = attr;
  }
  return s;
}

// Decodes stored data onto `onto` as the player would.
Screen Decode(const loomer::StoredScreen& st, Screen onto) {
  uint8_t record[runfile::kFrameRecordSize] = {};
  const runfile::FrameRecordEdit fields{std::span(record)};
  fields.SetScreenForm(st.form);
  fields.SetScreenDataSize(st.dataSize);
  fields.SetCharRunCount(st.charRunCount);
  int32_t pos = 0;
  auto r = runfile::DecodeScreen(runfile::MemorySource(st.bytes.data(), st.bytes.size(), pos), record, onto.data());
  EXPECT_FALSE(r.damaged);
  EXPECT_EQ(r.cellsDropped, 0);
  EXPECT_EQ(pos, static_cast<int32_t>(st.bytes.size()));  // every stored byte is read, no more
  return onto;
}

class FullScreens : public ::testing::TestWithParam<int> {};

Screen CaseScreen(int which) {
  std::mt19937 rng(1234 + which);
  switch (which) {
    case 0: return Filled(' ', 0x07);  // blank: runs win
    case 1: {                          // noise: block rows win
      Screen s;
      for (auto& b : s) b = static_cast<uint8_t>(rng());
      return s;
    }
    default: {  // text lines on a plain ground
      Screen s = Filled(' ', 0x17);
      for (int row = 1; row <= 25; row += 2)
        for (int col = 3; col <= 70; ++col)
          s[runfile::CellOffset(col, row)] = static_cast<uint8_t>('A' + (col * row) % 26);
      return s;
    }
  }
}

TEST_P(FullScreens, ShowTheSameWhateverCameBefore) {
  const Screen after = CaseScreen(GetParam());
  const loomer::StoredScreen st = loomer::EncodeScreen(nullptr, after);
  for (uint8_t garbage : std::initializer_list<uint8_t>{0x00, 0xFF, 0x41})
    EXPECT_EQ(Decode(st, Filled(garbage, garbage)), after);
  // No form is larger than the smallest of the three.
  EXPECT_LE(st.bytes.size(), loomer::CellListOf(nullptr, after).bytes.size());
  EXPECT_LE(st.bytes.size(), loomer::BlockRowsOf(after, 1, 1, 80, 25).bytes.size());
  EXPECT_LE(st.bytes.size(), loomer::RunLengthOf(after, 1, 1, 80, 25).bytes.size());
}
INSTANTIATE_TEST_SUITE_P(Screens, FullScreens, ::testing::Values(0, 1, 2));

TEST(ScreenStore, FormsChosenBySize) {
  EXPECT_EQ(loomer::EncodeScreen(nullptr, Filled(' ', 7)).form, loomer::kRunLengthForm);
  Screen noise;
  std::mt19937 rng(7);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  EXPECT_EQ(loomer::EncodeScreen(nullptr, noise).form, 'B');
  // Two changed cells far apart: a cell list of 8 bytes.
  Screen before = Filled(' ', 7), after = before;
  after[runfile::CellOffset(1, 1)] = 'X';
  after[runfile::CellOffset(80, 25) + 1] = 0x4F;
  const auto st = loomer::EncodeScreen(&before, after);
  EXPECT_EQ(st.form, 'C');
  EXPECT_EQ(st.dataSize, 2);
  EXPECT_EQ(Decode(st, before), after);
}

TEST(ScreenStore, ChangesOnlyTouchTheCellsThatDiffer) {
  std::mt19937 rng(99);
  for (int round = 0; round < 20; ++round) {
    Screen before, after;
    for (auto& b : before) b = static_cast<uint8_t>(rng() % 4);
    after = before;
    const int changes = static_cast<int>(rng() % 300);
    for (int i = 0; i < changes; ++i) after[rng() % 4000] = static_cast<uint8_t>(rng());
    const auto st = loomer::EncodeScreen(&before, after);
    EXPECT_EQ(Decode(st, before), after) << round;
  }
  const Screen same = Filled('x', 3);
  const auto st = loomer::EncodeScreen(&same, same);
  EXPECT_EQ(st.form, 'C');
  EXPECT_EQ(st.dataSize, 0);
  EXPECT_TRUE(st.bytes.empty());
}

}  // namespace
