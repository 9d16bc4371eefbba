// How each level takes each outcome: what reaches the caller of a frame
// loop, a stretch, a subprogram or a section run; which outcomes end the
// loop they arise in; which the outermost loop takes up; what the end of the
// presentation makes of them; which wins when two apply at once.
#include "state/outcome.h"

#include <gtest/gtest.h>

namespace {

using O = Outcome;

struct LevelCase {
  Outcome outcome;
  bool endsLoop;        // the frame loop it arose in ends
  bool endsSection;     // the section run's stretch ends
  Outcome forCaller;    // what the caller of the loop / run acts on
  Outcome outermost;    // at the end of the outermost loop's iteration
  Outcome nested;       // at the end of a nested loop's iteration
  Outcome autoAdvance;  // at the end of the outermost loop's iteration in automatic advance
};

TEST(OutcomeTest, EachLevelTakesEachOutcome) {
  const LevelCase cases[] = {
      {O::kGoOn, false, false, O::kGoOn, O::kGoOn, O::kGoOn, O::kGoOn},
      {O::kPreviousFrame, false, false, O::kGoOn, O::kPreviousFrame, O::kPreviousFrame, O::kPreviousFrame},
      {O::kStopLevel, true, false, O::kGoOn, O::kStopLevel, O::kStopLevel, O::kStopLevel},
      {O::kStopSection, true, true, O::kGoOn, O::kStopSection, O::kStopSection, O::kStopSection},
      // Back at the menu: the stretch is over, the menu goes on.
      {O::kBackToMenu, true, true, O::kGoOn, O::kBackToMenu, O::kBackToMenu, O::kBackToMenu},
      {O::kStopAll, true, true, O::kStopAll, O::kStopAll, O::kStopAll, O::kStopAll},
      // Only the outermost loop takes a jump, and not in automatic advance,
      // where it ends the presentation.
      {O::kJump, true, true, O::kJump, O::kGoOn, O::kJump, O::kJump},
  };
  for (const LevelCase& c : cases) {
    const int o = static_cast<int>(c.outcome);
    EXPECT_EQ(EndsFrameLoop(c.outcome), c.endsLoop) << o;
    EXPECT_EQ(EndsSection(c.outcome), c.endsSection) << o;
    EXPECT_EQ(ForCaller(c.outcome), c.forCaller) << o;
    EXPECT_EQ(TakenByFrameLoop(c.outcome, true, false), c.outermost) << o;
    EXPECT_EQ(TakenByFrameLoop(c.outcome, false, false), c.nested) << o;
    EXPECT_EQ(TakenByFrameLoop(c.outcome, true, true), c.autoAdvance) << o;
    EXPECT_EQ(TakenByFrameLoop(c.outcome, false, true), c.outcome) << o;
  }
}

TEST(OutcomeTest, TheLastFrameEndsItsLoopAndWithoutRepeatEverything) {
  const struct {
    Outcome handled;
    Outcome repeat, once;
  } cases[] = {
      {O::kGoOn, O::kStopLevel, O::kStopAll},
      {O::kPreviousFrame, O::kStopLevel, O::kStopAll},
      {O::kStopLevel, O::kStopLevel, O::kStopAll},
      {O::kStopSection, O::kStopSection, O::kStopAll},  // a menu's Quit on the last frame
      {O::kBackToMenu, O::kBackToMenu, O::kStopAll},
      {O::kStopAll, O::kStopAll, O::kStopAll},
      {O::kJump, O::kJump, O::kJump},  // a jump still goes to its target
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AtLastFrame(c.handled, true), c.repeat) << static_cast<int>(c.handled);
    EXPECT_EQ(AtLastFrame(c.handled, false), c.once) << static_cast<int>(c.handled);
  }
}

TEST(OutcomeTest, TheOneThatEndsMoreLevelsWins) {
  const Outcome order[] = {O::kGoOn,       O::kPreviousFrame, O::kStopLevel, O::kStopSection,
                           O::kBackToMenu, O::kStopAll,       O::kJump};
  constexpr int n = sizeof order / sizeof order[0];
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const Outcome want = order[i > j ? i : j];
      EXPECT_EQ(Stronger(order[i], order[j]), want) << i << " " << j;
    }
  }
}

}  // namespace
