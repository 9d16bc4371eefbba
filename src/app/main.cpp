// The lessonloom program: host options, then the player's own command line.
//
//   lessonloom [host options] RUNTIMEFILE [R] [L] [N]
//
// Host options (beginning with "--") may stand anywhere; every other
// argument, and everything after a lone "--", is the player's command line.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/play_run.h"
#include "hosts/common/near_names.h"
#include "hosts/export/recording_host.h"
#include "hosts/headless/headless_host.h"
#include "hosts/modules/install_dirs.h"
#include "hosts/modules/media_modules.h"
#include "hosts/sound/sound_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_options.h"
#include "lessonloom_version.h"
#include "pc/host_files.h"
#include "pc/machine.h"
#include "pc/output_files.h"
#include "pc/memory.h"
#include "pc/screen_geometry.h"
#include "pc/signal_actions.h"
#include "pc/stop_signals.h"
#include "pc/system.h"
#include "pc/video.h"
#include "player/player.h"
#include "player/startup.h"
#include "runfile/format.h"

extern char** environ;

namespace {

constexpr int kExitBadOption = 64;
// An output that was asked for (--trace, --dump-screen, --snapshots,
// --frame-log, a recording, standard output) could not be written whole.
constexpr int kExitOutputFailed = 74;
// A key script of more is no script a person wrote or a run could use.
constexpr size_t kMaxKeyScriptBytes = size_t{16} << 20;
constexpr int kExitNoTerminal = 68;
constexpr int kExitNoDisplay = 69;

// One line on standard error, in one write. The program has no iostreams:
// setting them up (and the C++ locale with them) would cost every start.
void Say(const std::string& message) {
  const std::string line = "lessonloom: " + message + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// What was written to standard output must have got there: a full disk or
// a closed pipe behind it is an output that failed.
int StdoutWritten(int exitCode) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitCode;
  Say(std::string("cannot write to standard output: ") + (errno != 0 ? std::strerror(errno) : "write error"));
  return kExitOutputFailed;
}

const char kUsage[] =
    "usage: lessonloom [options] RUNTIMEFILE [R] [L] [SECONDS]\n"
    "       lessonloom [options] --tour [R] [L] [SECONDS]\n"
    "       lessonloom [options] --open PATH/NAME.!00 [R] [L] [SECONDS]\n"
    "\n"
    "Plays a presentation. With no runtime file the player asks for one.\n"
    "\n"
    "Host options (anywhere on the command line; after a lone -- everything\n"
    "is the player's own):\n"
    "  --headless          no display: virtual clock, keys from a script\n"
    "                      (also chosen by any of the options down to\n"
    "                      --real-clock; needed when not on a terminal)\n"
    "  --keys SCRIPT       keys to press, e.g. --keys '\"demo\" Enter +500 Esc'\n"
    "  --keys-file FILE    keys from a file (# starts a comment); read before --keys\n"
    "  --snapshots DIR     screen at every key wait, line input and the end\n"
    "  --dump-screen FILE  the final 4,000 bytes of video memory\n"
    "  --trace FILE        events as JSON lines\n"
    "  --max-time MS       end the run (exit code 4) once time passes MS\n"
    "  --real-clock        headless, but waits take real time\n"
    "  --heap-kb N         size of the heap (default 480, at most 560)\n"
    "  --ems-kb N          expanded memory (default 4096; 0 for none)\n"
    "  --drive-c DIR       DIR is drive C:, its root and current directory\n"
    "                      (default: C: is the host's root, its current\n"
    "                      directory the player's, so every name works)\n"
    "  --start [N:]POS     play starts at byte position POS (see 'loomer list')\n"
    "                      of the first section file, or of section file N\n"
    "  --window            the presentation in a window with the PC's font\n"
    "  --scale N           window pixels per PC pixel, 1 to 8 (default: the\n"
    "                      largest that fits the display; --window)\n"
    "  --fullscreen        the window in full screen (Alt-Enter toggles it)\n"
    "  --font FILE         a PSF console font for the window's glyphs (--window)\n"
    "  --mono              a monochrome adapter (video mode 7)\n"
    "  --no-sound          the speaker stays silent (on a terminal or in a window\n"
    "                      it sounds through the audio device when there is one)\n"
    "  --record-audio FILE.wav  everything the speaker played, in the run's time\n"
    "  --record-cast FILE.cast  the playback as an asciicast (terminal recording)\n"
    "  --record-gif FILE.gif    headless: the playback as an animated GIF\n"
    "  --record-video FILE.mp4|FILE.webm  headless: the playback as a video with\n"
    "                      its sound (H.264 and AAC, or VP9 and Opus)\n"
    "  --video-scale N     video pixels per PC pixel, 1 to 8 (default 2)\n"
    "  --video-fps N       video frames a second, 1 to 120 (default 30)\n"
    "  --video-lossless    every video picture stored exactly (4:4:4)\n"
    "  --video-length MS   the run's expected length, for the progress bar\n"
    "  --frame-log FILE    the frame last read, as one line 'FILE POSITION'\n"
    "  --snapshots-png     headless: each snapshot also as DIR/NNNN.png\n"
    "  --picture-cell-width 8|9  pixels per character cell in pictures (default 8)\n"
    "  --picture-scale N   pictures N times larger, 1 to 8 (default 1)\n"
    "  --tour              play the bundled tour (from wherever it is installed)\n"
    "  --open              the runtime file is played from its own folder, which is\n"
    "                      drive C: (any path, however long)\n"
    "  --help, --version\n"
    "\n"
    "Exit codes:\n"
    "  0   the presentation ended, or the viewer left it\n"
    "  1   the player could not take its memory back after a command\n"
    "  2   a runtime file could not be found or opened (not there, no\n"
    "      permission, a directory, not a regular file)\n"
    "  3   headless: the key script was used up\n"
    "  4   headless: --max-time passed\n"
    "  64  a bad host option\n"
    "  65  the runtime file is damaged\n"
    "  66  too many parameters\n"
    "  67  too little memory to play on\n"
    "  68  not on a terminal (or one that cannot be used), and neither\n"
    "      --headless nor --window\n"
    "  69  --window: no display to open a window on\n"
    "  70  the window, a picture or video option or --tour cannot be used\n"
    "      (module, encoder, font, tour not installed)\n"
    "  74  an output that was asked for could not be written whole\n"
    "  130 interrupted (Ctrl-C); 128+N ended by signal N\n"
    "  the error number after an input/output failure\n";

// The program writes its trace and snapshots to files and never reads them
// back: it keeps none of them in memory, so a long run does not grow.
HeadlessOptions ProgramHeadlessOptions() {
  HeadlessOptions options;
  options.keepTrace = false;
  options.keepSnapshots = false;
  return options;
}

struct HostChoice {
  bool headless = false;
  bool headlessOnlyOption = false;
  std::string keys;
  std::string keysFile;
  HeadlessOptions headlessOptions = ProgramHeadlessOptions();
  pc::MachineConfig machine;
  bool noSound = false;
  std::string recordAudio;
  exporthost::RecordingOptions recording;
  bool snapshotsPng = false;
  bool window = false;
  WindowOptions windowOptions;
  int32_t startPos = 0;
  int startSection = 0;
  bool tour = false;
  bool open = false;
};

bool ParseCount(const std::string& text, int64_t limit, int64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= limit;
}

// --tour and --open play a presentation from its own folder, which is then
// drive C: (its root and current directory): the player is given the file's
// own name, however long the path to it (a file manager gives absolute
// paths; the player's command line keeps 80 characters of a name), and the
// presentation finds its files as it would in its own directory. --open
// without a runtime file (a desktop entry started without one) asks for the
// name as the player does.
int ChooseOwnFolder(HostChoice& choice) {
  if (!choice.tour && !(choice.open && !choice.machine.args.empty())) return -1;
  const char* option = choice.tour ? "--tour" : "--open";
  if (choice.tour && choice.open) {
    Say("--tour and --open each name the presentation; give one of them");
    return kExitBadOption;
  }
  if (!choice.machine.driveC.empty()) {
    Say(std::string(option) + " plays from the presentation's own folder; it does not take --drive-c");
    return kExitBadOption;
  }
  std::string dir, name;
  if (choice.tour) {
    dir = media::TourDir();
    if (dir.empty()) {
      Say("the bundled tour is not installed beside this program");
      return kExitHostFailure;
    }
    name = media::kTourName;
    // Named on drive C:, which is the tour's folder: a short name, whatever
    // the folder (the command line keeps only 63 characters of COMSPEC). The
    // rest of the environment joins it later.
    if (std::getenv("COMSPEC") == nullptr)
      choice.machine.environment.emplace_back("COMSPEC", std::string("C:\\") + media::kTourInterpreter);
  } else {
    const std::string given = choice.machine.args[0];
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(given, ec).lexically_normal();
    name = path.filename().string();
    if (ec || name.empty()) {
      Say("--open wants a runtime file, not '" + given + "'");
      return kExitBadOption;
    }
    dir = path.parent_path().string();
    choice.machine.args.erase(choice.machine.args.begin());
  }
  choice.machine.driveC = dir;
  choice.machine.args.insert(choice.machine.args.begin(), name);
  return -1;
}

// A start position at or past the end of the first section file could only
// meet the damaged-frame box: said plainly instead, when the file is found
// under its name as given (or NAME.!00).
std::string StartPastEnd(const HostChoice& choice) {
  if ((choice.startPos == 0 && choice.startSection == 0) || choice.machine.args.empty()) return "";
  std::string name = choice.machine.args[0];
  std::error_code ec;
  const std::filesystem::path base = choice.machine.driveC.empty() ? "." : choice.machine.driveC;
  auto sizeOf = [&](const std::string& n) -> int64_t {
    const std::filesystem::path p = std::filesystem::path(n).is_absolute() ? std::filesystem::path(n) : base / n;
    const auto size = std::filesystem::file_size(p, ec);
    return ec ? -1 : static_cast<int64_t>(size);
  };
  int64_t size = sizeOf(name);
  if (size < 0 && std::filesystem::path(name).filename().string().find('.') == std::string::npos) {
    name += ".!00";
    size = sizeOf(name);
  }
  if (size >= 0 && choice.startSection > 0) {
    name = runfile::SectionFileNameFor(name, choice.startSection);
    size = sizeOf(name);
    if (size < 0) return "--start names section file " + name + ", which cannot be found";
  }
  if (size < 0 || choice.startPos < size) return "";
  return "--start " + std::to_string(choice.startPos) + " lies past the end of " + name + " (" + std::to_string(size) +
         " bytes); 'loomer list' shows where its frames start";
}

constexpr int kGoOn = -1;

// What an option is given: its value as written, and for a count that
// number.
struct OptionValue {
  std::string text;
  int64_t count = 0;
};

enum class OptionKind {
  kFlag,    // takes no value
  kText,    // --name VALUE or --name=VALUE
  kCount,   // a value that is a whole number from 0 to the option's limit
  kAnswer,  // answered at once (--help, --version); a value is ignored
};

// One host option: its name, what it takes, and what it sets.
struct HostOption {
  const char* name;
  OptionKind kind;
  int64_t limit = 0;          // kCount's largest value
  bool headlessOnly = false;  // chooses the headless host (refused with --window)
  bool window = false;        // chooses the window host
  // Sets what the option asks for: kGoOn, or the exit code to leave with.
  int (*apply)(HostChoice& choice, const OptionValue& value) = nullptr;
  int64_t least = 0;  // kCount's smallest value
};

int BadOption(const std::string& message) {
  Say(message);
  return kExitBadOption;
}

int TakeStart(HostChoice& choice, const OptionValue& value) {
  // POS, or N:POS in section file N of the set.
  const std::string& text = value.text;
  const size_t colon = text.find(':');
  int64_t section = 0;
  int64_t pos = 0;
  if ((colon != std::string::npos && !ParseCount(text.substr(0, colon), 254, section)) ||
      !ParseCount(colon == std::string::npos ? text : text.substr(colon + 1), INT32_MAX, pos))
    return BadOption("option --start wants a position (POS, or N:POS in section file N), not '" + text + "'");
  choice.startSection = static_cast<int>(section);
  choice.startPos = static_cast<int32_t>(pos);
  return kGoOn;
}

using enum OptionKind;
const HostOption kHostOptions[] = {
    {"--help", kAnswer, 0, false, false,
     [](HostChoice&, const OptionValue&) {
       std::fputs(kUsage, stdout);
       return StdoutWritten(0);
     }},
    {"--version", kAnswer, 0, false, false,
     [](HostChoice&, const OptionValue&) {
       std::printf("lessonloom %s\n%s", lessonloom::kVersion, lessonloom::kCopyrightLines);
       return StdoutWritten(0);
     }},
    {"--headless", kFlag, 0, false, false, [](HostChoice& c, const OptionValue&) { return c.headless = true, kGoOn; }},
    {"--window", kFlag, 0, false, true, nullptr},
    {"--fullscreen", kFlag, 0, false, true,
     [](HostChoice& c, const OptionValue&) { return c.windowOptions.fullscreen = true, kGoOn; }},
    {"--tour", kFlag, 0, false, false, [](HostChoice& c, const OptionValue&) { return c.tour = true, kGoOn; }},
    {"--open", kFlag, 0, false, false, [](HostChoice& c, const OptionValue&) { return c.open = true, kGoOn; }},
    {"--scale", kCount, kMaxWindowScale, false, true,
     [](HostChoice& c, const OptionValue& v) { return c.windowOptions.scale = static_cast<int>(v.count), kGoOn; },
     1},
    {"--font", kText, 0, false, true,
     [](HostChoice& c, const OptionValue& v) { return c.windowOptions.fontPath = v.text, kGoOn; }},
    {"--mono", kFlag, 0, false, false, [](HostChoice& c, const OptionValue&) { return c.machine.mono = true, kGoOn; }},
    {"--no-sound", kFlag, 0, false, false, [](HostChoice& c, const OptionValue&) { return c.noSound = true, kGoOn; }},
    {"--record-audio", kText, 0, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.recordAudio = v.text, kGoOn; }},
    {"--record-cast", kText, 0, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.castPath = v.text, kGoOn; }},
    {"--frame-log", kText, 0, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.frameLogPath = v.text, kGoOn; }},
    {"--record-gif", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.gifPath = v.text, kGoOn; }},
    {"--record-video", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.videoPath = v.text, kGoOn; }},
    {"--video-scale", kCount, exporthost::kMaxVideoScale, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.video.scale = static_cast<int>(v.count), kGoOn; }},
    {"--video-fps", kCount, exporthost::kMaxVideoFps, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.video.fps = static_cast<int>(v.count), kGoOn; }},
    {"--video-lossless", kFlag, 0, true, false,
     [](HostChoice& c, const OptionValue&) { return c.recording.video.lossless = true, kGoOn; }},
    {"--video-length", kCount, int64_t{1} << 40, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.video.expectMs = v.count, kGoOn; }},
    {"--snapshots-png", kFlag, 0, true, false,
     [](HostChoice& c, const OptionValue&) { return c.snapshotsPng = true, kGoOn; }},
    {"--picture-cell-width", kCount, 9, false, false,
     [](HostChoice& c, const OptionValue& v) {
       return c.recording.picture.cellWidth = static_cast<int>(v.count), kGoOn;
     }},
    {"--picture-scale", kCount, exporthost::kMaxScale, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.recording.picture.scale = static_cast<int>(v.count), kGoOn; },
     1},
    {"--real-clock", kFlag, 0, true, false,
     [](HostChoice& c, const OptionValue&) { return c.headlessOptions.realClock = true, kGoOn; }},
    {"--keys", kText, 0, true, false, [](HostChoice& c, const OptionValue& v) { return c.keys = v.text, kGoOn; }},
    {"--keys-file", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.keysFile = v.text, kGoOn; }},
    {"--snapshots", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.headlessOptions.snapshotDir = v.text, kGoOn; }},
    {"--dump-screen", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.headlessOptions.dumpScreenPath = v.text, kGoOn; }},
    {"--trace", kText, 0, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.headlessOptions.tracePath = v.text, kGoOn; }},
    {"--max-time", kCount, int64_t{1} << 40, true, false,
     [](HostChoice& c, const OptionValue& v) { return c.headlessOptions.maxTimeMs = v.count, kGoOn; }},
    {"--heap-kb", kCount, pc::kMaxHeapKb, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.machine.heapKb = static_cast<uint32_t>(v.count), kGoOn; }},
    {"--ems-kb", kCount, 32768, false, false,
     [](HostChoice& c, const OptionValue& v) { return c.machine.emsKb = static_cast<uint32_t>(v.count), kGoOn; }},
    {"--start", kText, 0, false, false, TakeStart},
    {"--drive-c", kText, 0, false, false,
     [](HostChoice& c, const OptionValue& v) {
       if (v.text.empty()) return BadOption("option --drive-c needs a directory");
       c.machine.driveC = v.text;
       return kGoOn;
     }},
};

// The option of that name ("-h" is --help), or nullptr.
const HostOption* FindHostOption(const std::string& name) {
  const std::string wanted = name == "-h" ? "--help" : name;
  for (const HostOption& option : kHostOptions)
    if (wanted == option.name) return &option;
  return nullptr;
}

// Takes one host option: arg is the option as written up to any '=',
// `given` what followed the '=' (nullptr for none). A value not given so
// is the next argument, at argv[i + 1]. kGoOn, or the exit code.
int TakeHostOption(const std::string& arg, const char* given, int argc, char** argv, int& i, HostChoice& choice) {
  const HostOption* option = FindHostOption(arg);
  if (option == nullptr) {
    std::vector<std::string> names;
    for (const HostOption& known : kHostOptions) names.emplace_back(known.name);
    const std::string near = hostcommon::NearestName(arg, names);
    return BadOption("unknown option " + arg + (near.empty() ? "" : " (did you mean " + near + "?)") + " (see --help)");
  }
  OptionValue value;
  if (option->kind == kFlag && given != nullptr) return BadOption("option " + arg + " takes no value");
  if (option->kind == kText || option->kind == kCount) {
    if (given == nullptr && i + 1 >= argc) return BadOption("option " + arg + " needs a value");
    value.text = given != nullptr ? given : argv[++i];
  }
  if (option->kind == kCount && (!ParseCount(value.text, option->limit, value.count) || value.count < option->least))
    return BadOption("option " + arg + " wants a whole number from " + std::to_string(option->least) + " to " +
                     std::to_string(option->limit) + ", not '" + value.text + "'");
  if (option->apply != nullptr)
    if (const int code = option->apply(choice, value); code != kGoOn) return code;
  if (option->headlessOnly) choice.headlessOnlyOption = true;
  if (option->window) choice.window = true;
  return kGoOn;
}

// What the options chosen together cannot do: kGoOn, or the exit code.
int CheckHostChoice(HostChoice& choice) {
  if (int code = ChooseOwnFolder(choice); code >= 0) return code;
  if (const std::string bad = StartPastEnd(choice); !bad.empty()) return BadOption(bad);
  if (choice.window && (choice.headless || choice.headlessOnlyOption))
    return BadOption("the window host does not take headless options");
  if (const std::string bad = exporthost::CheckPictureOptions(choice.recording.picture); !bad.empty())
    return BadOption(bad);
  if (choice.snapshotsPng && choice.headlessOptions.snapshotDir.empty())
    return BadOption("option --snapshots-png needs --snapshots DIR");
  if (!choice.recording.videoPath.empty()) {
    if (const std::string bad = exporthost::CheckVideoOptions(choice.recording.videoPath, choice.recording.video);
        !bad.empty())
      return BadOption(bad);
  }
  return kGoOn;
}

// Returns -1 to go on, or the exit code to leave with. Host options (those
// beginning with "--") may stand anywhere; every other argument, and all
// after a lone "--", is the player's own command line, in order.
int ParseHostOptions(int argc, char** argv, HostChoice& choice) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // "-1" and the like are the player's parameters (counted, and ignored
    // by it); only "-h" is taken as the usual request for help.
    if (arg != "-h" && (arg.size() < 3 || arg.compare(0, 2, "--") != 0)) {
      choice.machine.args.push_back(arg);
      continue;
    }
    const size_t eq = arg.find('=');
    const char* given = eq == std::string::npos ? nullptr : argv[i] + eq + 1;
    if (const int code = TakeHostOption(arg.substr(0, eq), given, argc, argv, i, choice); code != kGoOn) return code;
  }
  for (; i < argc; ++i) choice.machine.args.emplace_back(argv[i]);
  return CheckHostChoice(choice);
}

int ReadKeys(HostChoice& choice) {
  std::vector<ScriptKey> all;
  std::string error;
  if (!choice.keysFile.empty()) {
    std::string text;
    std::string reason;
    if (!pc::ReadRegularFile(choice.keysFile, kMaxKeyScriptBytes, text, reason)) {
      Say("cannot read the key script " + choice.keysFile + ": " + reason);
      return kExitBadOption;
    }
    if (!ParseKeyScript(text, true, all, error)) {
      Say(choice.keysFile + ": " + error);
      return kExitBadOption;
    }
  }
  if (!choice.keys.empty()) {
    std::vector<ScriptKey> more;
    if (!ParseKeyScript(choice.keys, false, more, error)) {
      Say(error);
      return kExitBadOption;
    }
    all.insert(all.end(), more.begin(), more.end());
  }
  choice.headlessOptions.keys = std::move(all);
  return -1;
}

// The picture module, for the options that draw pictures; a run without
// them never loads it. A missing module ends the run before it starts, as
// any option that cannot be carried out does.
int LoadPictures(HostChoice& choice) {
  if (!choice.snapshotsPng && choice.recording.gifPath.empty()) return -1;
  std::string error;
  const media::PicturesModule* pictures = media::LoadPicturesModule(error);
  if (pictures == nullptr) {
    Say(std::string(choice.snapshotsPng ? "--snapshots-png" : "--record-gif") + " cannot be used: " + error);
    return kExitHostFailure;
  }
  if (!choice.recording.gifPath.empty()) choice.recording.openGif = pictures->openGifRecorder;
  if (choice.snapshotsPng) {
    const exporthost::PictureOptions picture = choice.recording.picture;
    const auto writePng = pictures->writeScreenPng;
    choice.headlessOptions.writeSnapshotExtra = [picture, writePng](const Snapshot& shot, uint8_t videoMode,
                                                                    const std::string& base) {
      uint8_t cells[pc::kScreenBytes];
      exporthost::PictureCells(shot.cells.data(), videoMode, cells);
      std::string writeError;
      return writePng(cells, picture, base + ".png", writeError);
    };
  }
  return -1;
}

// The video module, for --record-video; a run without it never loads it
// (nor FFmpeg's libraries). The progress bar shows on a terminal only, with
// the time left when the run's length is known (--video-length, else
// --max-time as the longest it can be).
int LoadVideo(HostChoice& choice) {
  if (choice.recording.videoPath.empty()) return -1;
  std::string error;
  const media::VideoModule* video = media::LoadVideoModule(error);
  if (video == nullptr) {
    Say("--record-video cannot be used: " + error);
    return kExitHostFailure;
  }
  choice.recording.openVideo = video->openVideoRecorder;
  exporthost::VideoOptions& options = choice.recording.video;
  options.progress = ::isatty(2) != 0;
  if (options.expectMs < 0) options.expectMs = choice.headlessOptions.maxTimeMs;
  return -1;
}

// Live sound through the SDL module; without it (or without an audio
// device) the speaker is simply not heard.
std::unique_ptr<sound::LiveOutput> OpenLiveSound() {
  std::string error;
  const media::SdlModule* sdl = media::LoadSdlModule(error);
  return sdl ? sdl->openLiveSpeaker() : nullptr;
}

// The name a presentation is known by: its runtime file's name without the
// folder and the section file's extension ("DEMO" for dir/DEMO.!00).
std::string PresentationName(const std::string& given) {
  std::string name = std::filesystem::path(given).filename().string();
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

void StopHeadlessRun(int signal) { HeadlessHost::RequestStop(signal); }

// A headless run that is interrupted still ends through the one path, so
// its trace and snapshots are complete.
void CatchStopSignals() { pc::CatchSignals(pc::kStopSignals, {.handler = StopHeadlessRun}); }

}  // namespace

int main(int argc, char** argv) {
  HostChoice choice;
  if (int code = ParseHostOptions(argc, argv, choice); code >= 0) return code;
  if (int code = ReadKeys(choice); code >= 0) return code;
  if (int code = LoadPictures(choice); code >= 0) return code;
  if (int code = LoadVideo(choice); code >= 0) return code;
  // The sound recording is written at the end: a name that could never
  // take it is said now, before the run.
  if (!choice.recordAudio.empty()) {
    if (const std::string problem = pc::OutputNameProblem(choice.recordAudio); !problem.empty()) {
      Say("cannot write the sound recording " + choice.recordAudio + ": " + problem);
      return kExitBadOption;
    }
  }
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    choice.machine.environment.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
  }

  std::unique_ptr<pc::Host> host;
  const bool onTerminal = ::isatty(0) && ::isatty(1);
  if (choice.window) {
    std::string error;
    choice.windowOptions.mono = choice.machine.mono;
    if (!choice.machine.args.empty()) choice.windowOptions.name = PresentationName(choice.machine.args[0]);
    if (const media::SdlModule* sdl = media::LoadSdlModule(error)) {
      host = sdl->makeWindowHost(choice.windowOptions, error);
    } else {
      error = "--window cannot be used: " + error;
    }
    if (!host) {
      Say(error);
      return error.rfind(kWindowNoDisplay, 0) == 0 ? kExitNoDisplay : kExitHostFailure;
    }
  } else if (!choice.headless && !choice.headlessOnlyOption) {
    // Nobody would see a run that fell back to the headless host: say so
    // rather than play to no one.
    if (!onTerminal) {
      Say(std::string("standard ") + (::isatty(0) ? "output" : "input") +
          " is not a terminal; use --headless (with --keys) to play without one, or --window");
      return kExitNoTerminal;
    }
    TerminalOptions terminal;
    terminal.mono = choice.machine.mono;
    std::string lacking;
    host = MakeTerminalHost(terminal, &lacking);
    if (!host) {
      const char* term = std::getenv("TERM");
      Say(std::string("cannot use this terminal (TERM=") + (term ? term : "") +
          (lacking.empty() ? "" : ": " + lacking) + "); use --headless or --window");
      return kExitNoTerminal;
    }
  }
  const bool terminalHost = host != nullptr;  // a terminal or a window: someone listens
  if (!host) {
    auto headless = std::make_unique<HeadlessHost>(choice.headlessOptions);
    if (!headless->Ok()) {
      Say(headless->Error());
      return kExitBadOption;
    }
    host = std::move(headless);
    CatchStopSignals();
  }
  // The speaker is heard on a terminal, and recorded on any host.
  sound::SoundOptions sound;
  sound.live = terminalHost && !choice.noSound;
  sound.openLive = OpenLiveSound;
  sound.recordWavPath = choice.recordAudio;
  host = sound::WithSound(std::move(host), sound);
  std::string recordingError;
  host = exporthost::WithRecordings(std::move(host), choice.recording, recordingError);
  if (!host) {
    Say(recordingError);
    // An encoder these libraries lack is the host's failure, as a missing
    // module is; a file that cannot be made is a bad option.
    return recordingError.rfind("these FFmpeg libraries", 0) == 0 ? kExitHostFailure : kExitBadOption;
  }

  Player player(*host, choice.machine);
  const RunOutcome outcome = PlayBootedMachine(player, {choice.startPos, static_cast<int16_t>(choice.startSection)});
  const int exitCode = outcome.exitCode;
  const std::string& reason = outcome.reason;
  const bool endedByPlayer = outcome.endedByPlayer;
  player.Machine().video.PresentScreen();
  host->EndOfRun(exitCode, reason);
  const std::vector<std::string> failures = host->OutputFailures();
  player.PowerOff();
  host.reset();  // the terminal is given back here
  // The one-line report comes after the terminal is ours again: the
  // player's own failure in plain words, or why the run was ended.
  if (endedByPlayer) {
    if (!player.EndLine().empty()) Say(player.EndLine());
  } else if (exitCode != 0) {
    Say(reason + " (exit code " + std::to_string(exitCode) + ")");
  }
  // An output that was asked for and is not whole fails the run, whatever
  // else ended it.
  for (const std::string& failure : failures) Say(failure);
  const int code = failures.empty() ? exitCode : kExitOutputFailed;
  return StdoutWritten(code);
}
