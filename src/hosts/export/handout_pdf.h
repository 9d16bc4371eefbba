// Writing a handout (handout.h) as a PDF file with cairo; in the handouts
// module only.
#pragma once
#include <string>
#include <vector>

#include "hosts/export/handout.h"

namespace exporthost {

// Written under a temporary name and renamed when whole. False with a
// message (nothing left behind).
bool WriteHandoutPdf(const std::vector<HandoutPage>& pages, const HandoutOptions& options, const std::string& path,
                     std::string& error);

}  // namespace exporthost
