// Playing the runtime file once, and running one section file.
#pragma once
#include <string>

#include "state/outcome.h"

struct Context;
struct RunState;

// One pass of the presentation; kStopAll or kJump (a jump nothing took up)
// when no further pass is to follow.
Outcome RunPresentation(Context& cx);
// Runs section file `name` in a section run of its own inside outer's, and
// hands back what the caller must act on (ForCaller of how its frame loop
// ended). The presentation's first file that cannot be played ends the run
// (kStopAll): with repeat, every further pass would only meet the same
// failure. A branch's file that cannot be played goes back to its menu.
Outcome RunSection(Context& outer, std::string& name);

// The authoring program's own file for a runtime file name: NAME.LL!
std::string AuthoringFileNameOf(const std::string& name);

// True when some entry of the section cache holds a block of the section.
bool SectionIsCached(const RunState& s, const std::string& sectionNumber);
