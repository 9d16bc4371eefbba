// unbuild then build gives files that the reader decodes to the same
// records, texts, menus, tunes and screens.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "loomer/commands/unbuild.h"
#include "loomer_fixture.h"

namespace {

using namespace loomertest;

// Unbuilds the loaded files, builds that source under the name AGAIN in the same directory, and
// compares the two loaded sets, so the original must not itself be called AGAIN. It demands no
// warnings, so input that unbuild can carry over only with a warning needs its own loop, as in the
// tests with damaged files.
void ExpectRoundTrip(const loomer::RuntimeSet& original, const TempDir& dir) {
  std::vector<std::string> warnings;
  const std::string source = loomer::UnbuildSource(original, warnings);
  // The message is evaluated only when the check fails, and then the list has a first element to
  // show.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  const loomer::RuntimeSet again = BuildAndLoad(dir, source, "AGAIN");
  ExpectSamePlay(original, again);
  // HasFailure covers the whole running test, so a failure from before this call also prints the
  // source.
  if (::testing::Test::HasFailure()) ADD_FAILURE() << "the source was:\n" << source;
}

// A 2000-cell screen's bytes in block-row form.
fw::Bytes BlockOf(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t seed) {
  fw::Bytes cells;
  // Both bounds are inclusive: 3,2 to 50,20 is 48 columns by 19 rows, 912 cells or 1824 bytes.
  for (int i = 0; i < (right - left + 1) * (bottom - top + 1); ++i) {
    // 7 is odd, so it shares no factor with 256 and any 256 cells in a row run through all the
    // codes; the cast wraps the sum. The attribute steps by 1 and covers all its values the same
    // way.
    cells.push_back(static_cast<uint8_t>(seed + i * 7));  // every code, glyph or not
    cells.push_back(static_cast<uint8_t>(seed * 3 + i));
  }
  return cells;
}

// One section file with a frame of every type and the fields each uses.
std::vector<std::pair<int, fw::Bytes>> EveryFrameType() {
  fw::Section s;
  // Offset of each frame in the section, in the order added. The links below index this list (0
  // 'T', 1 'A', 2 'S', 3 'E', 5 'M', 6 'K', 7 'H'), so a frame put in between shifts their
  // targets.
  std::vector<int32_t> pos;
  // Characters and attributes have separate run lists that break at different cells, 1000 and
  // 1500, but each adds up to the 2000 cells of the 80 x 25 window.
  pos.push_back(s.Add(fw::Frame('T')
                          .Set("waitSeconds", 3)
                          .Set("waitTenths", 4)
                          .Set("effect", 'D')
                          .Set("effectSpeed", 9)
                          .Set("cursorCol", 10)
                          .Set("cursorRow", 5)
                          .Set("cursorStart", 6)
                          .Set("cursorEnd", 7)
                          .Set("frameFlags19", 0x06)
                          .Set("soundValue", 1)
                          .Set("showFlags", 0x1B)
                          .Set("exitKeyCode", 68)
                          .Set("autoSeconds", 4)
                          .Set("hotKeyKind", 'N')
                          .Set("hotKeyChar", 'J')
                          .Set("frameFlags41", 0x02)
                          .HotKeyExtra({1, 2, 3, 4, 5, 6})
                          .SetByte(50, 0x55)
                          .RunLength(1, 1, 80, 25, {{' ', 1000}, {'x', 1000}}, {{0x1E, 1500}, {0x4F, 500}})));
  // The braces are plain text here, while the source writes {#N} escapes with them, so they have
  // to survive being written out and read back.
  pos.push_back(s.Add(fw::Frame('A')
                          .Text("Typed {text}")
                          .Set("frameFlags41", 0x01)
                          .Set("typeColourMode", 'C')
                          .Set("typeAttr", 0x2E)
                          .Set("pace", 55)
                          .Set("frameFlags19", 0x80)
                          .BlockRows(3, 2, 50, 20, BlockOf(3, 2, 50, 20, 0))));
  // Character 0 means the scan code tells the key. The two cells are opposite corners of the
  // screen, the ends of the range a cell position can take.
  pos.push_back(s.Add(fw::Frame('S')
                          .Set("waitKeyChar", 0)
                          .Set("waitKeyScan", 63)
                          .Set("frameFlags19", 0x20)
                          .Set("soundValue", 523)
                          .Set("pace", 150)
                          .Cells({{1, 1, 0, 0x07}, {80, 25, 0xDB, 0x8C}})));
  // The text holds a carriage return, which has to come back as a character of the text and not as
  // a line break of the source.
  pos.push_back(s.Add(fw::Frame('E')
                          .Text(std::string("ab\x0D", 3))
                          .Set("fieldLength", 12)
                          .Set("editMode", 'I')
                          .Set("matchAnyCase", 1)
                          .Set("typeColourMode", 'F')
                          .Set("typeAttr", 0x0E)
                          .Set("cursorCol", 5)
                          .Set("cursorRow", 12)
                          .Cells({{5, 12, '_', 0x70}})));
  // Control codes, 0x7F and codes above it: bytes that cannot stand in the source as plain ASCII
  // text.
  pos.push_back(s.Add(fw::Frame('O')
                          .Text(std::string("x\x18\x19\x1A\x1B\x7F\xE1\xFB", 8))
                          .Set("editMode", 'E')
                          .Set("frameFlags19", 0x10)));
  // Kept under its own name because the hot-key link and the first choice's target are patched
  // through it below.
  const int32_t menuAt = s.Add(fw::Frame('M')
                                   .SetMenu("menuLeft", 20)
                                   .SetMenu("menuRight", 40)
                                   .SetMenu("menuTop", 5)
                                   .SetMenu("menuBottom", 9)
                                   .SetMenu("highlightAttr", 0x4F)
                                   .SetMenu("defaultChoice", 2)
                                   .Choice(1, '1', 'S', 0)
                                   .Choice(2, 187, 'F', 3)
                                   .Choice(3, 27, 'X', 0)
                                   .Choice(4, 'Q', 'Q', 0)
                                   .Set("hotKeyKind", 'R')
                                   .Set("hotKeyChar", 0)
                                   .Set("hotKeyScan", 60)
                                   .Set("nextFile", 255));
  pos.push_back(menuAt);
  // Choices 1 and 7 are filled and 2 to 6 left unset, so a choice's number must be kept and not
  // closed up to the next free one.
  pos.push_back(s.Add(fw::Frame('K').SetMenu("stayFlag", 1).Choice(1, 'A', 'S', 0).Choice(7, 'Z', 'Q', 0)));
  pos.push_back(s.Add(fw::Frame('H')
                          .SetMenu("menuTop", 25)
                          .SetMenu("menuLeft", 2)
                          .SetMenu("menuRight", 79)
                          .SetMenu("hOptions", 3)
                          .Choice(1, 'F', 'X', 0)
                          .Choice(2, 'E', 'S', 0)
                          .ItemPlace(1, 3, 6)
                          .ItemPlace(2, 12, 5)));
  // A named frame, since its notes are added in a loop; Note counts from 1, hence i + 1.
  fw::Frame tune('P');
  tune.Set("pace", 4).Set("textLength", 5);
  const int16_t hz[4] = {440, 0, 1234, 30000};
  const uint8_t code[4] = {100, 150, 255, 1};
  for (int i = 0; i < 4; ++i) tune.Note(i + 1, hz[i], code[i]);
  pos.push_back(s.Add(tune));
  pos.push_back(s.Add(fw::Frame('R').Text("DIR /W").Set("nextFile", 3)));
  // Must stay the last frame: the link loops below stop short of it, so the odd positions set here
  // reach the file as given.
  pos.push_back(s.Add(fw::Frame('Z').Set("prevPos", 777).Set("nextPos", -9)));
  // Links: each frame on to the next, back to the one before; a hot-key
  // chain from frame 0 to the menu; choice targets.
  fw::Bytes bytes = s.Data();
  // The links go into a copy of the finished bytes, since a frame's offset is known only after it
  // has been added.
  fw::Section linked;
  linked.Add(bytes);
  // Stops two before the end: 'R' gets no next link, and 'Z' keeps its -9. For i = 0 the offset of
  // 'A' goes into the four bytes at 24 of the 'T' record.
  for (size_t i = 0; i + 2 < pos.size(); ++i) linked.Patch32(pos[i] + 24, pos[i + 1]);
  // Runs one frame further than the loop above, so 'R' does get a link back to the tune, while 'Z'
  // keeps its 777.
  for (size_t i = 1; i + 1 < pos.size(); ++i) linked.Patch32(pos[i] + 30, pos[i - 1]);
  // The loop above starts at 1, so the first frame, with nothing before it, is marked here.
  linked.Patch32(pos[0] + 30, -1);
  linked.Patch32(pos[0] + 42, menuAt);
  // The choice entries start at byte 55 of the record, take 6 bytes each and hold their target at
  // byte 2. Choice 1 is thus patched at 57 and choice 2, further down, at 63.
  linked.Patch32(menuAt + 55 + 2, pos[2]);     // 'M' choice 1 -> the 'S' frame
  linked.Patch32(pos[6] + 55 + 2, pos[3]);     // 'K' choice 1 -> the 'E' frame
  linked.Patch32(pos[7] + 55 + 6 + 2, 12345);  // 'H' choice 2 leads nowhere
  fw::Section other;
  other.Add(fw::Frame('A').Text("Section three").Set("nextFile", 255).Cells({{40, 12, 3, 0x0C}}));
  // The section numbers leave a gap, 0 and 3, so a section's number cannot be taken from its place
  // in the list.
  return {{0, linked.Data()}, {3, other.Data()}};
}

TEST(RoundTrip, EveryFrameTypeAndField) {
  TempDir dir;
  const loomer::RuntimeSet original = WriteAndLoad(dir, "ODD", EveryFrameType());
  ASSERT_EQ(original.sections.size(), 2u);
  // Checked before the round trip: if the reader dropped frames, both sides could lack them and
  // still compare equal.
  ASSERT_EQ(original.sections[0].frames.size(), 11u);
  ExpectRoundTrip(original, dir);
}

TEST(RoundTrip, OutOfFormatValues) {
  fw::Section s;
  std::string long90(90, 'L');
  // The stored form has the length byte first and then the characters, 91 bytes in all.
  fw::Bytes stored = {90};
  stored.insert(stored.end(), long90.begin(), long90.end());
  // Values outside what a frame normally holds, such as a cursor at column 0 and row 99 of an 80 x
  // 25 screen, or 42 tenths of a second. They must come back as they are, not clamped or carried
  // into the seconds.
  s.Add(fw::Frame('T')
            .Set("textLength", 90)
            .RawText(stored)
            .Set("cursorCol", 0)
            .Set("cursorRow", 99)
            .Set("waitTenths", 42)
            .Set("editMode", 'q')
            .Set("typeColourMode", 'x')
            .Set("showFlags", 0x84));
  // The box ends at row 32, below the 25 rows of the screen, and still has to come back unchanged.
  s.Add(fw::Frame('M')
            .SetMenu("menuTop", 1)
            .SetMenu("menuBottom", 32)
            .SetMenu("menuLeft", 1)
            .SetMenu("menuRight", 30)
            .Choice(1, 0, 'S', 99)
            .SetMenu("hOptions", 9));
  // The tone bit with a negative frequency: no tone = [...] can say it.
  s.Add(fw::Frame('T').Set("frameFlags19", 1 << 5).Set("soundValue", -40).Set("frameFlags41", 0x01));
  fw::Frame tune('P');
  tune.Set("pace", 70);
  // Frequencies run from 101 to 165 and codes from 111 to 175, all different, so a note lost or
  // moved shows in the comparison.
  for (int i = 1; i <= 65; ++i) tune.Note(i, static_cast<int16_t>(100 + i), static_cast<uint8_t>(110 + i));
  s.Add(tune);
  TempDir dir;
  const loomer::RuntimeSet original = WriteAndLoad(dir, "RAW", {{0, s.Data()}});
  ExpectRoundTrip(original, dir);
}

TEST(RoundTrip, TheWorkedExample) {
  TempDir dir;
  std::ifstream f(std::string(LL_SOURCE_DIR) + "/samples/example/example.toml");
  std::stringstream ss;
  ss << f.rdbuf();
  // Here the starting files come from the builder and not from hand-laid records, so the path is
  // source, files, source, files.
  const loomer::RuntimeSet built = BuildAndLoad(dir, ss.str(), "EXAMPLE");
  ExpectRoundTrip(built, dir);
}

}  // namespace

namespace {

TEST(RoundTrip, TheBundledDemo) {
  std::ifstream f(std::string(LL_SOURCE_DIR) + "/samples/demo/demo.toml");
  if (!f) GTEST_SKIP() << "no samples/demo/demo.toml";
  std::stringstream ss;
  ss << f.rdbuf();
  TempDir dir;
  const loomer::RuntimeSet built = loomertest::BuildAndLoad(dir, ss.str(), "DEMO");
  ExpectRoundTrip(built, dir);
}

}  // namespace

namespace {

// Files with bytes changed at random (a fixed seed): whatever the reader
// makes of them, unbuild carries over, and nothing crashes on the way.
TEST(RoundTrip, FilesWithChangedBytes) {
  constexpr int kRounds = 40;
  std::ifstream f(std::string(LL_SOURCE_DIR) + "/samples/example/example.toml");
  std::stringstream ss;
  ss << f.rdbuf();
  const loomer::BuildResult built = loomer::BuildSource(ss.str());
  ASSERT_TRUE(built.ok());
  // The second base is filled from the built example just below; rounds alternate between the two,
  // 20 each.
  std::vector<std::vector<std::pair<int, fw::Bytes>>> bases = {EveryFrameType(), {}};
  for (const loomer::BuiltSection& s : built.sections) bases[1].push_back({s.number, s.bytes});
  uint32_t seed = 12345;
  auto next = [&seed]() {
    // Unsigned arithmetic wraps the same way on every platform, so the seed gives the same files
    // everywhere. The shift drops the low bits, which repeat after short periods in a generator of
    // this kind.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::pair<int, fw::Bytes>> sections;
    for (const auto& [number, bytes] : bases[round % 2]) {
      fw::Bytes b = bytes;
      // 1 to 12 writes; two may hit the same byte, and a write may leave the value as it was.
      const int changes = 1 + static_cast<int>(next() % 12);
      // The right side of an assignment is evaluated first in C++17, so the value is drawn before
      // the position. Any change to the number or order of draws changes all later rounds.
      for (int i = 0; i < changes; ++i) b[next() % b.size()] = static_cast<uint8_t>(next());
      // About one file in five is also cut to a random shorter length, which can fall inside a
      // record or be 0.
      if (next() % 5 == 0) b.resize(next() % b.size());
      sections.push_back({number, b});
    }
    // A fresh directory for each round, so no section file of the round before is picked up along
    // with this one's.
    TempDir dir;
    const loomer::RuntimeSet original = loomertest::WriteAndLoad(dir, "M", sections);
    std::vector<std::string> warnings;
    const std::string source = loomer::UnbuildSource(original, warnings);
    // Damaged files may give warnings, but of this one kind, and the phrase has to end the text:
    // in a warning of 40 characters it must start at index 25.
    for (const std::string& w : warnings)
      EXPECT_EQ(w.find("not taken apart"), w.size() - std::string("not taken apart").size())
          << "round " << round << ": " << w;
    const loomer::RuntimeSet again = loomertest::BuildAndLoad(dir, source, "AGAIN");
    loomertest::ExpectSamePlay(original, again);
    // Stops at the first bad round, whose number is enough to repeat it because the seed is fixed.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
}

}  // namespace

namespace {

// A file name that is not UTF-8 is written with {#N} escapes and builds
// back to files of the same name.
TEST(RoundTrip, ANameThatIsNotUtf8) {
  TempDir dir;
  // 0xFF occurs nowhere in UTF-8, and 0xC3 opens a two-byte character that never gets its second
  // byte. In decimal they are the 255 and 195 looked for in the source below.
  const std::string name = "x\xFFy\xC3";
  fw::Section s;
  s.Add(fw::Frame('A'));
  const loomer::RuntimeSet original = WriteAndLoad(dir, name, {{0, s.Data()}});
  std::vector<std::string> warnings;
  const std::string source = loomer::UnbuildSource(original, warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_NE(source.find("name = \"x{#255}y{#195}\""), std::string::npos) << source;
  // The rebuilt files have the same names as the originals, so they need a directory of their own
  // to be compared with them.
  TempDir out;
  // No name is passed, so the one written in the source must be what names the files.
  loomer::BuildResult r = loomer::BuildToDirectory(source, out.Path());
  ASSERT_TRUE(r.ok()) << r.ErrorText();
  EXPECT_EQ(r.name, name);
  EXPECT_EQ(out.Read(name + ".!00"), dir.Read(name + ".!00"));
}

}  // namespace

namespace {

// The section files a fuzz input of the play target holds: after the
// header and the keys, FUZZ.!00, then "LLSEC" and a number before each
// further file.
std::vector<std::pair<int, fw::Bytes>> PlayInputSections(const fw::Bytes& in) {
  if (in.size() < 4) return {};
  // Byte 3 counts the keys, two bytes each, with at most 48 taken: a count of 3 puts the first
  // file at 10, a count of 200 at 100.
  size_t at = 4 + 2 * std::min<size_t>(in[3], 48);
  if (at > in.size()) return {};
  std::vector<std::pair<int, fw::Bytes>> out;
  const std::string marker = "LLSEC";
  const std::string rest(in.begin() + static_cast<long>(at), in.end());
  size_t from = 0;
  int number = 0;
  while (out.size() < 3) {
    const size_t next = rest.find(marker, from);
    const std::string piece = rest.substr(from, next == std::string::npos ? std::string::npos : next - from);
    bool taken = false;
    for (const auto& s : out) taken = taken || s.first == number;
    // The first file with a number wins. A repeat is skipped and does not count towards the limit
    // of three.
    if (!taken) out.push_back({number, fw::Bytes(piece.begin(), piece.end())});
    // Ends at the last piece, or at a marker with no number byte after it.
    if (next == std::string::npos || next + marker.size() >= rest.size()) break;
    // Without the cast a byte such as 0xFF could be a negative char and give -1; as unsigned it is
    // 255, which becomes section 55.
    number = static_cast<uint8_t>(rest[next + marker.size()]) % 100;
    from = next + marker.size() + 1;
  }
  return out;
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // With the error code a missing directory gives an empty list instead of an exception, so a tree
  // without a gathered corpus still runs the seeds.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(e.path());
  // Directory order is unspecified; sorting makes the fixed seed pick the same files for the same
  // corpus.
  std::sort(out.begin(), out.end());
  return out;
}

// The fuzz seeds, and a sample (fixed seed) of the corpus the fuzz build
// has gathered when there is one: every input whose files decode comes
// back with the same records and the same stored screens.
TEST(RoundTrip, FuzzInputsThatDecode) {
  const std::filesystem::path root(LL_SOURCE_DIR);
  int tried = 0;
  for (const char* target : {"read_frame_fuzz", "play_fuzz"}) {
    std::vector<std::filesystem::path> inputs = FilesIn(root / "fuzz/seeds" / target);
    std::vector<std::filesystem::path> gathered = FilesIn(root / "build/fuzz/fuzz-corpus" / target);
    // Starts anew for each target, so the picks for one do not depend on the other's files.
    uint32_t seed = 99;
    // 40 draws, possibly of the same file twice. The empty check also keeps the remainder below
    // from dividing by zero.
    for (size_t i = 0; i < 40 && !gathered.empty(); ++i) {
      seed = seed * 1103515245u + 12345u;
      inputs.push_back(gathered[(seed >> 8) % gathered.size()]);
    }
    for (const auto& path : inputs) {
      std::ifstream f(path, std::ios::binary);
      // The extra parentheses keep this from being read as a function declaration.
      const fw::Bytes in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::vector<std::pair<int, fw::Bytes>> sections;
      if (std::string(target) == "read_frame_fuzz") {
        // This target's inputs start with 6 bytes that are not part of the section file.
        if (in.size() > 6) sections.push_back({0, fw::Bytes(in.begin() + 6, in.end())});
      } else {
        sections = PlayInputSections(in);
      }
      // An input counts when it has at least one section and all its sections are long enough for
      // one frame record.
      bool decodes = !sections.empty();
      for (const auto& s : sections)
        decodes = decodes && s.second.size() >= static_cast<size_t>(runfile::kFrameRecordSize);
      if (!decodes) continue;
      TempDir dir;
      const loomer::RuntimeSet original = WriteAndLoad(dir, "FZ", sections);
      std::vector<std::string> warnings;
      const std::string source = loomer::UnbuildSource(original, warnings);
      for (const std::string& w : warnings)
        EXPECT_NE(w.find("not taken apart"), std::string::npos) << path << ": " << w;
      const loomer::RuntimeSet again = BuildAndLoad(dir, source, "AGAIN");
      ExpectSamePlay(original, again);
      ++tried;
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << path;
        return;
      }
    }
  }
  // Skipped inputs are not counted, so the test cannot pass by finding nothing to try.
  EXPECT_GT(tried, 10);
}

TEST(RoundTrip, SpeedsOfZeroStayZeroThoughTheBuilderDefaultsThem) {
  TempDir dir;
  // unbuild has to write both speeds although they are zero. If it left them out as unset, the
  // builder would fill in its defaults and the comparison would fail.
  const loomer::RuntimeSet original = BuildAndLoad(dir, R"(
    [[section]]
    [[section.frame]]
    type = "A"
    effect = "R"
    effect_speed = 0
    text = "typed slowly"
    typed = true
    typing_speed = 0
  )",
                                                   "SLOW");
  ExpectRoundTrip(original, dir);
}

}  // namespace

namespace {

// What loomer built comes back byte for byte: every screen in its form,
// every position where it was.
TEST(RoundTrip, TheTourAndTheExampleComeBackByteForByte) {
  for (const char* sample : {"/samples/demo/demo.toml", "/samples/example/example.toml"}) {
    std::ifstream f(std::string(LL_SOURCE_DIR) + sample);
    std::stringstream ss;
    ss << f.rdbuf();
    TempDir dir;
    const loomer::BuildResult first = loomer::BuildToDirectory(ss.str(), dir.Path(), "FIRST");
    ASSERT_TRUE(first.ok()) << first.ErrorText();
    std::vector<std::string> warnings;
    const std::string source = loomer::UnbuildSource(loomertest::Load(dir.File("FIRST")), warnings);
    EXPECT_TRUE(warnings.empty()) << sample << ": " << warnings.front();
    // Built in memory, since the sections are compared directly and nothing needs to be loaded
    // again.
    const loomer::BuildResult again = loomer::BuildSource(source);
    ASSERT_TRUE(again.ok()) << again.ErrorText();
    // Fatal on a mismatch, because the loop indexes the second list by the length of the first.
    ASSERT_EQ(again.sections.size(), first.sections.size()) << sample;
    for (size_t i = 0; i < first.sections.size(); ++i) {
      EXPECT_EQ(again.sections[i].number, first.sections[i].number) << sample;
      // Compared with == inside EXPECT_TRUE, so a failure names the section and does not print all
      // its bytes.
      EXPECT_TRUE(again.sections[i].bytes == first.sections[i].bytes)
          << sample << ", section " << first.sections[i].number;
    }
  }
}

}  // namespace

namespace {

// More hot-key frames than the builder takes in a section: those past the
// 20th come back by their bytes, and the chain runs through all of them.
TEST(RoundTrip, MoreHotKeysThanASectionTakes) {
  fw::Section s;
  std::vector<int32_t> pos;
  // Frames 4, 9, 14 and 19 are of kind 'R' and the rest 'N', with the letters A to W, so both
  // kinds occur along the chain.
  for (int i = 0; i < 23; ++i)
    pos.push_back(s.Add(fw::Frame('T').Set("hotKeyKind", i % 5 == 4 ? 'R' : 'N').Set("hotKeyChar", 'A' + i)));
  // The last frame gets 0, which ends the chain.
  for (int i = 0; i < 23; ++i) s.Patch32(pos[i] + runfile::fr::nextHotKeyPos, i + 1 < 23 ? pos[i + 1] : 0);
  TempDir dir;
  const loomer::RuntimeSet original = WriteAndLoad(dir, "HOT", {{0, s.Data()}});
  ExpectRoundTrip(original, dir);
  std::vector<std::string> warnings;
  // The helper above compares what is loaded; this second pass compares the bytes themselves. The
  // warnings go unchecked here because the helper has already required none for the same input.
  const loomer::BuildResult again = loomer::BuildSource(loomer::UnbuildSource(original, warnings));
  ASSERT_TRUE(again.ok()) << again.ErrorText();
  EXPECT_TRUE(again.sections[0].bytes == s.Data());
}

}  // namespace
