// loomer export video: the presentation played by the player headless and
// recorded as a video with its sound (lessonloom --record-video), driven by
// the keys given for its walk.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "loomer/commands/args.h"

namespace loomer {

struct VideoExportRequest {
  std::string name;  // NAME or SOURCE.toml
  std::string output;
  std::string keys;      // a key script, as --keys takes it
  std::string keysFile;  // a key script file, as --keys-file takes it
  std::vector<std::string> videoOptions;  // --video-scale N and the like, for the player
  std::string maxTimeMs;                  // "" for none
};

// Reads the command line (after "video"); "" or the message.
std::string ParseVideoExportArgs(const Args& args, VideoExportRequest& request);

// The player's options for the recording, the paths made absolute (the
// player runs in the presentation's folder).
std::vector<std::string> VideoPlayerOptions(const VideoExportRequest& request, const std::string& currentDir);

// Runs the player (argv[0]) in folder and waits for it: its exit code (128
// + the signal that ended it), or -1 when it could not be started. Ctrl-C
// reaches the player from the terminal; this side waits for its end.
int RunPlayerIn(const std::vector<std::string>& argv, const std::string& folder);

int CommandExportVideo(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace loomer
