/*
 * Makes a video by running the player as a child process that records; nothing is encoded here.
 * The arguments become a VideoExportRequest, that becomes the player's options, and RunPlayerIn
 * starts the player, waits and hands back an exit code that helps decide whether a video was
 * written. On a terminal the walk is first played without recording, to learn its length from the
 * trace.
 */
#include "loomer/exports/export_video.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "hosts/export/video_options.h"
#include "loomer/commands/play.h"
#include "pc/signal_actions.h"
#include "runfile/format.h"

namespace loomer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVideoUsage =
    "Usage: loomer export video NAME|SOURCE.toml -o FILE.mp4|FILE.webm [--keys KEYS] [--keys-file FILE]\n"
    "         [--scale N] [--fps N] [--lossless] [--max-time MS]\n";

// Resolved against the caller's directory because the player may run in another one. The path is
// tidied as text only: "../a.mp4" seen from /home/u/x becomes /home/u/a.mp4. An empty path stays
// empty.
std::string Absolute(const std::string& path, const std::string& currentDir) {
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (fs::path(currentDir) / path).lexically_normal().string();
}

// The child now being waited for, or -1. It is a single global because a signal handler has no
// other way to learn the pid, so only one player can be waited for at a time.
pid_t gPlayer = -1;

// The test matters: kill with a pid of -1 would signal every process this user may signal. kill
// itself may be called from a signal handler.
void PassOn(int sig) {
  if (gPlayer > 0) kill(gPlayer, sig);
}

}  // namespace

// Returns the player's exit code, -1 when it could not be started, or 128 plus the signal that
// ended it: SIGTERM, 15, gives 143.
int RunPlayerIn(const std::vector<std::string>& argv, const std::string& folder) {
  const pid_t pid = StartPlayerProcess(argv, folder);
  if (pid < 0) return -1;
  // Ctrl-C at a terminal reaches the player directly, as both are in the foreground group; this
  // process ignores it and stays to collect the result. The actions are set only after the start,
  // since an ignored signal would stay ignored in a program started later.
  static constexpr int kIgnored[] = {SIGINT, SIGQUIT};
  // These are often sent to this process alone, so they are handed on to the player, and the wait
  // goes on until it ends.
  static constexpr int kPassed[] = {SIGTERM, SIGHUP};
  pc::SignalActions ignored, passed;
  gPlayer = pid;
  ignored.Install(kIgnored, {.handler = SIG_IGN});
  passed.Install(kPassed, {.handler = PassOn});
  int status = 0;
  // A signal passed on by the handler can interrupt the wait, which is then taken up again.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Once the child is collected its pid may be given to another process, so it is forgotten before
  // anything else.
  gPlayer = -1;
  ignored.Restore();
  passed.Restore();
  // 127 is the customary exit code for a program that could not be run, so it is reported like a
  // failed start.
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

namespace {

// The time of the last event of a trace (the run's end), or -1.
int64_t LastTraceTime(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  // The key with its quotes and colon is four characters, so the digits start at + 4: "t":1250
  // gives 1250.
  const size_t at = last.find("\"t\":");
  if (at == std::string::npos) return -1;
  int64_t t = 0;
  for (size_t i = at + 4; i < last.size() && last[i] >= '0' && last[i] <= '9'; ++i) t = t * 10 + (last[i] - '0');
  return t;
}

}  // namespace

// Returns "" or what is wrong; the request is filled along the way, so after an error it may be
// partly set. The values of --scale, --fps and --max-time are kept as text and only their presence
// is checked.
std::string ParseVideoExportArgs(const Args& args, VideoExportRequest& request) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(request.output)) return "-o needs a file name";
    } else if (a == "--keys") {
      if (!value(request.keys)) return "--keys needs a key script";
    } else if (a == "--keys-file") {
      if (!value(request.keysFile)) return "--keys-file needs a file";
    } else if (a == "--scale" || a == "--fps") {
      if (!value(v)) return a + " needs a number";
      request.videoOptions.push_back(a == "--scale" ? "--video-scale" : "--video-fps");
      request.videoOptions.push_back(v);
    } else if (a == "--lossless") {
      request.videoOptions.push_back("--video-lossless");
    } else if (a == "--max-time") {
      if (!value(request.maxTimeMs)) return "--max-time needs milliseconds";
    } else if (request.name.empty() && !a.empty() && a[0] != '-') {
      request.name = a;
    } else {
      return "unexpected argument \"" + a + "\"";
    }
  }
  if (request.name.empty()) return "which presentation? (NAME or SOURCE.toml)";
  if (request.output.empty()) return "-o FILE.mp4 or -o FILE.webm is needed";
  return "";
}

std::vector<std::string> VideoPlayerOptions(const VideoExportRequest& request, const std::string& currentDir) {
  // These three come first and in this order: CommandExportVideo skips exactly three entries when
  // it derives the run without a recording.
  std::vector<std::string> options{"--headless", "--record-video", Absolute(request.output, currentDir)};
  options.insert(options.end(), request.videoOptions.begin(), request.videoOptions.end());
  if (!request.keysFile.empty()) options.insert(options.end(), {"--keys-file", Absolute(request.keysFile, currentDir)});
  if (!request.keys.empty()) options.insert(options.end(), {"--keys", request.keys});
  if (!request.maxTimeMs.empty()) options.insert(options.end(), {"--max-time", request.maxTimeMs});
  return options;
}

int CommandExportVideo(const Args& args, std::ostream& out, std::ostream& err) {
  VideoExportRequest request;
  if (const std::string bad = ParseVideoExportArgs(args, request); !bad.empty()) {
    err << "loomer export video: " << bad << "\n" << kVideoUsage;
    return 2;
  }
  // The container is judged from the output's name before anything is built or played, so a wrong
  // ending fails at once.
  if (exporthost::VideoContainerOf(request.output) == exporthost::VideoContainer::kUnknown) {
    err << "loomer export video: " << exporthost::CheckVideoOptions(request.output, {}) << "\n";
    return 2;
  }
  std::error_code ec;
  const std::string here = fs::current_path(ec).string();
  // A source is built into a folder of its own and played there; a runtime
  // file set is played where it is.
  std::unique_ptr<PrivateFolder> folder;
  std::string runDir = here;
  std::string name = request.name;
  if (IsSourceName(request.name)) {
    folder = std::make_unique<PrivateFolder>();
    if (!folder->Ok()) {
      err << "loomer export video: cannot make a private folder\n";
      return 1;
    }
    BuildResult built;
    RuntimeSet loaded;
    if (const int code = LoadSourceBuild(request.name, built, *folder, loaded, err, "export")) return code;
    runDir = folder->Path();
    const bool fromFirstFile = built.framePositions.count(0) > 0;
    name = runfile::SectionFileNameFor(built.name, fromFirstFile ? 0 : built.framePositions.begin()->first);
  }
  std::vector<std::string> options = VideoPlayerOptions(request, here);
  // On a terminal the progress bar tells the time left: the walk is played
  // once without a recording first (in virtual time, at once) for its
  // length.
  std::unique_ptr<PrivateFolder> scratch;
  // A source's folder can hold the trace as well, so a second one is made only for a runtime set.
  // If the folder cannot be made, the length is just not measured.
  if (::isatty(2) && !folder) scratch = std::make_unique<PrivateFolder>();
  PrivateFolder* traceFolder = folder ? folder.get() : scratch.get();
  if (::isatty(2) && traceFolder != nullptr && traceFolder->Ok()) {
    const std::string trace = traceFolder->Path() + "/length.jsonl";
    std::vector<std::string> dry{PlayerProgram(), "--headless", "--trace", trace};
    // Starts at 3, past --headless, --record-video and the output path. The scale and fps options
    // are dropped together with their values, --lossless alone; keys and time limit stay, so both
    // runs take the same walk.
    for (size_t i = 3; i < options.size(); ++i) {
      if (options[i] == "--video-scale" || options[i] == "--video-fps") {
        ++i;
        continue;
      }
      if (options[i] == "--video-lossless") continue;
      dry.push_back(options[i]);
    }
    dry.insert(dry.end(), {"--", name, "L"});
    // Any exit code will do, since the length only serves the progress bar; without one the
    // recording goes ahead all the same.
    if (RunPlayerIn(dry, runDir) >= 0) {
      const int64_t length = LastTraceTime(trace);
      if (length >= 0) options.insert(options.end(), {"--video-length", std::to_string(length)});
    }
  }
  std::vector<std::string> argv{PlayerProgram()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"--", name, "L"});
  const int code = RunPlayerIn(argv, runDir);
  if (code < 0) {
    err << "loomer export video: cannot start the player (" << argv[0] << ")\n";
    return 1;
  }
  // The walk ends when its keys are used up (3) or the player ends (0); a
  // time limit (4) still leaves the video up to it.
  const bool written = (code == 0 || code == 3 || code == 4) && fs::exists(Absolute(request.output, here), ec);
  // A player that ended with 0 but left no file is reported as 1, so the command never returns
  // success without a video.
  if (!written) {
    err << "loomer export video: no video written (the player ended with exit code " << code << ")\n";
    return code == 0 ? 1 : code;
  }
  out << "wrote " << request.output << "\n";
  return 0;
}

}  // namespace loomer
