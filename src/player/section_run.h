// Playing the runtime file once, and running one section file.
#pragma once
#include <string>

void RunPresentation();
void RunSection(std::string& name, bool& callerFlag);

// The authoring program's own file for a runtime file name: NAME.LL!
std::string AuthoringFileNameOf(const std::string& name);

// True when some entry of the section cache holds a block of the section.
bool SectionIsCached(const std::string& sectionNumber);
