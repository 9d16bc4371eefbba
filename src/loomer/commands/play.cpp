// loomer play: builds the source into a private folder and runs the player
// on it, starting at a labelled frame when asked.
#include "loomer/commands/play.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "loomer/model/names.h"
#include "loomer/build/markdown_build.h"
#include "pc/signal_actions.h"
#include "runfile/format.h"

namespace loomer {

namespace fs = std::filesystem;

namespace {

const char kPlayUsage[] = "Usage: loomer play SOURCE [--start LABEL] [--watch] [player options...] [-- R SECONDS]\n";

// Player options whose value is a file or folder: the player runs in the
// private folder, so they are made absolute here.
bool TakesPath(const std::string& option) {
  // Each name here must also be in TakesValue's list, because a value given as a separate word is
  // made absolute only after TakesValue has claimed it.
  static const char* const kWithPath[] = {"--keys-file",    "--snapshots",   "--dump-screen", "--trace",    "--font",
                                          "--record-audio", "--record-cast", "--record-gif",  "--frame-log"};
  for (const char* o : kWithPath)
    if (option == o) return true;
  return false;
}

// The file need not exist, which matters for options naming a file still to be written. If the
// path cannot be resolved, it is passed on as given.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.string();
}

// Player options that take a value, so that the value is not taken for the
// source.
bool TakesValue(const std::string& option) {
  // An option not listed is taken to stand alone. A new player option with a value has to be added
  // here, or "--new 5 talk.toml" would take "5" as the source and refuse "talk.toml".
  static const char* const kWithValue[] = {
      "--keys",          "--keys-file",    "--snapshots",   "--dump-screen", "--trace",
      "--max-time",      "--heap-kb",      "--ems-kb",      "--drive-c",     "--scale",
      "--font",          "--record-audio", "--record-cast", "--record-gif",  "--picture-cell-width",
      "--picture-scale", "--frame-log"};
  for (const char* o : kWithValue)
    if (option == o) return true;
  return false;
}

}  // namespace

// Returns "" on success or a message for the user, in which case the request may be half filled.
// The first word without a dash is the source and a second one is an error; whatever follows "--"
// goes to the player untouched.
std::string ParsePlayArgs(const Args& args, PlayRequest& request) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      request.playerArgs.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (a == "--start") {
      // An empty label is refused because an empty startLabel means that no start was asked for.
      if (i + 1 >= args.size() || args[i + 1].empty()) return "--start needs a frame's label";
      request.startLabel = args[++i];
    } else if (a.rfind("--start=", 0) == 0) {
      request.startLabel = a.substr(8);
      if (request.startLabel.empty()) return "--start needs a frame's label";
    } else if (a == "--watch") {
      request.watch = true;
    } else if (a == "--drive-c" || a.rfind("--drive-c=", 0) == 0) {
      return "--drive-c cannot be used: the player of a preview runs in the private folder it is built in";
    } else if (!a.empty() && a[0] == '-') {
      // The split is at the first '=', so "--trace=a=b" run from /work becomes
      // "--trace=/work/a=b".
      const size_t eq = a.find('=');
      const std::string option = a.substr(0, eq);
      if (eq != std::string::npos) {
        request.hostOptions.push_back(TakesPath(option) ? option + "=" + Absolute(a.substr(eq + 1)) : a);
      } else {
        request.hostOptions.push_back(a);
        // When the value is missing at the end of the line, the option is passed on alone and the
        // player has to judge it.
        if (TakesValue(a) && i + 1 < args.size()) {
          ++i;
          request.hostOptions.push_back(TakesPath(a) ? Absolute(args[i]) : args[i]);
        }
      }
    } else if (request.source.empty()) {
      request.source = a;
    } else {
      return "unexpected argument \"" + a + "\" (the player's own parameters go after \"--\")";
    }
  }
  if (request.source.empty()) return "no source named";
  return "";
}

// The match is exact. On a miss, error gets a suggestion and the list of known labels, and nothing
// is returned.
std::optional<StartPlace> PlaceOfLabel(const BuildResult& built, const std::string& label, std::string& error) {
  auto it = built.labels.find(label);
  if (it != built.labels.end()) return StartPlace{it->second.first, it->second.second};
  // Listed in file order, section by section.
  std::vector<std::string> known;
  // Turning the map round sorts the names by section and then by position. Where several labels
  // share a place, only the last one met is listed.
  std::map<std::pair<int, int32_t>, std::string> byPlace;
  for (const auto& [name, place] : built.labels) {
    known.push_back(name);
    byPlace[place] = name;
  }
  std::map<int, std::string> bySection;
  for (const auto& [place, name] : byPlace) {
    std::string& list = bySection[place.first];
    list += (list.empty() ? "" : ", ") + name;
  }
  error = "no frame is labelled \"" + label + "\"" + DidYouMean(label, known);
  if (bySection.empty()) {
    error += "; no frame of this presentation has a label";
  } else {
    error += "; the labels are:";
    for (const auto& [section, list] : bySection) error += "\n  section " + std::to_string(section) + ": " + list;
  }
  return std::nullopt;
}

// Finds where to resume after a rebuild: by the frame's label if it had one, otherwise by its
// index in the section, and failing that at the section's first frame. With positions 0, 300, 700
// before and 0, 350, 720 after, an unlabelled frame at 700 is third and resumes at 720.
StartPlace PlaceAfterRebuild(const BuildResult& before, StartPlace showing, const BuildResult& after) {
  // A section that no longer exists falls back to the start of section 0.
  auto firstOf = [&](int section) {
    return after.framePositions.count(section) ? StartPlace{section, 0} : StartPlace{0, 0};
  };
  for (const auto& [label, place] : before.labels)
    if (place.first == showing.section && place.second == showing.position) {
      // A label may have moved to another section, and the place follows it there. If the label is
      // gone, the index is not tried, since the frame itself was probably removed or renamed.
      auto it = after.labels.find(label);
      return it == after.labels.end() ? firstOf(showing.section) : StartPlace{it->second.first, it->second.second};
    }
  // A frame without a label is found again by its place in its section.
  auto b = before.framePositions.find(showing.section);
  auto a = after.framePositions.find(showing.section);
  if (b != before.framePositions.end() && a != after.framePositions.end())
    for (size_t i = 0; i < b->second.size() && i < a->second.size(); ++i)
      if (b->second[i] == showing.position) return StartPlace{showing.section, a->second[i]};
  return firstOf(showing.section);
}

// An empty TMPDIR counts as unset. A constructor has no result to return, so callers ask Ok()
// before using the path.
PrivateFolder::PrivateFolder() {
  const char* tmp = getenv("TMPDIR");
  folder_.Make(tmp != nullptr && *tmp != 0 ? tmp : "/tmp", "loomer-play-");
}

// A player beside the running program wins over one on the PATH, which keeps the two from the same
// build together. Where /proc/self/exe cannot be read, the bare name is left for execvp to look
// up.
std::string PlayerProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / "lessonloom";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return "lessonloom";  // looked for on the PATH
}

// Order matters here: host options stand before "--", while the file name, "L" and the player's
// own parameters come after it.
std::vector<std::string> PlayerCommand(const PlayRequest& request, const BuildResult& built, StartPlace start,
                                       const std::string& frameLog) {
  std::vector<std::string> argv{PlayerProgram()};
  argv.insert(argv.end(), request.hostOptions.begin(), request.hostOptions.end());
  // The player opens section file 00 for the presentation's settings and
  // hot keys, then goes on in the section file of the start; a set without
  // 00 is started on that file itself.
  const bool fromFirstFile = built.framePositions.count(0) > 0;
  const int fileNamed = fromFirstFile ? 0 : start.section;
  // A start in section 2 at 350 gives "--start 2:350" when section 0 exists, as file 00 is the one
  // named. Without section 0 the file of section 2 is named and "--start 350" is enough. The first
  // frame of the named file needs no option.
  if (start.position != 0 || start.section != fileNamed) {
    argv.push_back("--start");
    argv.push_back((start.section != fileNamed ? std::to_string(start.section) + ":" : std::string()) +
                   std::to_string(start.position));
  }
  if (!frameLog.empty()) {
    argv.push_back("--frame-log");
    argv.push_back(frameLog);
  }
  argv.push_back("--");
  // The player runs in the private folder, where the name is found.
  argv.push_back(runfile::SectionFileNameFor(built.name, fileNamed));
  argv.push_back("L");  // a preview goes straight to the frames
  argv.insert(argv.end(), request.playerArgs.begin(), request.playerArgs.end());
  return argv;
}

// Files with ".!" in their name are removed first, so that a section dropped from the source does
// not linger from an earlier build in the same folder. Failed removals are passed over; the result
// is that of writing the sections.
std::string WriteBuild(const std::string& folder, const BuildResult& built) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().find(".!") != std::string::npos) fs::remove(e.path(), ec);
  return WriteSections(folder, built.name, built.sections);
}

// The parent gets the child's id, or -1 when the fork fails; the child never returns. Changing
// folder in the child leaves loomer's own working folder as it was.
pid_t StartPlayerProcess(const std::vector<std::string>& argv, const std::string& folder) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  std::vector<char*> cargv;
  // The pointers lead into argv's strings, which stay alive until execvp replaces the process.
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  if (chdir(folder.c_str()) != 0) _exit(127);
  execvp(cargv[0], cargv.data());
  // _exit skips the exit handlers and buffered output copied from the parent, which would
  // otherwise run or appear twice. RunPlayerProcess reads 127 as a player that could not be
  // started.
  _exit(127);
}

namespace {

// Shared between RunPlayerProcess and the signal handler; -1 means no player is running. PassOn
// must test for a positive id, because kill with 0 or -1 would signal a whole group or every
// process it can reach.
pid_t gPlayer = -1;

// A loomer that is told to end passes it on to the player, which ends its
// run in order; this side then removes the folder.
void PassOn(int sig) {
  if (gPlayer > 0) kill(gPlayer, sig);
}

// Runs the player and waits for it; the exit code it ended with (128 +
// the signal when one ended it), or -1 when it could not be started.
int RunPlayerProcess(const std::vector<std::string>& argv, const std::string& folder) {
  // The fork comes before the signal changes below. An ignored signal stays ignored across exec,
  // so in the other order the player would not react to Ctrl-C.
  const pid_t pid = StartPlayerProcess(argv, folder);
  if (pid < 0) return -1;
  // Ctrl-C reaches the player too, which ends its run and gives the
  // terminal back; this side waits for that, then removes the folder.
  static constexpr int kIgnored[] = {SIGINT, SIGQUIT};
  static constexpr int kPassed[] = {SIGTERM, SIGHUP};
  pc::SignalActions ignored, passed;
  // Set before PassOn is installed, so that the handler finds the new player from its first call.
  gPlayer = pid;
  ignored.Install(kIgnored, {.handler = SIG_IGN});
  passed.Install(kPassed, {.handler = PassOn});
  int status = 0;
  // A signal handled by PassOn can interrupt the wait, which then has to start again or the folder
  // would be removed under a running player.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Once the child has been waited for, its id may go to another process, so it is cleared while
  // PassOn is still installed.
  gPlayer = -1;
  ignored.Restore();
  passed.Restore();
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  // A player ended by SIGTERM, signal 15, gives 143, as in a shell.
  return 128 + WTERMSIG(status);
}

}  // namespace

// A source that cannot be read comes back as a result with one error and fileTrouble set, so
// callers handle it like a failed build but exit with 2 instead of 1.
BuildResult BuildForPlay(const std::string& source) {
  if (markdown::IsMarkdownName(source)) return markdown::BuildMarkdownFile(source);
  std::string text;
  std::string error;
  if (!ReadSourceText(source, text, error)) {
    BuildResult r;
    r.errors.push_back({source, 0, 0, error});
    r.fileTrouble = true;
    return r;
  }
  return BuildSource(text, source);
}

// The .toml ending is matched with its case, and the size test rules out a name that is nothing
// but the ending.
bool IsSourceName(const std::string& name) {
  return (name.size() > 5 && name.compare(name.size() - 5, 5, ".toml") == 0) || markdown::IsMarkdownName(name);
}

// Returns 0 with the set loaded, 1 when the source has errors, or 2 for trouble with files. The
// build is written to the folder and read back from there.
int LoadSourceBuild(const std::string& source, BuildResult& built, PrivateFolder& folder, RuntimeSet& set,
                    std::ostream& err, const char* command) {
  built = BuildForPlay(source);
  if (!built.ok()) {
    err << built.ErrorText();
    return built.fileTrouble ? 2 : 1;
  }
  for (const SourceError& w : built.warnings) err << "warning: " << w.Text() << "\n";
  // One message runs through the steps: the set is loaded only while bad is empty, and a loading
  // error is given its prefix afterwards.
  std::string bad =
      folder.Ok() ? WriteSections(folder.Path(), built.name, built.sections) : "cannot make a private folder";
  if (bad.empty() && !LoadRuntimeSet((fs::path(folder.Path()) / built.name).string(), set, bad))
    bad = "cannot read the build back: " + bad;
  if (!bad.empty()) {
    err << "loomer " << command << ": " << bad << "\n";
    return 2;
  }
  return 0;
}

// Exit codes are as in LoadSourceBuild. The set refers to files in the folder, so the caller must
// keep the folder for as long as it uses the set; onLabel may be null.
int StreamSourceBuild(const std::string& source, const LabelSink* onLabel, BuildResult& built,
                      PrivateFolder& folder, SetFiles& set, std::ostream& err, const char* command) {
  // A deck is built in memory (decks are small), then read back the same way.
  if (markdown::IsMarkdownName(source)) {
    RuntimeSet loaded;
    if (const int code = LoadSourceBuild(source, built, folder, loaded, err, command)) return code;
    // For a deck the labels are reported once the build is done, in the order of the map and not
    // of the frames, so a sink must not count on file order.
    if (onLabel != nullptr)
      for (const auto& [label, place] : built.labels) (*onLabel)(label, place.first, place.second);
    std::string error;
    if (!FindRuntimeSet((fs::path(folder.Path()) / built.name).string(), set, error)) {
      err << "loomer " << command << ": cannot read the build back: " << error << "\n";
      return 2;
    }
    return 0;
  }
  if (!folder.Ok()) {
    err << "loomer " << command << ": cannot make a private folder\n";
    return 2;
  }
  // The build writes straight into the folder, which is why the folder is checked first here.
  built = BuildFile(source, folder.Path(), false, false, onLabel);
  if (!built.ok()) {
    err << built.ErrorText();
    return built.fileTrouble ? 2 : 1;
  }
  for (const SourceError& w : built.warnings) err << "warning: " << w.Text() << "\n";
  std::string error;
  if (!FindRuntimeSet((fs::path(folder.Path()) / built.name).string(), set, error)) {
    err << "loomer " << command << ": cannot read the build back: " << error << "\n";
    return 2;
  }
  return 0;
}

int CommandPlay(const Args& args, std::ostream& out, std::ostream& err) {
  (void)out;
  PlayRequest request;
  if (const std::string bad = ParsePlayArgs(args, request); !bad.empty()) {
    err << "loomer play: " << bad << "\n" << kPlayUsage;
    return 2;
  }
  // Watching branches off before any build, so neither the source nor the start label has been
  // checked at this point.
  if (request.watch) return WatchAndPlay(request, err);
  BuildResult built = BuildForPlay(request.source);
  if (!built.ok()) {
    err << built.ErrorText();
    return built.fileTrouble ? 2 : 1;
  }
  // The label is looked up before a folder is made, so a misspelt one ends the command with
  // nothing written.
  StartPlace start;
  if (!request.startLabel.empty()) {
    std::string error;
    auto place = PlaceOfLabel(built, request.startLabel, error);
    if (!place) {
      err << "loomer play: " << error << "\n";
      return 2;
    }
    start = *place;
  }
  PrivateFolder folder;
  if (!folder.Ok()) {
    err << "loomer play: cannot make a private folder for the build\n";
    return 2;
  }
  if (const std::string bad = WriteBuild(folder.Path(), built); !bad.empty()) {
    err << "loomer play: " << bad << "\n";
    return 2;
  }
  // Flushed so that messages still waiting appear before the player takes over the terminal.
  err.flush();
  const std::vector<std::string> argv = PlayerCommand(request, built, start, "");
  // This returns only after the player has ended, so the folder outlives it. The player's own exit
  // code becomes that of the command.
  const int code = RunPlayerProcess(argv, folder.Path());
  if (code < 0) {
    err << "loomer play: cannot start the player " << argv[0] << "\n";
    return 2;
  }
  return code;
}

}  // namespace loomer
