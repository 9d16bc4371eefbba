/*
 * Reads an asciicast recording, version 1 or 2, and replays its events into a screen emulator from
 * which the shots are taken. The first line decides the path: a version 2 header is followed by
 * one event per line, read as a stream, while version 1 is a single JSON text that is loaded
 * whole. Both paths check the size and the crop, pass event times through a Clock, feed a Replay,
 * and finish it at the latest time seen. Oddities that can be skipped are counted and become
 * warnings; a malformed event ends the reading with an error.
 */
#include "loomer/sources/recording/cast_reader.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <iterator>
#include <memory>

#include "loomer/sources/recording/input_keys.h"

namespace recording {
namespace {

using json = nlohmann::json;

std::string Line(size_t n) { return "line " + std::to_string(n) + ": "; }

// Reads one line (without its end) of at most kMaxCastLine bytes; false at
// the end of the input. `ended` tells whether a line end closed it.
bool ReadLine(std::istream& in, std::string& line, bool& ended, bool& tooLong) {
  line.clear();
  ended = false;
  tooLong = false;
  std::streambuf* sb = in.rdbuf();
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) return !line.empty();
    if (c == '\n') {
      ended = true;
      return true;
    }
    if (line.size() >= kMaxCastLine) {
      tooLong = true;
      return true;
    }
    line += static_cast<char>(c);
  }
}

// The size in a header: whole numbers from 1 to kMaxCastSide.
bool SizeOf(const json& header, const char* key, int& value, std::string& error) {
  const auto it = header.find(key);
  if (it == header.end() || !it->is_number_integer()) {
    error = std::string("the header has no whole number \"") + key + "\"";
    return false;
  }
  const int64_t v = it->get<int64_t>();
  if (v < 1 || v > kMaxCastSide) {
    error = std::string("the header's \"") + key + "\" is " + std::to_string(v) + "; it must be 1 to " +
            std::to_string(kMaxCastSide);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// Times as they come: out of order or negative ones are taken at the latest
// time seen, and told once each.
class Clock {
 public:
  int64_t Take(double seconds, size_t line) {
    if (!std::isfinite(seconds) || seconds < 0) {
      if (negative_ == 0) firstNegative_ = line;
      ++negative_;
      return lastMs_;
    }
    // The cap keeps the rounded value well inside 64 bits; converting a huge double to an integer
    // would have no defined result.
    const double ms = std::min(seconds * 1000.0, 1e15);
    const int64_t at = static_cast<int64_t>(std::llround(ms));
    if (at < lastMs_) {
      if (backwards_ == 0) firstBackwards_ = line;
      ++backwards_;
      return lastMs_;
    }
    lastMs_ = at;
    return at;
  }
  int64_t Last() const { return lastMs_; }
  // To be called after the last Take, since it tells the final counts.
  void Warn(std::vector<std::string>& warnings) const {
    if (negative_ > 0)
      warnings.push_back(std::to_string(negative_) + " event(s) with a negative time (the first on line " +
                         std::to_string(firstNegative_) + ") were taken at the time before them");
    if (backwards_ > 0)
      warnings.push_back(std::to_string(backwards_) + " event(s) earlier than the one before (the first on line " +
                         std::to_string(firstBackwards_) + ") were taken at the time before them");
  }

 private:
  int64_t lastMs_ = 0;
  size_t negative_ = 0, backwards_ = 0, firstNegative_ = 0, firstBackwards_ = 0;
};

// What the events do to the session.
class Replay {
 public:
  Replay(int width, int height, const ShotOptions& options) : emulator_(width, height), shots_(emulator_, options) {}
  void Output(int64_t at, const std::string& data) { shots_.Output(at, data.data(), data.size()); }
  // Flush follows each Push, so the keys it yields are stamped with this event's time and not with
  // that of a later one.
  void Input(int64_t at, const std::string& data) {
    for (const pc::KeyStroke& k : decoder_.Push(data)) shots_.Key(at, k);
    for (const pc::KeyStroke& k : decoder_.Flush()) shots_.Key(at, k);
  }
  void Marker(int64_t at, const std::string& label) { shots_.Marker(at, label); }
  // "COLSxROWS"; false for anything else.
  bool Resize(const std::string& size) {
    const size_t x = size.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= size.size()) return false;
    const std::string c = size.substr(0, x), r = size.substr(x + 1);
    // At most four digits and nothing but digits: this is what keeps std::stoi below from
    // throwing.
    if (c.size() > 4 || r.size() > 4 || c.find_first_not_of("0123456789") != std::string::npos ||
        r.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const int cols = std::stoi(c), rows = std::stoi(r);
    if (cols < 1 || rows < 1 || cols > kMaxCastSide || rows > kMaxCastSide) return false;
    emulator_.Resize(cols, rows);
    if (cols > maxCols_) maxCols_ = cols;
    if (rows > maxRows_) maxRows_ = rows;
    return true;
  }
  Recording Finish(int64_t at) { return shots_.Finish(at); }
  // Largest sizes set by resize events, each side on its own: 120x20 and then 90x40 leave 120 and
  // 40. Both stay 0 while no resize has been applied; the size in the header is not counted.
  int maxCols_ = 0, maxRows_ = 0;
  int skippedKeys() const { return decoder_.skipped; }

 private:
  // The emulator must be declared before the shot taker, which is constructed from it; members are
  // built in the order of their declaration.
  ScreenEmulator emulator_;
  ShotTaker shots_;
  InputDecoder decoder_;
};

// Columns and rows count from 1: a recording of 120 x 40 with the crop at 1,1 shows columns 1 to
// 80 and rows 1 to 25. One that fits the PC's screen gives no warning.
void CropWarning(int width, int height, const ShotOptions& o, std::vector<std::string>& warnings) {
  if (width <= 80 && height <= 25) return;
  warnings.push_back("the recording is " + std::to_string(width) + " x " + std::to_string(height) +
                     " cells; the frames show columns " + std::to_string(o.cropLeft) + " to " +
                     std::to_string(o.cropLeft + 79) + " and rows " + std::to_string(o.cropTop) + " to " +
                     std::to_string(o.cropTop + 24) + " of it (--crop COL,ROW moves the window)");
}

// Only the top left corner of the window has to lie within the recording. For 80 x 25, a crop at
// 80,25 passes and one at 81,25 does not.
bool CropInside(int width, int height, const ShotOptions& o, std::string& error) {
  if (o.cropLeft <= width && o.cropTop <= height) return true;
  error = "--crop " + std::to_string(o.cropLeft) + "," + std::to_string(o.cropTop) + " is outside the " +
          std::to_string(width) + " x " + std::to_string(height) + " recording";
  return false;
}

CastResult ReadVersion1(const std::string& text, const ShotOptions& options) {
  CastResult r;
  r.version = 1;
  // With exceptions turned off, bad JSON comes back as a discarded value, which has to be tested
  // before use. The other parses here work the same way.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    r.error = "not a whole JSON text (is the file cut short?)";
    return r;
  }
  if (!SizeOf(doc, "width", r.width, r.error) || !SizeOf(doc, "height", r.height, r.error)) return r;
  if (!CropInside(r.width, r.height, options, r.error)) return r;
  const auto out = doc.find("stdout");
  if (out == doc.end() || !out->is_array()) {
    r.error = "a version 1 recording keeps its output in \"stdout\", a list of [delay, text]";
    return r;
  }
  auto replay = std::make_unique<Replay>(r.width, r.height, options);
  std::vector<std::string> warnings;
  CropWarning(r.width, r.height, options, warnings);
  Clock clock;
  double seconds = 0;
  size_t n = 0;
  for (const json& e : *out) {
    ++n;
    if (!e.is_array() || e.size() < 2 || !e[0].is_number() || !e[1].is_string()) {
      r.error = "output event " + std::to_string(n) + " is not [delay, \"text\"]";
      return r;
    }
    // Version 1 gives each event's delay after the one before.
    const double delay = e[0].get<double>();
    // A negative delay is passed on as -1 so that Clock counts it, and it does not move the
    // running sum. Delays of 0.5, -2 and 0.25 give 500, 500 and 750 milliseconds. The sum is kept
    // in seconds, so rounding to milliseconds does not add up over many events.
    const int64_t at = clock.Take(delay < 0 ? -1.0 : seconds + delay, n);
    if (delay >= 0 && std::isfinite(delay)) seconds += delay;
    replay->Output(at, e[1].get_ref<const std::string&>());
    ++r.events;
  }
  r.recording = replay->Finish(clock.Last());
  clock.Warn(warnings);
  r.recording.warnings.insert(r.recording.warnings.begin(), warnings.begin(), warnings.end());
  r.ok = true;
  return r;
}

}  // namespace

// The result's ok is set only at the very end of a path, so each early return leaves it unset and
// gives its reason in error.
CastResult ReadCast(std::istream& in, const ShotOptions& options) {
  CastResult r;
  std::string line;
  bool ended = false, tooLong = false;
  if (!ReadLine(in, line, ended, tooLong)) {
    r.error = "the file is empty";
    return r;
  }
  // A line that is too long is not parsed; the null only fills header until the branch below.
  json header = tooLong ? json(nullptr) : json::parse(line, nullptr, false);
  if (tooLong || header.is_discarded()) {
    // A version 1 file is one JSON text over many lines.
    std::string text = line + (ended ? "\n" : "");
    std::streambuf* sb = in.rdbuf();
    for (int c; (c = sb->sbumpc()) != std::char_traits<char>::eof();) {
      // Checked before each byte is added, so memory stays bounded even when the input is no
      // recording at all.
      if (text.size() >= kMaxCastBytes) {
        r.error = "the file is larger than " + std::to_string(kMaxCastBytes >> 20) +
                  " MB and its first line is no version 2 header";
        return r;
      }
      text += static_cast<char>(c);
    }
    const json doc = json::parse(text, nullptr, false);
    // The contains test must come first: on a const json, operator[] with a key that is absent is
    // undefined behaviour.
    if (doc.is_object() && doc.contains("version") && doc["version"] == 1) return ReadVersion1(text, options);
    if (doc.is_object() && doc.contains("version")) {
      r.error = "asciicast version " + doc["version"].dump() + " is not known; loomer reads versions 1 and 2";
      return r;
    }
    if (doc.is_discarded())
      r.error = line.find_first_not_of(" \t\r") != std::string::npos && line[line.find_first_not_of(" \t\r")] == '{'
                    ? "not a whole JSON text (a version 1 recording cut short?)"
                    : "line 1: not JSON (an asciicast file starts with its header object)";
    else
      r.error = "not an asciicast recording (no \"version\" in its header)";
    return r;
  }
  if (!header.is_object() || !header.contains("version")) {
    r.error = "line 1: not an asciicast header (a JSON object with \"version\")";
    return r;
  }
  // A version 1 recording written on one line parses as a header, so that line is already the
  // whole text.
  if (header["version"] == 1) return ReadVersion1(line, options);
  if (header["version"] != 2) {
    r.error = "asciicast version " + header["version"].dump() + " is not known; loomer reads versions 1 and 2";
    return r;
  }
  r.version = 2;
  // The size check stops at the first bad side, so error holds one message, and the line is put in
  // front of it here.
  if (!SizeOf(header, "width", r.width, r.error) || !SizeOf(header, "height", r.height, r.error)) {
    r.error = "line 1: " + r.error;
    return r;
  }
  if (!CropInside(r.width, r.height, options, r.error)) return r;
  std::vector<std::string> warnings;
  CropWarning(r.width, r.height, options, warnings);
  auto replay = std::make_unique<Replay>(r.width, r.height, options);
  Clock clock;
  size_t lineNumber = 1, unknownCodes = 0, badResizes = 0;
  bool truncated = false;
  while (ReadLine(in, line, ended, tooLong)) {
    ++lineNumber;
    if (tooLong) {
      r.error = Line(lineNumber) + "longer than " + std::to_string(kMaxCastLine >> 20) + " MB";
      return r;
    }
    // Blank lines, including one that holds only a carriage return, are no events.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const json e = json::parse(line, nullptr, false);
    if (e.is_discarded()) {
      // A last line without its end is where a recording was cut short:
      // what came before it is kept.
      if (!ended && in.rdbuf()->sgetc() == std::char_traits<char>::eof()) {
        truncated = true;
        break;
      }
      // A damaged line that does have its line end is an error even if it is the last one.
      r.error = Line(lineNumber) + "not JSON";
      return r;
    }
    // Elements after the third are ignored, but a missing or mistyped one ends the reading, unlike
    // an unknown code, which is only counted.
    if (!e.is_array() || e.size() < 3 || !e[0].is_number() || !e[1].is_string() || !e[2].is_string()) {
      r.error = Line(lineNumber) + "an event is [time, \"code\", \"data\"]";
      return r;
    }
    // The time is taken before the code is looked at, so an event that is then left out still
    // moves the clock and can set the time at which the recording finishes.
    const int64_t at = clock.Take(e[0].get<double>(), lineNumber);
    const std::string& code = e[1].get_ref<const std::string&>();
    const std::string& data = e[2].get_ref<const std::string&>();
    if (code == "o")
      replay->Output(at, data);
    else if (code == "i")
      replay->Input(at, data);
    else if (code == "m")
      replay->Marker(at, data);
    else if (code == "r") {
      if (!replay->Resize(data)) ++badResizes;
    } else
      ++unknownCodes;
    // Counts each well-formed event, those of unknown kinds and bad resizes included.
    ++r.events;
  }
  r.recording = replay->Finish(clock.Last());
  if (truncated)
    warnings.push_back(Line(lineNumber) + "the recording is cut short inside this line; the events before it are taken");
  clock.Warn(warnings);
  // Speaks only of resize events; a header larger than the screen was told by CropWarning before
  // the replay. A header of 80 x 24 and a resize to 120x40 give this warning alone.
  if (replay->maxCols_ > 80 || replay->maxRows_ > 25)
    warnings.push_back("the terminal grew to " + std::to_string(replay->maxCols_) + " x " +
                       std::to_string(replay->maxRows_) + " cells; the frames show an 80 x 25 window of it");
  if (unknownCodes > 0) warnings.push_back(std::to_string(unknownCodes) + " event(s) of unknown kinds were left out");
  if (badResizes > 0) warnings.push_back(std::to_string(badResizes) + " resize event(s) without a COLSxROWS size were left out");
  if (replay->skippedKeys() > 0)
    warnings.push_back(std::to_string(replay->skippedKeys()) + " input(s) that are no key of the PC were left out");
  // This has to come after Finish, whose result replaces the whole recording. The reader's
  // warnings go in front of those it already holds.
  r.recording.warnings.insert(r.recording.warnings.begin(), warnings.begin(), warnings.end());
  r.ok = true;
  return r;
}

}  // namespace recording
