// Characters typed on a terminal as the PC's key pairs.
#include <gtest/gtest.h>

#include <set>

#include "hosts/terminal/terminal_keys.h"

namespace termhost {
namespace {

struct CharCase {
  char32_t ch;
  KeyKind kind;
  int pcCh, pcScan;
};

class TypedCharacters : public ::testing::TestWithParam<CharCase> {};

TEST_P(TypedCharacters, BecomeThePcsPairs) {
  const CharCase c = GetParam();
  const KeyAction action = ActionForCharacter(c.ch);
  EXPECT_EQ(action.kind, c.kind) << "U+" << std::hex << static_cast<uint32_t>(c.ch);
  if (c.kind == KeyKind::kKey) {
    EXPECT_EQ(action.key.ch, c.pcCh);
    EXPECT_EQ(action.key.scan, c.pcScan);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TypedCharacters,
                         ::testing::Values(CharCase{U'a', KeyKind::kKey, 'a', 0}, CharCase{U' ', KeyKind::kKey, ' ', 0},
                                           CharCase{U'~', KeyKind::kKey, '~', 0},
                                           CharCase{U'\u00E9', KeyKind::kKey, 130, 0},  // e-acute
                                           CharCase{U'\u00DF', KeyKind::kKey, 225, 0},  // sharp s
                                           CharCase{U'\u2500', KeyKind::kKey, 196, 0},  // a line-drawing character
                                           CharCase{U'\u20AC', KeyKind::kNone, 0, 0},   // euro: not on the PC
                                           CharCase{U'\u4E00', KeyKind::kNone, 0, 0},
                                           CharCase{13, KeyKind::kKey, 13, 0}, CharCase{10, KeyKind::kKey, 10, 0},
                                           CharCase{127, KeyKind::kKey, 8, 0},  // the terminal's Backspace
                                           CharCase{8, KeyKind::kKey, 8, 0}, CharCase{9, KeyKind::kKey, 9, 0},
                                           CharCase{27, KeyKind::kKey, 27, 0}, CharCase{1, KeyKind::kKey, 1, 0},
                                           CharCase{26, KeyKind::kKey, 26, 0}, CharCase{0, KeyKind::kKey, 0, 3},
                                           CharCase{3, KeyKind::kBreak, 0, 0}));

TEST(AltCharacters, LettersGiveTheirKeysScanCode) {
  const struct {
    char32_t ch;
    int scan;
  } kCases[] = {{U'a', 30}, {U'A', 30},  {U'q', 16},  {U'x', 45}, {U'z', 44},
                {U'm', 50}, {U'1', 120}, {U'9', 128}, {U'0', 129}};
  for (const auto& c : kCases) {
    const KeyAction action = ActionForAltCharacter(c.ch);
    EXPECT_EQ(action.kind, KeyKind::kKey) << static_cast<char>(c.ch);
    EXPECT_EQ(action.key, (pc::KeyStroke{0, static_cast<uint8_t>(c.scan)})) << static_cast<char>(c.ch);
  }
  // Esc and then anything else stays Esc and that character.
  for (char32_t ch : {U'[', U' ', U'\u00E9', char32_t{27}, char32_t{13}})
    EXPECT_EQ(ActionForAltCharacter(ch).kind, KeyKind::kNone) << static_cast<uint32_t>(ch);
}

TEST(KeyCapabilities, NameEachKeyOnceAndGiveExtendedPairs) {
  std::set<std::string> names;
  std::set<int> scans;
  for (const auto& cap : KeyCapabilities()) {
    EXPECT_TRUE(names.insert(cap.capName).second) << cap.capName;
    // Shifted grey keys share the plain keys' codes; every other key has a
    // code of its own.
    const std::set<std::string> kShiftedGrey = {"kri",  "kind", "kLFT", "kRIT", "kHOM",
                                                "kEND", "kPRV", "kNXT", "kIC",  "kDC"};
    if (cap.key.ch == 0 && kShiftedGrey.count(cap.capName) == 0) {
      EXPECT_TRUE(scans.insert(cap.key.scan).second) << cap.capName;
    }
  }
  // The four rows of twelve function keys, the editing and cursor keys.
  EXPECT_GE(KeyCapabilities().size(), 48u + 13u);
}

}  // namespace
}  // namespace termhost
