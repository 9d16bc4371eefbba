// Playing the runtime file once, and running one section file.
#pragma once
#include <string>

struct Context;
struct RunState;

void RunPresentation(Context& cx);
// Runs section file `name` in a section run of its own inside outer's;
// callerFlag is the caller's stop flag, cleared once the file is open.
void RunSection(Context& outer, std::string& name, bool& callerFlag);

// The authoring program's own file for a runtime file name: NAME.LL!
std::string AuthoringFileNameOf(const std::string& name);

// True when some entry of the section cache holds a block of the section.
bool SectionIsCached(const RunState& s, const std::string& sectionNumber);
