// loomer play: a source built into a private folder and played there, once
// or again after every save (watch.cpp).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "loomer/build/build.h"
#include "loomer/commands/args.h"
#include "loomer/runtime/frame_walk.h"
#include "loomer/runtime/runtime_set.h"
#include "loomer/runtime/safe_output.h"

namespace loomer {

// What `loomer play` was asked.
struct PlayRequest {
  std::string source;
  std::string startLabel;  // "" = the first frame
  bool watch = false;
  std::vector<std::string> hostOptions;  // handed to the player as they are
  std::vector<std::string> playerArgs;   // after "--": R, a number of seconds
};

// Reads the command line; "" or the message for a wrong one.
std::string ParsePlayArgs(const Args& args, PlayRequest& request);

// Where play starts: a section number and position.
struct StartPlace {
  int section = 0;
  int32_t position = 0;
};

// The frame of label in a build; nothing (and a message listing the
// labels, section by section) when no frame has it.
std::optional<StartPlace> PlaceOfLabel(const BuildResult& built, const std::string& label, std::string& error);

// The frame showing in an earlier build (section, position), found again
// in a new one: by its label, else by its place in its section when it had
// none; the first frame of its section (or of the presentation) when it is
// gone.
StartPlace PlaceAfterRebuild(const BuildResult& before, StartPlace showing, const BuildResult& after);

// A private folder under $TMPDIR (or /tmp), loomer-play-XXXXXX, removed
// with what is in it when the object goes, or the process is ended by a
// signal; those of runs that were killed go when the next one is made.
class PrivateFolder {
 public:
  PrivateFolder();
  bool Ok() const { return folder_.Ok(); }
  const std::string& Path() const { return folder_.Path(); }

 private:
  RunFolder folder_;
};

// The player program: beside this program, else on the PATH.
std::string PlayerProgram();

// The player's command line for a built set, run in the folder it was
// written to; frameLog "" for none.
std::vector<std::string> PlayerCommand(const PlayRequest& request, const BuildResult& built, StartPlace start,
                                       const std::string& frameLog);

// Writes the build into folder, first removing the section files of earlier
// builds. "" or the message.
std::string WriteBuild(const std::string& folder, const BuildResult& built);

// Starts the player in folder (its current directory); the process id, or -1. A
// player that cannot be started ends with code 127.
pid_t StartPlayerProcess(const std::vector<std::string>& argv, const std::string& folder);
// Reads and builds the source.
BuildResult BuildForPlay(const std::string& source);

// NAME ends in ".toml", or names a Markdown deck (".md", ".markdown").
bool IsSourceName(const std::string& name);
// For list and check of a source: builds it into folder and reads the set
// back. 0, or the exit code after the message (1 an error in the source).
// For check and list of a source: builds it into folder frame by frame, as
// build does (its memory does not grow with the frames but for the labels,
// told to onLabel when given), and finds the set there to read frame by
// frame. 0, or the exit code after the message.
int StreamSourceBuild(const std::string& source, const LabelSink* onLabel, BuildResult& built,
                      PrivateFolder& folder, SetFiles& set, std::ostream& err, const char* command);
int LoadSourceBuild(const std::string& source, BuildResult& built, PrivateFolder& folder, RuntimeSet& set,
                    std::ostream& err, const char* command);

int CommandPlay(const Args& args, std::ostream& out, std::ostream& err);
// A watch's message cut into the rows it takes at the foot of a terminal
// `columns` wide (at blanks where it can; at most `rows` of them).
std::vector<std::string> StatusRows(const std::string& line, int columns, int rows);

// The watch loop (watch.cpp): never ends on a build error; ends on
// Ctrl-C (exit code 130, as the player's), SIGTERM or SIGHUP.
int WatchAndPlay(const PlayRequest& request, std::ostream& err);

}  // namespace loomer
