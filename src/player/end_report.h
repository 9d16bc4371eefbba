// How a run of the player ended, told to the user once the screen is given
// back: the program's exit code and one plain line naming the file and the
// reason. The screen itself says it the player's own way.
#pragma once
#include <string>

#include "state/run_state.h"

// Exit codes of the player's own failures; 0 when it played and ended
// normally or the viewer left.
inline constexpr int kExitCannotOpen = 2;  // not found, unreadable, not a regular file
inline constexpr int kExitDamaged = 65;    // a damaged runtime file stopped play
inline constexpr int kExitTooManyParameters = 66;
inline constexpr int kExitShortage = 67;  // too little heap (or stack) to play on

struct RunEndReport {
  int exitCode = 0;
  std::string line;  // without the program's name; "" for a normal end
};

// The lookup of the runtime file failed: `name` as given, whether
// NAME.!00 was tried as well, and why each try failed ("" when not tried).
RunEndReport NotFoundReport(const std::string& name, const std::string& why, const std::string& name00,
                            const std::string& why00);

// The report for a run that ended with `box` as the last box since a frame
// was read, `keysTakenNow` keys into the run (code 0: a normal end).
RunEndReport BoxEndReport(const EndBox& box, uint32_t keysTakenNow);
