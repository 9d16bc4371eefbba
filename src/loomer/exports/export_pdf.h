// loomer export pdf: every frame's screen, in file order, as a page (or a
// part of one) of a PDF handout, with the frame's label and place.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "hosts/export/handout.h"
#include "loomer/commands/args.h"

namespace loomer {

struct SetFiles;

// The pages of a set, in file order: each frame's screen as the frames read
// in order leave it; titled "label: NAME section S, frame at P" (the label
// for frames that have one, by "S:P").
bool HandoutPages(const SetFiles& set, const std::vector<std::pair<std::string, std::string>>& labelsByPlace,
                  std::vector<exporthost::HandoutPage>& pages, std::string& error);

// The pages of a walk, in the order it shows the screens: the player
// (playerArgv, run in runDir) plays it headless with snapshots and a trace
// in folder, and every screen it waits on (a key, line input, the end) is
// a page, titled by its step and the frame read last before it. Each
// page's notes field holds that frame's place "S:P" for the caller.
bool WalkPages(const std::string& runDir, const std::string& folder, const std::vector<std::string>& playerArgv,
               const std::vector<std::pair<std::string, std::string>>& labelsByPlace,
               std::vector<exporthost::HandoutPage>& pages, std::string& error);

int CommandExportPdf(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
