// Every finding of check has a file that shows it; a sound file has none.
#include <set>
#include <sstream>

#include "loomer/commands.h"
#include "loomer/commands/check.h"
#include "loomer_fixture.h"

namespace {

using loomer::FindingKind;
using Sections = std::vector<std::pair<int, fw::Bytes>>;

// The bytes of a section that holds this one frame.
fw::Bytes One(const fw::Frame& f) { return f.Build(); }

// A frame that leads back to position 0, which always holds a frame here.
fw::Frame Plain(char type = 'A') { return fw::Frame(type).Cells({{1, 1, 'x', 7}}); }

// The first frame is sound and stands at position 0, so whatever check finds is due to the second
// frame, at a position equal to the first one's length.
Sections TwoFrames(const fw::Frame& second) {
  fw::Section s;
  s.Add(Plain());
  s.Add(second);
  return {{0, s.Data()}};
}

// Links frames by position before they are added. That works because they all have the same
// length, so frame i stands at i * frameBytes. The keys run on from 'A', so no two frames of a
// chain share one.
Sections HotKeyChain(int frames, bool loop) {
  fw::Section s;
  std::vector<int32_t> pos;
  const int32_t frameBytes = static_cast<int32_t>(Plain().Build().size());
  for (int i = 0; i < frames; ++i) {
    fw::Frame f = Plain();
    f.Set("hotKeyKind", 'N').Set("hotKeyChar", 'A' + i);
    const bool last = i + 1 == frames;
    // 0 ends the chain, so a loop cannot lead back to the first frame and goes to the second
    // instead: three frames give 0, 1, 2 and then 1 again.
    f.Set("nextHotKeyPos", last ? (loop ? frameBytes : 0) : (i + 1) * frameBytes);
    pos.push_back(s.Add(f));
  }
  return {{0, s.Data()}};
}

// A chain of hot-key frames on these keys (character, scan code), in order.
Sections HotKeysOn(const std::vector<std::pair<uint8_t, uint8_t>>& keys) {
  fw::Section s;
  const int32_t frameBytes = static_cast<int32_t>(Plain().Build().size());
  for (size_t i = 0; i < keys.size(); ++i) {
    fw::Frame f = Plain();
    f.Set("hotKeyKind", 'N').Set("hotKeyChar", keys[i].first).Set("hotKeyScan", keys[i].second);
    // The same fixed-length reckoning as in HotKeyChain; the last frame gets 0, which ends the
    // chain.
    f.Set("nextHotKeyPos", i + 1 == keys.size() ? 0 : static_cast<int32_t>(i + 1) * frameBytes);
    s.Add(f);
  }
  return {{0, s.Data()}};
}

// One small set of section files and what check must say about it. An empty set of kinds marks a
// sound file, and then the position is not looked at.
struct CheckCase {
  // Also the end of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Sections sections;
  std::set<FindingKind> kinds;  // exactly these kinds are found
  int32_t position;             // of the first finding
  std::string says = "";        // what the messages must tell of the player's doing
};

// Many faults stand beside a neighbour that is just inside the limit, such as 20 and 21 hot keys
// or 65 and 66 notes. Keep such pairs together when a limit changes, or only one side of it is
// tested.
std::vector<CheckCase> Cases() {
  // Where the second frame of TwoFrames starts. It holds for hot-key chains too, where the third
  // frame stands at twice this.
  const int32_t second = static_cast<int32_t>(Plain().Build().size());
  std::vector<CheckCase> v;
  // A next file of 255 is not looked up as a section, unlike the 4 of missing_next_file below,
  // which is reported.
  v.push_back({"sound_file", TwoFrames(Plain('T').Set("nextFile", 255).Set("prevPos", 0)), {}, 0});
  // One cell is stored, but the size field claims 5000 bytes.
  v.push_back(
      {"damaged_cell_list", TwoFrames(Plain().Set("screenDataSize", 5000)), {FindingKind::kDamagedScreen}, second});
  v.push_back({"damaged_block_bounds",
               TwoFrames(fw::Frame('A').BlockRows(1, 1, 80, 40, {})),
               {FindingKind::kDamagedScreen},
               second});
  // Column 81 and row 26 are each one past the 80 x 25 screen. Two cells are wrong, but kinds are
  // kept in a set, so one entry covers both.
  v.push_back({"cells_off_screen",
               TwoFrames(fw::Frame('A').Cells({{81, 1, 'x', 7}, {1, 26, 'y', 7}})),
               {FindingKind::kCellsOffScreen},
               second});
  {
    fw::Bytes cut = fw::Frame('A').BlockRows(1, 1, 80, 25, fw::Bytes(4000, 0x20)).Build();
    // The block holds 80 x 25 cells of two bytes, 4000 in all. Cutting 100 off the end leaves the
    // frame's start whole, and as this is the last frame, its data runs past the end of the file.
    cut.resize(cut.size() - 100);
    fw::Section s;
    s.Add(Plain());
    s.Add(cut);
    v.push_back({"truncated_frame", {{0, s.Data()}}, {FindingKind::kTruncatedFrame}, second});
  }
  v.push_back(
      {"next_position_nowhere", TwoFrames(Plain().Set("nextPos", 9999)), {FindingKind::kNoFrameAtPosition}, second});
  // Position 3 lies inside the file but in the middle of the first frame, whereas 9999 above lies
  // past the end. Both must be told, so being within the file is not enough; the same goes for 17
  // below.
  v.push_back(
      {"prev_position_nowhere", TwoFrames(Plain().Set("prevPos", 3)), {FindingKind::kNoFrameAtPosition}, second});
  v.push_back({"choice_position_nowhere",
               TwoFrames(Plain('K').Choice(1, 'A', 'S', 17)),
               {FindingKind::kNoFrameAtPosition},
               second});
  // The set holds section 0 alone, so section 4 is not there.
  v.push_back({"missing_next_file", TwoFrames(Plain().Set("nextFile", 4)), {FindingKind::kMissingSection}, second});
  v.push_back(
      {"missing_choice_file", TwoFrames(Plain('K').Choice(2, 'B', 'F', 7)), {FindingKind::kMissingSection}, second});
  {
    // The frame of missing_next_file again, now with section 4 present: the finding must go.
    Sections present = TwoFrames(Plain().Set("nextFile", 4));
    present.push_back({4, One(Plain())});
    v.push_back({"next_file_present", present, {}, 0});
  }
  // Reported at the frame whose link closes the loop, the third, and not at the second one it
  // leads back to.
  v.push_back({"hot_key_chain_loops",
               HotKeyChain(3, true),
               {FindingKind::kHotKeyChainLoop},
               2 * second,
               "stops reading the chain"});
  // The most a chain may hold; twenty_one_hot_keys below goes one over.
  v.push_back({"twenty_hot_keys", HotKeyChain(20, false), {}, 0});
  // A capital that is no frame type is shown and passed at once.
  v.push_back({"unknown_frame_type",
               TwoFrames(Plain('X')),
               {FindingKind::kUnknownFrameType},
               second,
               "the frame type 'X' is none the player knows: it shows the screen and goes straight on"});
  // The later of the two frames is named, as the player takes the first match in the chain. The B
  // between them shows that they need not be neighbours.
  v.push_back({"hot_key_given_twice",
               HotKeysOn({{'A', 30}, {'B', 48}, {'A', 30}}),
               {FindingKind::kUnreachableKey},
               2 * second,
               "the hot key A is also the hot key of the frame at 0, which comes first in the hot-key chain and always "
               "takes it: this frame is never reached by it"});
  // With a character given, the character alone decides: scan codes 30 and 0 differ, and the
  // second A is still out of reach.
  v.push_back({"hot_key_character_given_twice_with_other_scan_codes",
               HotKeysOn({{'A', 30}, {'A', 0}}),
               {FindingKind::kUnreachableKey},
               second,
               "also the hot key of the frame at 0"});
  // With character 0 the scan code decides. 59 is F1 and 60 is F2, so only the third frame repeats
  // a key, that of the second.
  v.push_back({"function_key_given_twice",
               HotKeysOn({{0, 59}, {0, 60}, {0, 60}}),
               {FindingKind::kUnreachableKey},
               2 * second,
               "the hot key F2 is also the hot key of the frame at " + std::to_string(second)});
  v.push_back({"function_keys_apart", HotKeysOn({{0, 59}, {0, 60}}), {}, 0});
  // Too many keys is a fault of the whole chain, so it is reported at its start, position 0, and
  // not at the 21st frame.
  v.push_back({"twenty_one_hot_keys", HotKeyChain(21, false), {FindingKind::kTooManyHotKeys}, 0, "keeps the first 20"});
  {
    // A length byte of 90 and then 90 letters, in step with textLength, so the text is well formed
    // and only too long.
    fw::Bytes stored = {90};
    stored.insert(stored.end(), 90, 'L');
    v.push_back({"text_longer_than_80",
                 TwoFrames(Plain().Set("textLength", 90).RawText(stored)),
                 {FindingKind::kTextTooLong},
                 second,
                 "keeps the first 80"});
  }
  // The borders take the top and bottom rows, so rows 1 to 32 leave 32 - 1 - 1 = 30 items. The box
  // also passes row 25, which is why two kinds are expected.
  v.push_back(
      {"menu_of_30_rows",
       TwoFrames(
           Plain('M').SetMenu("menuLeft", 1).SetMenu("menuRight", 20).SetMenu("menuTop", 1).SetMenu("menuBottom", 32)),
       {FindingKind::kMenuTooManyRows, FindingKind::kMenuOffScreen},
       second,
       "items past 23 cannot be taken"});
  // Six items on rows 21 to 26, of which the last is below the screen. Six is few enough, so only
  // the place is at fault.
  v.push_back(
      {"menu_below_the_screen",
       TwoFrames(
           Plain('M').SetMenu("menuLeft", 1).SetMenu("menuRight", 20).SetMenu("menuTop", 20).SetMenu("menuBottom", 27)),
       {FindingKind::kMenuOffScreen},
       second,
       "the bar keeps to rows 21 to 25 (5 items)"});
  // The largest menu that fits: borders on rows 1 and 25, and 23 items between them.
  v.push_back(
      {"menu_of_23_rows",
       TwoFrames(
           Plain('M').SetMenu("menuLeft", 1).SetMenu("menuRight", 20).SetMenu("menuTop", 1).SetMenu("menuBottom", 25)),
       {},
       0});
  v.push_back({"bar_menu_without_items",
               TwoFrames(Plain('H').SetMenu("menuTop", 3).Choice(1, ' ', 'X', 0)),
               {FindingKind::kBarMenuNoItems},
               second,
               "stays on item 1"});
  // Choice 1 is whole and placed, so the menu has an item and the only finding is the one for
  // choice 21.
  v.push_back(
      {"bar_menu_choice_21",
       TwoFrames(Plain('H').SetMenu("menuTop", 3).Choice(1, 'A', 'X', 0).ItemPlace(1, 2, 3).Choice(21, 'Z', 'Q', 0)),
       {FindingKind::kBarEntryUnplaced},
       second,
       "choice 21 has no item place"});
  v.push_back({"bar_menu_row_off_screen",
               TwoFrames(Plain('H').SetMenu("menuTop", 26).Choice(1, 'A', 'X', 0).ItemPlace(1, 2, 3)),
               {FindingKind::kMenuOffScreen},
               second});
  // A box from row 3 to row 7 has 7 - 3 - 1 = 3 items, so a default of 4 is one too many. The next
  // case has the same box with 3 and is sound.
  v.push_back({"menu_default_past_its_items",
               TwoFrames(Plain('M')
                             .SetMenu("menuLeft", 1)
                             .SetMenu("menuRight", 20)
                             .SetMenu("menuTop", 3)
                             .SetMenu("menuBottom", 7)
                             .SetMenu("defaultChoice", 4)),
               {FindingKind::kUnreachableKey},
               second,
               "the default item 4 is not one of the menu's 3 items; the bar starts on item 1"});
  v.push_back({"menu_default_on_its_last_item",
               TwoFrames(Plain('M')
                             .SetMenu("menuLeft", 1)
                             .SetMenu("menuRight", 20)
                             .SetMenu("menuTop", 3)
                             .SetMenu("menuBottom", 7)
                             .SetMenu("defaultChoice", 3)),
               {},
               0});
  v.push_back({"key_choice_key_given_twice",
               TwoFrames(Plain('K').Choice(1, 'A', 'X', 0).Choice(3, 'A', 'Q', 0)),
               {FindingKind::kUnreachableKey},
               second,
               "choice 3 has the key of choice 1, which that key always takes; choice 3 can never be taken"});
  // Unlike the key menu above, a doubled key does not shut choice 2 out here: it has a place, so
  // the bar can still reach it, and the message must say so.
  v.push_back({"bar_menu_key_given_twice",
               TwoFrames(Plain('H')
                             .SetMenu("menuTop", 3)
                             .Choice(1, 'A', 'X', 0)
                             .Choice(2, 'A', 'Q', 0)
                             .ItemPlace(1, 2, 3)
                             .ItemPlace(2, 9, 3)),
               {FindingKind::kUnreachableKey},
               second,
               "only the bar reaches choice 2"});
  v.push_back({"specific_key_frame_without_a_key",
               TwoFrames(Plain('S')),
               {FindingKind::kUnreachableKey},
               second,
               "waits for no key"});
  // A scan code without a character is a key too, so this frame does not count as waiting for
  // none.
  v.push_back({"specific_key_frame_on_an_extended_key", TwoFrames(Plain('S').Set("waitKeyScan", 59)), {}, 0});
  // In a frame of type P the pace field gives the number of notes. 66 is one more than the player
  // plays; 65 below is sound.
  v.push_back({"tune_of_66_notes",
               TwoFrames(Plain('P').Set("pace", 66)),
               {FindingKind::kTuneTooLong},
               second,
               "plays the first 65"});
  // The number goes into the file name as it is, so the message must name all three digits.
  v.push_back({"choice_file_of_three_digits",
               TwoFrames(Plain('K').Choice(1, 'A', 'F', 123)),
               {FindingKind::kMissingSection},
               second,
               "looks for CHK.!123"});
  v.push_back({"next_file_of_three_digits",
               TwoFrames(Plain().Set("nextFile", 200)),
               {FindingKind::kMissingSection},
               second,
               "looks for CHK.!200"});
  v.push_back({"tune_of_65_notes", TwoFrames(Plain('P').Set("pace", 65)), {}, 0});
  v.push_back({"empty_file",
               {{0, {}}},
               {FindingKind::kNoFirstFrame},
               0,
               "the file is empty: the player reads its first frame from nothing"});
  // One byte short of a frame record. The content does not matter, as there is too little of it to
  // read.
  v.push_back({"file_shorter_than_a_record",
               {{0, fw::Bytes(54, 'C')}},
               {FindingKind::kNoFirstFrame},
               0,
               "the file holds 54 bytes, less than the 55 of one frame record"});
  return v;
}

// Empty: it only gives the cases below a suite to run under.
class Check : public ::testing::TestWithParam<CheckCase> {};

// Each case is looked at twice, through the library call for kinds, positions and words, and
// through the command for its exit code.
TEST_P(Check, FindsExactlyWhatTheFileHolds) {
  const CheckCase& c = GetParam();
  TempDir dir;
  // The files stay in the folder under this name, and the command reads the same ones at the end.
  const loomer::RuntimeSet set = loomertest::WriteAndLoad(dir, "CHK", c.sections);
  const auto findings = loomer::CheckRuntimeSet(set);
  std::set<FindingKind> kinds;
  std::string text;
  for (const auto& f : findings) {
    kinds.insert(f.kind);
    text += f.Text() + "\n";
  }
  // Equal sets, so a finding that is not expected fails the test just as a missing one does.
  EXPECT_EQ(kinds, c.kinds) << text;
  EXPECT_NE(text.find(c.says), std::string::npos) << text;
  if (!findings.empty()) {
    // Only the first finding's place is compared; where a case expects several kinds, the order in
    // which check reports them matters.
    EXPECT_EQ(findings[0].position, c.position) << text;
    EXPECT_NE(findings[0].file.find("CHK.!00"), std::string::npos) << text;
  }
  // The program's exit code says the same.
  std::ostringstream out, err;
  // 0 means nothing was found and 1 that something was. A set that cannot be read gives 2, tested
  // further down.
  EXPECT_EQ(loomer::RunLoomer({"check", dir.File("CHK")}, out, err), c.kinds.empty() ? 0 : 1) << out.str();
}

INSTANTIATE_TEST_SUITE_P(Files, Check, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<CheckCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The player reads hot keys from the file it starts with only; those of a
// later file are a mistake that check names, in that file.
TEST(CheckHotKeys, OutsideTheFirstFileAreNamed) {
  struct Row {
    const char* name;
    fw::Frame first;
    bool named;
  };
  const int32_t frameBytes = static_cast<int32_t>(Plain().Build().size());
  // The second frame is a hot key in all three rows. It counts only when the first frame is a hot
  // key itself or starts the chain, so the last row, where nothing leads to it, stays without a
  // finding.
  const std::vector<Row> rows = {
      {"first_frame_is_a_hot_key", Plain().Set("hotKeyKind", 'N').Set("hotKeyChar", 'A'), true},
      {"chain_starts_at_the_first_frame", Plain().Set("nextHotKeyPos", frameBytes), true},
      {"no_hot_keys", Plain(), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    fw::Section later;
    later.Add(r.first);
    later.Add(Plain().Set("hotKeyKind", 'R').Set("hotKeyChar", 'B'));
    TempDir dir;
    // Section 0 is a single sound frame, so a finding can only be about section 1.
    const loomer::RuntimeSet set = loomertest::WriteAndLoad(dir, "HK", {{0, One(Plain())}, {1, later.Data()}});
    const auto findings = loomer::CheckRuntimeSet(set);
    ASSERT_EQ(findings.size(), r.named ? 1u : 0u);
    if (r.named) {
      EXPECT_EQ(findings[0].kind, FindingKind::kHotKeyOutsideFirstFile);
      EXPECT_NE(findings[0].file.find("HK.!01"), std::string::npos);
      EXPECT_NE(findings[0].message.find("do nothing here"), std::string::npos);
    }
  }
  // The same frames in section 00 are sound hot keys.
  fw::Section first;
  // Both triggers from the table at once, a hot key in the first frame and a link to the second,
  // to show that the section number is what makes the difference.
  first.Add(Plain().Set("hotKeyKind", 'N').Set("hotKeyChar", 'A').Set("nextHotKeyPos", frameBytes));
  first.Add(Plain().Set("hotKeyKind", 'R').Set("hotKeyChar", 'B'));
  TempDir dir;
  EXPECT_TRUE(loomer::CheckRuntimeSet(loomertest::WriteAndLoad(dir, "HK", {{0, first.Data()}})).empty());
}

TEST(CheckSections, AMissingFirstFileIsNamed) {
  TempDir dir;
  const loomer::RuntimeSet set = loomertest::WriteAndLoad(dir, "LATE", {{1, One(Plain())}, {2, One(Plain())}});
  const auto findings = loomer::CheckRuntimeSet(set);
  // One finding in all: the two sections that are there are sound, and the file named is the one
  // that does not exist.
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, FindingKind::kMissingSection);
  EXPECT_NE(findings[0].file.find("LATE.!00"), std::string::npos);
  EXPECT_NE(findings[0].message.find("nothing to play"), std::string::npos);
}

TEST(CheckCommand, UnreadableSetsExitWithTwo) {
  TempDir dir;
  std::ostringstream out, err;
  // 2 keeps a set that cannot be read apart from a set with findings, which gives 1. Leaving out
  // the name gives 2 as well.
  EXPECT_EQ(loomer::RunLoomer({"check", dir.File("NOTHERE")}, out, err), 2);
  EXPECT_NE(err.str().find("NOTHERE.!00"), std::string::npos);
  EXPECT_EQ(loomer::RunLoomer({"check"}, out, err), 2);
}

TEST(CheckCommand, ReadsWithoutChangingTheFiles) {
  TempDir dir;
  // A set with a known fault, so that the commands are also tried where there would be something
  // to repair.
  const Sections s = TwoFrames(Plain().Set("nextPos", 9999));
  fw::WriteSectionFiles(dir.Path(), "RO", s);
  const std::string before = dir.Read("RO.!00");
  std::ostringstream out, err;
  // The exit codes are left aside on purpose, as check returns 1 for this set. What counts is the
  // file afterwards.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check", dir.File("RO")},
                                             {"list", dir.File("RO"), "--screens"},
                                             {"unbuild", dir.File("RO"), "-o", dir.File("ro.toml")}})
    loomer::RunLoomer(args, out, err);
  EXPECT_EQ(dir.Read("RO.!00"), before);
  // Shows that unbuild did its work, so the unchanged bytes above are not those of a command that
  // stopped early.
  EXPECT_TRUE(dir.Exists("ro.toml"));
}

}  // namespace
