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
#include "robust/tour_damages.h"
#include "support/player_run.h"

namespace robust {
namespace {

void ExpectSound(const InProcessResult& r) {
  EXPECT_EQ(r.exception, "");
  EXPECT_EQ(UndefinedEnd(r), "");
  EXPECT_TRUE(r.stackGivenBack);
  if (r.returned) {
    EXPECT_TRUE(r.heapGivenBack) << "boxes " << r.boxes;
  }
  for (const std::string& name : r.leftBehind) ADD_FAILURE() << "left behind: " << name;
}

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
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "L"}, .keys = kTourWalk},
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "L"}, .keys = RandomKeys(11, 120, false)},
           InProcessRun{.dir = dir.Path(), .args = {"DEMO", "R", "L"}, .keys = kTourWalk, .heapKb = 64, .emsKb = 0},
       }) {
    SCOPED_TRACE(run.keys);
    ExpectSound(PlayInProcess(run));
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, DamagedTour, ::testing::ValuesIn(TourDamages()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class TourInProcess : public ::testing::Test {
 protected:
  void SetUp() override { WriteBuilt(Tour(), dir_.Path()); }
  TempDir dir_;
};

// The walk ends at the goodbye frame by itself: no box, and every heap block
// but the hot-key table is given back (after repeat passes too, where a
// block kept by each pass would add up).
TEST_F(TourInProcess, WalkEndsByItselfAndGivesBackItsHeap) {
  const InProcessResult r = PlayInProcess({.dir = dir_.Path(), .args = {"DEMO", "L"}, .keys = kTourWalk});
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
