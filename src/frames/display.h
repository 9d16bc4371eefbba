// Bringing FrameScreen onto the display with the frame's transition.
#pragma once
#include <cstdint>

struct Context;

void ShowFrameScreen(Context& cx);

// ---- the transitions' decisions, kept pure so a table of cases tests them ----

enum class TransitionKind : uint8_t {
  None,      // shown at once
  Opening,   // 'A', 'V', 'H': a window grows from the centre
  SideWipe,  // 'L', 'R'
  EdgeWipe,  // 'T', 'B'
  Closing,   // 'a', 'v', 'h': the edges close in
  Dissolve,  // 'D'
};

// The window of a transition: columns left..right and rows top..bottom.
struct TransitionWindow {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const TransitionWindow&) const = default;
};

TransitionKind TransitionKindOf(uint8_t effect);
// Number of steps (for the dissolve, cells drawn); 0 for an effect shown at once.
int TransitionSteps(uint8_t effect);
TransitionWindow TransitionStartWindow(uint8_t effect);
// Moves the window for step (1-based) of the effect; true when this step
// copies (the top and bottom wipes copy only every third step).
bool AdvanceTransition(uint8_t effect, int step, TransitionWindow& window);
// The pause after each step, in milliseconds (taken as that many 1 ms waits).
uint32_t StepDelayMs(uint8_t effectSpeed);
