// Damaged copies of the tour's files, played in-process: cut short, with
// bytes changed, with a block wiped or a section file missing. The player
// may show its boxes and stop, but it never crashes, never throws anything
// but the run's own end, gives back its stack on every road and its heap
// whenever it ends by itself, and leaves no scratch file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "robust/robust_run.h"
#include "support/player_run.h"

namespace robust {
namespace {

using Bytes = std::vector<uint8_t>;

// Every menu item of the tour and back to its end (as the tour's own walk).
const char kWalk[] =
    "Space Enter 1 Space x y 2 3 Space 4 d i r Enter L O O M Enter L E S S O N Enter "
    "5 F E K Y K N Right Enter 6 Space Space 7 Space 7 Esc F1 Space 8";

void ExpectSound(const InProcessResult& r) {
  EXPECT_EQ(r.exception, "");
  EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 3 || r.exitCode == 4) << r.exitCode << " " << r.reason;
  EXPECT_TRUE(r.stackGivenBack);
  if (r.returned) {
    EXPECT_TRUE(r.heapGivenBack) << "boxes " << r.boxes;
  }
  for (const std::string& name : r.leftBehind) ADD_FAILURE() << "left behind: " << name;
}

struct Damage {
  const char* name;
  // Changes the sections (index 0 is DEMO.!00, 1 is DEMO.!01); an empty
  // section is not written at all.
  std::function<void(std::vector<Bytes>&)> apply;
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

void Cut(Bytes& b, size_t size) { b.resize(std::min(b.size(), size)); }

// Changes `count` bytes at places drawn from a seeded generator.
void Scramble(Bytes& b, uint32_t seed, int count) {
  uint32_t state = seed;
  for (int i = 0; i < count && !b.empty(); ++i) {
    state = state * 1664525u + 1013904223u;
    const size_t at = (state >> 8) % b.size();
    state = state * 1664525u + 1013904223u;
    b[at] = static_cast<uint8_t>(state >> 24);
  }
}

const Damage kDamages[] = {
    {"first_record_only", [](auto& s) { Cut(s[0], 55); }},
    {"cut_inside_the_first_frame", [](auto& s) { Cut(s[0], 200); }},
    {"cut_at_one_block", [](auto& s) { Cut(s[0], 16384); }},
    {"cut_past_one_block", [](auto& s) { Cut(s[0], 16384 + 77); }},
    {"cut_in_half", [](auto& s) { Cut(s[0], s[0].size() / 2); }},
    {"last_byte_missing", [](auto& s) { Cut(s[0], s[0].size() - 1); }},
    {"second_file_missing", [](auto& s) { s[1].clear(); }},
    {"second_file_cut", [](auto& s) { Cut(s[1], 30); }},
    {"second_block_wiped", [](auto& s) { std::fill(s[0].begin() + 16384, s[0].begin() + 32768, 0); }},
    {"second_block_all_ones", [](auto& s) { std::fill(s[0].begin() + 16384, s[0].begin() + 32768, 0xFF); }},
    {"files_swapped", [](auto& s) { std::swap(s[0], s[1]); }},
    {"scrambled_1", [](auto& s) { Scramble(s[0], 1, 40); }},
    {"scrambled_2", [](auto& s) { Scramble(s[0], 2, 40); }},
    {"scrambled_3", [](auto& s) { Scramble(s[0], 3, 200); }},
    {"scrambled_4", [](auto& s) { Scramble(s[0], 4, 200); Scramble(s[1], 4, 50); }},
    {"scrambled_5", [](auto& s) { Scramble(s[0], 5, 1000); }},
    {"scrambled_6", [](auto& s) { Scramble(s[1], 6, 100); }},
};

class DamagedTour : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedTour, NeverBreaksThePlayer) {
  std::vector<Bytes> sections;
  for (const auto& s : Tour().sections) sections.push_back(s.bytes);
  ASSERT_EQ(sections.size(), 2u);
  GetParam().apply(sections);
  TempDir dir;
  for (size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].empty()) dir.Write("DEMO.!0" + std::to_string(i), sections[i]);

  // The walk, then random keys, and both again on a small heap with repeat.
  for (const InProcessRun& run : {
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "L"}, .keys = kWalk},
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "L"}, .keys = RandomKeys(11, 120, false)},
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "R", "L"}, .keys = kWalk, .heapKb = 64, .emsKb = 0},
       }) {
    SCOPED_TRACE(run.keys);
    ExpectSound(PlayInProcess(run));
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedTour, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

class TourInProcess : public ::testing::Test {
 protected:
  void SetUp() override { WriteBuilt(Tour(), dir_.Path()); }
  TempDir dir_;
};

// The walk ends at the goodbye frame by itself: no box, and every heap block
// but the hot-key table is given back (after repeat passes too, where a
// block kept by each pass would add up).
TEST_F(TourInProcess, WalkEndsByItselfAndGivesBackItsHeap) {
  const InProcessResult r = PlayInProcess({.dir = dir_.Path(), .args = {"DEMO", "L"}, .keys = kWalk});
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.boxes, "");
  EXPECT_GT(r.frames, 40);
  ExpectSound(r);
}

TEST_F(TourInProcess, AutomaticAdvanceWithRepeatRunsToTheTimeLimit) {
  // One second a frame, passes over and over: only the limit ends it.
  const InProcessResult r =
      PlayInProcess({.dir = dir_.Path(), .args = {"DEMO", "R", "1", "L"}, .keys = "", .maxTimeMs = 120000});
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.boxes, "");
  ExpectSound(r);
}

// A missing second file is told in its box when the menu's item leads there,
// and the tour goes on to its end.
TEST_F(TourInProcess, MissingSecondFileIsToldAndPlayGoesOn) {
  std::filesystem::remove(dir_.File("DEMO.!01"));
  const InProcessResult r = PlayInProcess({.dir = dir_.Path(), .args = {"DEMO", "L"}, .keys = "Space Enter 7 Space 8"});
  EXPECT_NE(r.boxes.find('F'), std::string::npos) << r.boxes;
  EXPECT_EQ(r.exitCode, 0) << r.reason;
  ExpectSound(r);
}

}  // namespace
}  // namespace robust
