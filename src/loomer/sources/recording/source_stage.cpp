/*
 * Turns a finished recording into the text of a presentation. PlanFrames groups the shots into
 * frames, folding echoed keys into typed text, and gives each frame its label, type and wait.
 * FindSharedRows then looks for rows that are equal on all those frames. WriteRecordingSource runs
 * both and writes the header, the layers and the frames in that order, leaving the cells to the
 * caller's ScreenWriter. Frames refer to shots by index, so they are only valid with the recording
 * they were planned from.
 */
#include "loomer/sources/recording/source_stage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

#include "loomer/model/names.h"
#include "pc/screen_geometry.h"

namespace recording {
namespace {

constexpr int kDefaultTypingSpeed = 83;  // the builder's own default
constexpr size_t kLongestText = 80;

int At(int col, int row) { return pc::CellOffset(col, row); }

bool Printable(pc::KeyStroke key) { return key.ch >= 0x20 && key.ch != 0x7F && key.ch != 0xFF; }

// The milliseconds of a timed wait for `ms` of the recording.
double Scaled(int64_t ms, const StageOptions& o) {
  // The cap comes before the speed: a gap of 10 s with maxWaitMs 4000 and speed 2 becomes 2 s.
  // maxWaitMs must not be negative, as std::clamp needs its bounds in order.
  const double capped = static_cast<double>(std::clamp<int64_t>(ms, 0, o.maxWaitMs));
  return capped / (o.speed > 0 ? o.speed : 1.0);
}

// Halves go away from zero: 1250 ms is 13 tenths.
int64_t RoundToTenths(double ms) { return std::llround(ms / 100.0); }

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A marker's text as a label: letters, digits, '-' and '_'.
std::string LabelFrom(const std::string& text) {
  // Each run of other characters becomes one '-', with none at the start: "Step 2: run!" gives
  // "Step-2-run". Text with no usable character gives "", which PlanFrames replaces by a numbered
  // label.
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_')
      out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '-')
      out += '-';
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.substr(0, 40);
}

// Blank means spaces in attribute 0x07; an empty row in another colour still counts as content.
bool BlankRow(const Screen& s, int row) {
  for (int col = 1; col <= pc::kScreenCols; ++col)
    if (s[At(col, row)] != ' ' || s[At(col, row) + 1] != 0x07) return false;
  return true;
}

bool SameRow(const Screen& a, const Screen& b, int row) {
  return std::equal(a.begin() + At(1, row), a.begin() + At(1, row) + pc::kScreenCols * 2, b.begin() + At(1, row));
}

// A row a layer can hold: every character has a glyph in the source.
bool WritableRow(const Screen& s, int row) {
  for (int col = 1; col <= pc::kScreenCols; ++col)
    if (!loomer::GlyphOf(s[At(col, row)])) return false;
  return true;
}

std::string CursorShapeText(const pc::CursorState& c) {
  // The hidden bit is tested first, since it is set on top of a start line that would otherwise be
  // taken as part of the shape.
  if (c.startLine & 0x20) return "hidden";
  if (auto name = loomer::CursorShapeName(c.startLine, c.endLine)) return *name;
  return "[" + std::to_string(c.startLine) + ", " + std::to_string(c.endLine) + "]";
}

}  // namespace

// True when the only change from one screen to the next is ch at the old cursor cell and the
// cursor one step on. The attribute of that cell may differ, and PlanFrames picks the new one up.
bool IsEcho(const Shot& before, const Shot& after, uint8_t ch) {
  const int col = before.cursor.col, row = before.cursor.row;
  if (after.cursor.row != row) return false;
  // In the last column the cursor has to stay where it is; a program that wraps to the next row
  // fails the row test above.
  if (after.cursor.col != std::min(col + 1, pc::kScreenCols)) return false;
  if (after.cells[At(col, row)] != ch) return false;
  for (int i = 0; i < pc::kScreenBytes; i += 2) {
    if (i == At(col, row)) continue;
    if (before.cells[i] != after.cells[i] || before.cells[i + 1] != after.cells[i + 1]) return false;
  }
  return true;
}

// Inverts the pause formula: 90 ms per character gives 100 - 30 = 70, and anything from 300 ms up
// gives 0.
int TypingSpeedFor(double msPerChar) {
  // The pause after each character is (100 - speed) x 3 ms.
  const long speed = 100 - std::lround(msPerChar / 3.0);
  return static_cast<int>(std::clamp<long>(speed, 0, 100));
}

std::string TimeText(int64_t ms) {
  if (ms < 0) ms = 0;
  char text[40];
  // 754321 ms reads 12:34.321. There is no hours field, so minutes run on past 59.
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

// Works in two passes, because a frame's wait depends on when the next frame starts. The first
// pass takes shots i to j into one frame, which shows shot i and types the rest.
std::vector<PlannedFrame> PlanFrames(const Recording& rec, const StageOptions& options) {
  std::vector<PlannedFrame> frames;
  const std::vector<Shot>& shots = rec.shots;
  std::vector<size_t> ends;  // the shot whose key (or time) ends each frame
  std::set<std::string> labels;
  for (size_t i = 0; i < shots.size();) {
    PlannedFrame f;
    f.shot = i;
    f.atMs = shots[i].atMs;
    // Keys the program echoed as they came: the frame's typed text.
    size_t j = i;
    std::vector<int64_t> keyTimes;
    // A prompt ended by 'd', the same with "d" ended by 'i', and with "di" ended by Enter make one
    // frame: it types "di", and j stops at the third shot, whose Enter ends the frame. At
    // kLongestText characters the run stops and the next key ends the frame instead.
    while (j + 1 < shots.size() && shots[j].key && Printable(*shots[j].key) && f.typed.size() < kLongestText &&
           IsEcho(shots[j], shots[j + 1], shots[j].key->ch)) {
      f.typed += static_cast<char>(shots[j].key->ch);
      keyTimes.push_back(shots[j].keyAtMs);
      ++j;
    }
    if (!f.typed.empty()) {
      // The average is over the gaps between keys: keys at 0, 120 and 240 ms give 120 ms, which is
      // speed 60 when options.speed is 1. A single key has no gap and takes the default speed.
      const double perChar = keyTimes.size() > 1 ? static_cast<double>(keyTimes.back() - keyTimes.front()) /
                                                       static_cast<double>(keyTimes.size() - 1)
                                                 : -1;
      f.typingSpeed = perChar < 0 ? kDefaultTypingSpeed : TypingSpeedFor(perChar / options.speed);
      // The colour the echo came in, where it is not the colour under it.
      const Shot& end = shots[j];
      const int row = shots[i].cursor.row;
      // The cell of the first typed character decides the colour for the whole text.
      const uint8_t attr = end.cells[At(shots[i].cursor.col, row) + 1];
      if (attr != shots[i].cells[At(shots[i].cursor.col, row) + 1]) f.typedAttr = attr;
    }
    // Labels: the marker's, else shotN; never the same twice.
    // A marker on any of the screens the frame takes in is the frame's.
    std::string marker;
    for (size_t k = i; k <= j && marker.empty(); ++k) marker = shots[k].marker;
    f.marker = marker;
    std::string label = LabelFrom(marker);
    // A second marker "intro" becomes "shotN", with N the frame's number. As a marker may itself
    // read "shot3", dashes are added until the label is new.
    if (label.empty() || labels.count(label)) label = "shot" + std::to_string(frames.size() + 1);
    while (labels.count(label)) label += "-";
    labels.insert(label);
    f.label = label;
    // The key of the last shot taken in; the keys before it are already in the typed text.
    const std::optional<pc::KeyStroke> key = shots[j].key;
    if (key && options.waits != WaitKind::kTimed) {
      f.type = 'A';
      // 'S' waits for one named key. A key whose name is only a scan code stays 'A', for which no
      // key is written.
      if (options.waits == WaitKind::kKeys && loomer::KeyName(*key).rfind("scan:", 0) != 0) {
        f.type = 'S';
        f.key = key;
      }
    }
    frames.push_back(f);
    ends.push_back(j);
    i = j + 1;
  }
  // Timed waits from the times the frames came, on one timeline, so that
  // rounding to tenths never adds up.
  double timeline = 0;
  // The timeline runs in scaled milliseconds, and a wait is the difference of its rounded ends.
  // Three gaps of 140 ms end at 140, 280 and 420, so the waits are 1, 2 and 1 tenths; rounding
  // each gap alone would lose one.
  for (size_t k = 0; k < frames.size(); ++k) {
    const bool last = k + 1 == frames.size();
    if (last && options.waits != WaitKind::kTimed && frames[k].type == 'T') frames[k].type = 'A';
    // The last frame has no successor, so it lasts to the end of the recording, and at least a
    // second before cap and speed apply.
    const int64_t until = last ? std::max<int64_t>(rec.endMs, frames[k].atMs + 1000) : frames[k + 1].atMs;
    const double next = timeline + Scaled(until - frames[k].atMs, options);
    if (frames[k].type == 'T') {
      // Typing uses up part of the frame's time and is taken off the wait: 10 characters at speed
      // 83 take 510 ms, or 5 tenths. Where typing takes longer than the gap, the wait is 0.
      const int64_t typingMs = static_cast<int64_t>(frames[k].typed.size()) *
                               (frames[k].typingSpeed >= 100 ? 0 : (100 - frames[k].typingSpeed) * 3);
      frames[k].waitTenths =
          static_cast<int>(std::clamp<int64_t>(RoundToTenths(next) - RoundToTenths(timeline) -
                                                   RoundToTenths(static_cast<double>(typingMs)),
                                               0, 2550));
    }
    // Moves on for frames ended by a key too, so the timeline covers the whole recording.
    timeline = next;
  }
  return frames;
}

// Finds runs of rows that can be written once as a layer. Only the shot each frame shows is
// compared, not the ones folded into its typed text, hence the separate test for typing.
std::vector<SharedRows> FindSharedRows(const Recording& rec, const std::vector<PlannedFrame>& frames) {
  std::vector<SharedRows> out;
  if (frames.size() < 2) return out;
  // The extra entries 0 and kScreenRows + 1 stay false, so looking at row - 1 and last + 1 below
  // needs no bounds check.
  std::vector<bool> shared(pc::kScreenRows + 2, false);
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    const Screen& first = rec.shots[frames[0].shot].cells;
    bool same = !BlankRow(first, row) && WritableRow(first, row);
    for (size_t k = 1; k < frames.size() && same; ++k) same = SameRow(first, rec.shots[frames[k].shot].cells, row);
    // Typing onto the row would be hidden under the layer.
    for (size_t k = 0; k < frames.size() && same; ++k)
      if (!frames[k].typed.empty() && rec.shots[frames[k].shot].cursor.row == row) same = false;
    shared[row] = same;
  }
  for (int row = 1; row <= pc::kScreenRows; ++row) {
    // Only the top row of a run starts a layer. Shared rows 1, 2, 3 and 25 give "rows1-3" and
    // "row25".
    if (!shared[row] || shared[row - 1]) continue;
    int last = row;
    while (shared[last + 1]) ++last;
    SharedRows r;
    r.first = row;
    r.last = last;
    r.name = row == last ? "row" + std::to_string(row) : "rows" + std::to_string(row) + "-" + std::to_string(last);
    out.push_back(r);
  }
  return out;
}

// Keeps the first eight ASCII letters and digits in capitals: "my demo-2.cast" gives "MYDEMO2C".
std::string PresentationNameFrom(const std::string& text) {
  std::string name;
  for (unsigned char c : text)
    if (std::isalnum(c) && c < 0x80 && name.size() < 8) name += static_cast<char>(std::toupper(c));
  return name.empty() ? "DEMO" : name;
}

StageSummary WriteRecordingSource(const Recording& rec, const StageOptions& options, const ScreenWriter& writeScreen,
                                  std::ostream& out) {
  StageSummary summary;
  const std::vector<PlannedFrame> frames = PlanFrames(rec, options);
  const std::vector<SharedRows> layers = FindSharedRows(rec, frames);
  out << "# " << (options.origin.empty() ? std::string("A terminal session") : options.origin)
      << ", as a presentation made by loomer.\n"
      << "# Each frame is a screen that settled, with its time in the recording; keys the\n"
      << "# program echoed are typed text, and the key that ended a screen is its wait.\n";
  if (!rec.title.empty()) out << "# The program's window title: " << Quote(rec.title) << "\n";
  out << "\n[presentation]\nname = " << Quote(options.name) << "\n";
  for (const SharedRows& l : layers) {
    out << "\n# Rows " << l.first << " to " << l.last << " look the same on every frame.\n";
    out << "[[layer]]\nname = " << Quote(l.name) << "\nrow = " << l.first << "\nrows = " << (l.last - l.first + 1)
        << "\n";
    // The writer takes a whole screen, so the layer's rows are moved to the top of a blank one;
    // the "row" written above says where they belong.
    Screen strip;
    for (int i = 0; i < pc::kScreenCells; ++i) {
      strip[i * 2] = ' ';
      strip[i * 2 + 1] = 0x07;
    }
    const Screen& from = rec.shots[frames[0].shot].cells;
    for (int row = l.first; row <= l.last; ++row)
      std::copy_n(from.begin() + At(1, row), pc::kScreenCols * 2, strip.begin() + At(1, row - l.first + 1));
    writeScreen(strip, out);
    ++summary.layers;
  }
  out << "\n[[section]]\n";
  for (const PlannedFrame& f : frames) {
    const Shot& shot = rec.shots[f.shot];
    out << "\n# " << f.label << ": at " << TimeText(f.atMs) << " in the recording";
    if (!f.marker.empty()) out << " (marker " << Quote(f.marker) << ")";
    out << "\n[[section.frame]]\nlabel = " << Quote(f.label) << "\ntype = \"" << f.type << "\"\n";
    if (f.type == 'S') out << "key = " << Quote(loomer::KeyName(*f.key)) << "\n";
    // The wait is held in tenths, so 37 is written as 3.7 without floating point.
    if (f.type == 'T') out << "wait = " << f.waitTenths / 10 << "." << f.waitTenths % 10 << "\n";
    if (!f.typed.empty()) {
      out << "text = " << Quote(loomer::TextToSource(f.typed, false)) << "\ntyped = true\ntyping_speed = "
          << f.typingSpeed << "\n";
      if (f.typedAttr) out << "text_attr = " << Quote(loomer::ColourName(*f.typedAttr)) << "\n";
      ++summary.typedTexts;
    }
    // A shape without a name comes as a list in brackets and must stay unquoted; names are quoted.
    out << "cursor = [" << shot.cursor.col << ", " << shot.cursor.row << "]\ncursor_shape = "
        << (CursorShapeText(shot.cursor).front() == '[' ? CursorShapeText(shot.cursor)
                                                         : Quote(CursorShapeText(shot.cursor)))
        << "\n";
    if (!layers.empty()) {
      out << "layers = [";
      for (size_t i = 0; i < layers.size(); ++i) out << (i ? ", " : "") << Quote(layers[i].name);
      out << "]\n";
    }
    // Works on a copy, as the recording is const. Rows that a layer supplies are blanked, so their
    // content is written only once.
    Screen cells = shot.cells;
    for (const SharedRows& l : layers)
      for (int row = l.first; row <= l.last; ++row)
        for (int col = 1; col <= pc::kScreenCols; ++col) {
          cells[At(col, row)] = ' ';
          cells[At(col, row) + 1] = 0x07;
        }
    writeScreen(cells, out);
    ++summary.frames;
  }
  return summary;
}

}  // namespace recording
