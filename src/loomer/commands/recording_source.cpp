/*
 * Turns a terminal session, read from a cast file or recorded live, into a presentation source.
 * Both commands walk their arguments in one loop that offers each word to TakeRecordingOption
 * first and treats it as their own only when that returns false with an empty error. The filled
 * RecordingOptions then drive the reading or recording, and WriteRecording tells the warnings and
 * writes the file. The presentation's name and origin come from the input, so they are set after
 * the loop and before WriteRecording.
 */
#include "loomer/commands/recording_source.h"

#include <ext/stdio_filebuf.h>
#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "loomer/commands/unbuild.h"
#include "loomer/commands/whole_file.h"
#include "loomer/sources/recording/cast_reader.h"
#include "loomer/sources/recording/pty_session.h"
#include "pc/host_files.h"

namespace loomer {
namespace {

// Digits only, so a sign, blank or point is refused, and at most nine of them, so stoll can
// neither throw nor overflow. Leading zeros pass: "0050" is 50. A number out of range is still
// stored in value, so callers use it only after true.
bool WholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoll(text);
  return value >= low && value <= high;
}

// The character test keeps out what strtod would otherwise accept: signs, exponents, hexadecimal,
// "inf" and "nan". The end pointer catches the rest: "1.2.3" stops at its second point and "."
// converts nothing, so both leave *end non-zero and are refused.
bool Decimal(const std::string& text, double low, double high, double& value) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end != nullptr && *end == 0 && std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

bool TakeRecordingOption(const Args& args, size_t& i, RecordingOptions& options, std::string& error) {
  error.clear();
  const std::string& a = args[i];
  const bool known = a == "-o" || a == "--output" || a == "--idle" || a == "--waits" || a == "--speed" ||
                     a == "--max-wait" || a == "--crop";
  if (!known) return false;
  // A missing value leaves i where it was. Both callers stop on a non-empty error, so the position
  // no longer matters to them.
  if (i + 1 >= args.size()) {
    error = a + " needs a value";
    return false;
  }
  // From here i stands on the value, even when that value turns out bad, and the caller's own ++i
  // then steps past it. The reference a was bound before the move and still names the option.
  const std::string& v = args[++i];
  if (a == "-o" || a == "--output") {
    options.output = v;
    return true;
  }
  if (a == "--idle") {
    int64_t ms = 0;
    if (!WholeNumber(v, 10, 600000, ms)) {
      error = "--idle takes milliseconds from 10 to 600000, not \"" + v + "\"";
      return false;
    }
    options.shots.idleMs = ms;
    // The sampling interval follows the idle time at twice its length but never drops below a
    // second: --idle 200 gives 1000, --idle 800 gives 1600.
    options.shots.sampleMs = std::max<int64_t>(1000, ms * 2);
    return true;
  }
  if (a == "--waits") {
    if (v == "keys")
      options.stage.waits = recording::WaitKind::kKeys;
    else if (v == "any")
      options.stage.waits = recording::WaitKind::kAny;
    else if (v == "timed")
      options.stage.waits = recording::WaitKind::kTimed;
    else {
      error = "--waits is keys, any or timed, not \"" + v + "\"";
      return false;
    }
    return true;
  }
  if (a == "--speed") {
    double s = 0;
    if (!Decimal(v, 0.1, 100, s)) {
      error = "--speed takes a factor from 0.1 to 100 (2 is twice as fast), not \"" + v + "\"";
      return false;
    }
    options.stage.speed = s;
    return true;
  }
  if (a == "--max-wait") {
    double s = 0;
    if (!Decimal(v, 0.1, 255, s)) {
      error = "--max-wait takes seconds from 0.1 to 255, not \"" + v + "\"";
      return false;
    }
    // Rounded, not cut, so a product that lands just under a whole millisecond is not lost: 2.5
    // seconds becomes 2500.
    options.stage.maxWaitMs = std::llround(s * 1000);
    return true;
  }
  // --crop COL,ROW
  const size_t comma = v.find(',');
  // Reached by elimination: every other name in known has returned by now. A name added to known
  // without a branch of its own above would be read as a crop.
  int64_t col = 0, row = 0;
  // The comma is tested first, so substr works only with a real position. "5,3" gives column 5 and
  // row 3, while "5,3,1" fails because the rest, "3,1", is not all digits. Both numbers stay
  // counted from 1.
  if (comma == std::string::npos || !WholeNumber(v.substr(0, comma), 1, 1000, col) ||
      !WholeNumber(v.substr(comma + 1), 1, 1000, row)) {
    error = "--crop takes COL,ROW, the recording's cell at the frames' top left (1,1 is its corner), not \"" + v + "\"";
    return false;
  }
  options.shots.cropLeft = static_cast<int>(col);
  options.shots.cropTop = static_cast<int>(row);
  return true;
}

// Warnings go to err before the file is written and do not change the exit code; only a failed
// write gives 2.
int WriteRecording(const std::string& command, const recording::Recording& rec, const RecordingOptions& options,
                   std::ostream& out, std::ostream& err) {
  for (const std::string& w : rec.warnings) err << "warning: " << w << "\n";
  if (!rec.replaced.empty()) {
    err << "warning: " << rec.replaced.size()
        << " character(s) have no glyph of the PC near them and show as the mark \xE2\x96\xA0:";
    // Names the first eight characters and then " ..."; the total stands in the line above. The
    // buffer holds the longest case, eight hex digits, with room to spare.
    size_t n = 0;
    for (char32_t cp : rec.replaced) {
      if (++n > 8) {
        err << " ...";
        break;
      }
      char code[16];
      std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(cp));
      err << code;
    }
    err << "\n";
  }
  if (rec.shotsLeftOut > 0)
    err << "warning: the recording keeps at most " << recording::kMaxShots << " screens; " << rec.shotsLeftOut
        << " later one(s) were left out\n";
  // Declared outside the callback because the callback fills it while writing and the closing
  // message reads it afterwards. The callback returns the stream's state, so a failed write is not
  // reported as a success.
  recording::StageSummary summary;
  const WholeFileResult written = WriteWholeFile(options.output, [&](std::ostream& f, std::string&) {
    summary = recording::WriteRecordingSource(
        rec, options.stage, [](const recording::Screen& s, std::ostream& o) { WriteScreenSource(s, o); }, f);
    return static_cast<bool>(f);
  });
  if (!written.written) {
    err << command << ": cannot write " << options.output
        << (written.systemReason.empty() ? "" : ": " + written.systemReason) << "\n";
    return 2;
  }
  // Zero counts of typed texts and layers are left out, giving for example "(3 frames, 2 typed, 1
  // shared layer)" or just "(1 frame)".
  out << "wrote " << options.output << " (" << summary.frames << " frame" << (summary.frames == 1 ? "" : "s");
  if (summary.typedTexts > 0) out << ", " << summary.typedTexts << " typed";
  if (summary.layers > 0) out << ", " << summary.layers << " shared layer" << (summary.layers == 1 ? "" : "s");
  out << ")\n";
  return 0;
}

int CommandImportCast(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "Usage: loomer import SESSION.cast -o SOURCE.toml [--idle MS] [--waits keys|any|timed] [--speed FACTOR] "
      "[--max-wait SECONDS] [--crop COL,ROW]\n";
  RecordingOptions options;
  std::string input, error;
  for (size_t i = 0; i < args.size(); ++i) {
    if (TakeRecordingOption(args, i, options, error)) continue;
    if (!error.empty()) {
      err << "loomer import: " << error << "\n";
      return 2;
    }
    // The first word without a dash is the recording; a second one, an empty one or an unknown
    // option ends in the usage message.
    if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      err << "loomer import: unexpected argument \"" << args[i] << "\"\n" << usage;
      return 2;
    }
  }
  if (input.empty() || options.output.empty()) {
    err << usage;
    return 2;
  }
  std::error_code ec;
  // equivalent compares the files themselves, not their spelling, so a link or another path to the
  // recording is caught too. The error_code forms do not throw; an input that is not there is left
  // for the open below to report.
  if (std::filesystem::exists(options.output, ec) && std::filesystem::equivalent(input, options.output, ec)) {
    err << "loomer import: the source would be written over the recording " << input << "\n";
    return 2;
  }
  // Only a regular file: a FIFO is never waited on, a device never read
  // for ever.
  std::string reason;
  int openError = 0;
  const int fd = pc::OpenRegularFile(input, O_RDONLY, reason, openError);
  if (fd < 0) {
    err << "loomer import: cannot read " << input << ": " << reason << "\n";
    return 2;
  }
  // The buffer takes over the descriptor and closes it when it goes out of scope, so none of the
  // returns below closes fd.
  __gnu_cxx::stdio_filebuf<char> file(fd, std::ios::in | std::ios::binary);
  std::istream in(&file);
  options.stage.name = recording::PresentationNameFrom(std::filesystem::path(input).stem().string());
  options.stage.origin = std::filesystem::path(input).filename().string();
  recording::CastResult r = recording::ReadCast(in, options.shots);
  // Asked before r.ok, so that a disk error in mid-file is told as a read failure and not as a
  // fault in the recording's format.
  if (in.bad()) {
    err << "loomer import: cannot read " << input << "\n";
    return 2;
  }
  if (!r.ok) {
    err << "loomer import: " << input << ": " << r.error << "\n";
    return 2;
  }
  for (std::string& w : r.recording.warnings) w = input + ": " + w;
  return WriteRecording("loomer import", r.recording, options, out, err);
}

int CommandRecord(const Args& args, std::ostream& out, std::ostream& err) {
  const char* usage =
      "Usage: loomer record -o SOURCE.toml [--idle MS] [--keys SCRIPT] [--keys-file FILE] [--virtual-time] "
      "[--waits keys|any|timed] [--speed FACTOR] [--max-wait SECONDS] -- COMMAND [ARGS...]\n";
  RecordingOptions options;
  recording::SessionOptions session;
  std::string error, keyText;
  std::vector<std::string> command;
  for (size_t i = 0; i < args.size(); ++i) {
    // Everything after "--" belongs to the command, even words that begin with a dash. A "--" at
    // the end leaves command empty and leads to the usage message.
    if (args[i] == "--") {
      command.assign(args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // Must come before TakeRecordingOption, which would accept --crop as a shared option.
    if (args[i] == "--crop") {
      err << "loomer record: --crop is for imported recordings; a recorded program has 80 x 25 cells\n";
      return 2;
    }
    if (TakeRecordingOption(args, i, options, error)) continue;
    if (!error.empty()) {
      err << "loomer record: " << error << "\n";
      return 2;
    }
    // Without a word after it, --keys falls through to the unexpected argument message.
    if ((args[i] == "--keys" || args[i] == "--keys-file") && i + 1 < args.size()) {
      const bool fromFile = args[i] == "--keys-file";
      std::string text = args[++i];
      if (fromFile) {
        std::ifstream f(text, std::ios::binary);
        std::ostringstream whole;
        if (!f || !(whole << f.rdbuf())) {
          err << "loomer record: cannot read the key script " << text << "\n";
          return 2;
        }
        text = whole.str();
      }
      std::vector<ScriptKey> keys;
      if (!ParseKeyScript(text, fromFile, keys, error)) {
        err << "loomer record: " << error << "\n";
        return 2;
      }
      // Appended, so several --keys and --keys-file options play one after another in command line
      // order.
      session.keys.insert(session.keys.end(), keys.begin(), keys.end());
    } else if (args[i] == "--virtual-time") {
      // The "--" may be left out: the first plain word starts the command and takes the rest, so
      // in "-o a.toml ls -l" the -l goes to ls. Options of record must therefore stand before it.
      session.virtualTime = true;
    } else if (command.empty() && !args[i].empty() && args[i][0] != '-') {
      command.assign(args.begin() + static_cast<long>(i), args.end());
      break;
    } else {
      err << "loomer record: unexpected argument \"" << args[i] << "\"\n" << usage;
      return 2;
    }
  }
  if (command.empty() || options.output.empty()) {
    err << usage;
    return 2;
  }
  // Copied only after the loop, so that an --idle given anywhere among the options reaches the
  // session.
  session.shots = options.shots;
  options.stage.name = recording::PresentationNameFrom(std::filesystem::path(command[0]).filename().string());
  options.stage.origin = "loomer record --";
  for (const std::string& a : command) options.stage.origin += " " + a;
  // The arguments are joined with blanks and without quoting, so the origin is a note for the
  // reader and not a line to run again. It is held to 200 bytes however long the command was.
  if (options.stage.origin.size() > 200) options.stage.origin.resize(200);
  recording::SessionResult r = recording::RecordSession(command, session);
  // A session that did not start returns its own exit code and writes no source.
  if (!r.started) {
    err << "loomer record: " << r.error << "\n";
    return r.exitCode;
  }
  // A failing or interrupted program still yields a source. These become warnings, added before
  // WriteRecording because it prints the list, and the command ends with 0 if the file is written.
  if (r.exitCode != 0) r.recording.warnings.push_back("the program ended with exit status " + std::to_string(r.exitCode));
  if (r.stopped) r.recording.warnings.push_back("the recording was stopped before the program ended");
  return WriteRecording("loomer record", r.recording, options, out, err);
}

}  // namespace loomer
