// Playing the runtime file once, and running one section file.
#pragma once
#include <string>

void RunPresentation();
void RunSection(std::string& name, bool& callerFlag);
