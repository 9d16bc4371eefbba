// Choice entries and branching, shared by the three menu frame types.
#pragma once
#include <cstdint>
#include <string>

#include "state/outcome.h"

struct Context;

// Entry i (1..23) of a MenuRecord: its key, its action and its target.
// Entries outside 1..23 read as free (key 0, no action).
uint8_t ChoiceKeyOf(const uint8_t* menuRecord, int i);
uint8_t ChoiceActionOf(const uint8_t* menuRecord, int i);
int32_t ChoiceTargetOf(const uint8_t* menuRecord, int i);
// The highest entry 1..23 whose key is not 0; 0 when every entry is free.
int16_t LastUsedEntry(const uint8_t* menuRecord);
// The first entry 1..lastEntry whose key is key; 0 when none is (and for
// key 0, which only free entries have).
int16_t FindChoiceEntry(const uint8_t* menuRecord, int16_t lastEntry, uint8_t key);

// The section number an 'F' choice sets: the first two characters of the
// target's section text (all its digits go into the file name).
std::string BranchSectionNumber(int32_t target);
// The menu's own file name made anew from the running name and the number
// the menu was shown with: the name up to the character after its dot, then
// the number.
std::string MenuFileNameFor(const std::string& runningName, const std::string& sectionNumber);

// The selected item's action: 'X' and 'Q' end the menu (kStopSection), 'S'
// and 'F' play and hand back what came back from the stretch or the branch
// (kGoOn, kStopAll or kJump).
Outcome CarryOutChoice(Context& cx);
// CarryOutChoice with the menu's records and file put back afterwards.
Outcome TakeChoice(Context& cx);
