/*
 * Takes a set of runtime section files apart into TOML source that builds to the same bytes. A
 * first pass finds where the frames of each file start, so that links can be written as labels; a
 * second walk then writes each frame as text. That text is parsed and built again in memory, and
 * record or menu bytes that come out different are added as patches before the frame goes to the
 * output. The screen before the current frame is carried along, also from one file to the next, so
 * the frames have to be written in file order. The command around this checks its arguments first
 * and goes through a whole-file write when a source file is named.
 */
#include "loomer/commands/unbuild.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "loomer/build/build.h"
#include "loomer/commands/check.h"
#include "loomer/commands/subcommands.h"
#include "loomer/commands/whole_file.h"
#include "loomer/model/frame_keys.h"
#include "loomer/model/names.h"
#include "loomer/runtime/frame_walk.h"
#include "loomer/runtime/presentation_writer.h"
#include "loomer/runtime/screen_store.h"
#include "loomer/sources/toml/source_reading.h"
#include "pc/cp437.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace loomer {
namespace {

using namespace runfile;
using Patch = std::vector<std::pair<int, uint8_t>>;
// Past this many changed cells a whole screen reads better than pieces.
constexpr int kChangesWrittenWhole = 400;
// Each entry is an offset into the record and the byte that the runtime file holds there. Both
// lists are empty on a frame's first pass, and stay so when its named keys already give the right
// bytes.
struct FramePatches {
  Patch record, menu;
};

// A TOML basic string. Just the quote and the backslash are escaped, so a"b becomes "a\"b"; TOML
// takes no raw control characters here, so callers have to pass text without them.
std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Space, quote, backslash and bytes outside printable ASCII become numbers: 65 gives "A" in
// quotes, 32 gives 32.
std::string CharOrNumber(uint8_t v) {
  if (v > 32 && v < 127 && v != '"' && v != '\\') return Quote(std::string(1, static_cast<char>(v)));
  return std::to_string(v);
}

// The scan code counts only when the character is 0. A scan byte dropped here is not lost: if the
// builder stores another value, the record patch brings the file's byte back.
std::string KeyOfPair(uint8_t ch, uint8_t scan) {
  return Quote(KeyName(pc::KeyStroke{ch, ch == 0 ? scan : uint8_t{0}}));
}

// A multi-line block for a grid: literal unless the text holds '''.
std::string Block(const std::vector<std::string>& lines) {
  // TOML drops the newline right after the opening quotes, so the first grid line can start on a
  // line of its own.
  std::string body;
  for (const std::string& l : lines) body += l + "\n";
  if (body.find("'''") == std::string::npos) return "'''\n" + body + "'''";
  // The basic form needs its escapes. With each quote escaped, no run of three can end the block
  // early.
  std::string esc;
  for (char c : body) {
    if (c == '"' || c == '\\') esc += '\\';
    esc += c;
  }
  return "\"\"\"\n" + esc + "\"\"\"";
}

// Only blanks at the end of a row and empty rows at the bottom go. Empty rows between others stay,
// since a line's place in the block is its row on the screen. A grid of nothing but spaces ends up
// empty, and WriteScreen then leaves its key out.
void TrimGrid(std::vector<std::string>& lines) {
  for (std::string& l : lines) {
    size_t end = l.find_last_not_of(' ');
    l = end == std::string::npos ? "" : l.substr(0, end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

// Legend letters, most used colour first.
std::string LegendLetter(size_t i) {
  // Space is not in the list because in the colour grid it stands for a cell whose colour attr or
  // a fill already gives. Quotes and the backslash are kept out too, as they would need escapes.
  static const std::string kAscii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-/:;<=>?@^_~";
  if (i < kAscii.size()) return std::string(1, kAscii[i]);
  std::string out;
  // The list above holds 81 letters, so index 81 becomes U+0100 and index 82 U+0101. With 256
  // colours at most, the code points stay below U+01B0.
  pc::AppendUtf8(out, static_cast<char32_t>(0x100 + (i - kAscii.size())));
  return out;
}

// A rectangle of one colour, written as a fill: one line where the colour
// grid would take a letter a cell on every row it covers.
struct ColourFill {
  // Columns and rows count from 1, and right and bottom are inside the rectangle: 1, 1, 80, 1 is
  // the whole top row.
  int left, top, right, bottom;
  uint8_t attr;
};
constexpr int kFillCells = 48;  // below this a fill's line is longer than the letters

// Rectangles of one colour other than `common`, from the top left, each as
// wide and then as deep as its colour goes. `under` is left with each
// cell's colour as attr and the fills make it.
std::vector<ColourFill> ColourFills(const std::array<uint8_t, pc::kScreenBytes>& s, uint8_t common,
                                    std::array<uint8_t, pc::kScreenCells>& under) {
  // A cell is two bytes, the character and then its colour.
  auto attr = [&](int col, int row) { return s[CellOffset(col, row) + 1]; };
  std::array<bool, pc::kScreenCells> covered{};
  under.fill(common);
  std::vector<ColourFill> fills;
  for (int row = 1; row <= pc::kScreenRows; ++row)
    for (int col = 1; col <= pc::kScreenCols; ++col) {
      const uint8_t a = attr(col, row);
      if (a == common || covered[pc::CellIndex(col, row)]) continue;
      // The width is settled on the top row alone. Rows are then added only while all of that
      // width has the colour and is free, so a next row that is one cell short ends the rectangle.
      int right = col;
      while (right < pc::kScreenCols && attr(right + 1, row) == a && !covered[pc::CellIndex(right + 1, row)]) ++right;
      int bottom = row;
      // One wrong cell sets whole to false, which ends the loop over the columns and the one over
      // the rows.
      for (bool whole = true; whole && bottom < pc::kScreenRows;) {
        for (int c = col; c <= right && whole; ++c)
          whole = attr(c, bottom + 1) == a && !covered[pc::CellIndex(c, bottom + 1)];
        if (whole) ++bottom;
      }
      // A rectangle that is too small is not marked as covered, so its cells can still become part
      // of another one further on; otherwise they get letters. 12 by 4 cells make 48 and are kept,
      // 47 by 1 are not.
      if ((right - col + 1) * (bottom - row + 1) < kFillCells) continue;
      fills.push_back({col, row, right, bottom, a});
      for (int r = row; r <= bottom; ++r)
        for (int c = col; c <= right; ++c) {
          // Marking the cells keeps the fills from overlapping, so the order in which they are
          // applied does not change the result.
          covered[pc::CellIndex(c, r)] = true;
          under[pc::CellIndex(c, r)] = a;
        }
    }
  return fills;
}

// Writes a whole screen as keys: the commonest colour as attr, large areas as fills, the colours
// left over as letters in a grid, and characters without a glyph as numbered cells. Keys that
// would hold nothing are left out.
void WriteScreen(const std::array<uint8_t, pc::kScreenBytes>& s, std::ostream& o) {
  int counts[256] = {};
  for (int i = 0; i < pc::kScreenCells; ++i) ++counts[s[i * 2 + 1]];
  // On a tie max_element gives the first, so the lowest colour number wins and the same screen
  // gives the same source each time.
  const int common = static_cast<int>(std::max_element(counts, counts + 256) - counts);
  std::array<uint8_t, pc::kScreenCells> under{};
  const std::vector<ColourFill> fills = ColourFills(s, static_cast<uint8_t>(common), under);
  // The grid's letters are for the cells that attr and the fills leave in
  // another colour, the most used first.
  int gridCounts[256] = {};
  // Only cells that attr and the fills get wrong are counted. A colour that its fills cover
  // completely therefore takes no letter.
  for (int i = 0; i < pc::kScreenCells; ++i)
    if (s[i * 2 + 1] != under[i]) ++gridCounts[s[i * 2 + 1]];
  std::vector<int> order;
  for (int a = 0; a < 256; ++a)
    if (gridCounts[a] > 0) order.push_back(a);
  // With 10 cells of colour 7 and 40 of colour 30, colour 30 becomes a and 7 becomes b. The sort
  // is stable, so equal counts keep the order of their colour numbers.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return gridCounts[a] > gridCounts[b]; });
  std::map<int, std::string> letterOf;
  for (size_t i = 0; i < order.size(); ++i) letterOf[order[i]] = LegendLetter(i);

  std::vector<std::string> text(25), colours(25);
  std::vector<std::string> cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const uint8_t ch = s[CellOffset(col, row)];
      const uint8_t attr = s[CellOffset(col, row) + 1];
      if (auto g = GlyphOf(ch))
        text[row - 1] += *g;
      else {
        // The space holds the column, so the characters after it stay in place. The byte itself
        // goes into cells as column, row, character and colour.
        text[row - 1] += ' ';
        cells.push_back("[" + std::to_string(col) + ", " + std::to_string(row) + ", " + std::to_string(ch) + ", " +
                        std::to_string(attr) + "]");
      }
      // This is the same test that filled gridCounts, so each colour looked up here has its letter
      // and the lookup adds no empty entry to the map.
      colours[row - 1] += attr == under[pc::CellIndex(col, row)] ? std::string(" ") : letterOf[attr];
    }
  // Trimming has to wait until the loops are done, because they reach the lines by row number.
  TrimGrid(text);
  TrimGrid(colours);
  o << "attr = " << Quote(ColourName(static_cast<uint8_t>(common))) << "\n";
  if (!fills.empty()) {
    o << "fill = [\n";
    for (const ColourFill& f : fills)
      o << "  { rect = [" << f.left << ", " << f.top << ", " << f.right << ", " << f.bottom
        << "], attr = " << Quote(ColourName(f.attr)) << " },\n";
    o << "]\n";
  }
  if (!letterOf.empty()) {
    o << "legend = {";
    bool first = true;
    // Going through order and not through the map lists the letters as they were given out, the
    // most used colour first.
    for (int a : order) {
      o << (first ? " " : ", ") << Quote(letterOf[a]) << " = " << Quote(ColourName(static_cast<uint8_t>(a)));
      first = false;
    }
    o << " }\n";
  }
  if (!text.empty()) o << "screen = " << Block(text) << "\n";
  if (!colours.empty()) o << "colours = " << Block(colours) << "\n";
  if (!cells.empty()) {
    o << "cells = [";
    for (size_t i = 0; i < cells.size(); ++i) o << (i ? ", " : "") << cells[i];
    o << "]\n";
  }
}

// The cells that differ from `before`, as pieces of text of one colour on
// a row, and cells without a glyph by number.
void WriteChanges(const std::array<uint8_t, pc::kScreenBytes>& before,
                  const std::array<uint8_t, pc::kScreenBytes>& after, std::ostream& o) {
  // Both lists are collected before anything is written, since pieces and numbered cells turn up
  // mixed on a row but each belong under one key.
  std::vector<std::string> puts, cells;
  for (int row = 1; row <= 25; ++row) {
    int col = 1;
    while (col <= 80) {
      const int at = CellOffset(col, row);
      // A cell counts as changed when its character or its colour differs, so a mere change of
      // colour is written with its text again.
      if (before[at] == after[at] && before[at + 1] == after[at + 1]) {
        ++col;
        continue;
      }
      // A changed cell without a glyph cannot stand in a text. It also ends the piece before it,
      // and the next piece starts after it.
      if (!GlyphOf(after[at])) {
        cells.push_back("[" + std::to_string(col) + ", " + std::to_string(row) + ", " + std::to_string(after[at]) +
                        ", " + std::to_string(after[at + 1]) + "]");
        ++col;
        continue;
      }
      const uint8_t attr = after[at + 1];
      const int from = col;
      std::string text;
      // The first cell has already passed these tests, so col moves on by at least one and the
      // outer loop comes to its end. If columns 5 to 7 change in one colour and 8 to 9 in another,
      // the row gives two pieces, at 5 and at 8.
      for (; col <= 80; ++col) {
        const int c = CellOffset(col, row);
        const bool changed = before[c] != after[c] || before[c + 1] != after[c + 1];
        if (!changed || after[c + 1] != attr || !GlyphOf(after[c])) break;
        if (after[c] == '{' || after[c] == '}') text += static_cast<char>(after[c]);  // doubled: a text's escapes
        text += *GlyphOf(after[c]);
      }
      puts.push_back("{ at = [" + std::to_string(from) + ", " + std::to_string(row) + "], text = " + Quote(text) +
                     ", attr = " + Quote(ColourName(attr)) + " }");
    }
  }
  if (!puts.empty()) {
    o << "put = [\n";
    for (const std::string& p : puts) o << "  " << p << ",\n";
    o << "]\n";
  }
  if (!cells.empty()) {
    o << "cells = [";
    for (size_t i = 0; i < cells.size(); ++i) o << (i ? ", " : "") << cells[i];
    o << "]\n";
  }
}

// A cell whose character and colour both differ counts once. Frame compares the sum with
// kChangesWrittenWhole.
int ChangedCells(const std::array<uint8_t, pc::kScreenBytes>& before,
                 const std::array<uint8_t, pc::kScreenBytes>& after) {
  int n = 0;
  for (int i = 0; i < pc::kScreenCells; ++i)
    n += (before[i * 2] != after[i * 2] || before[i * 2 + 1] != after[i * 2 + 1]) ? 1 : 0;
  return n;
}

// How a frame's screen is written so that the builder stores it in the same
// form with the same bytes: whole or as changes to the frame before, in the
// form the builder would pick or the one named, else as the stored bytes.
struct ScreenWriting {
  bool changes = false;  // base = "previous" ("blank" for the first frame)
  bool raw = false;      // screen_data as stored
  // Null means that no form key is written and the builder picks the form itself.
  const char* form = nullptr;
  bool region = false;
  // Holds a rectangle only while region is true.
  ScreenRegion rect;
};

// Anything but C and B comes out as runs, so the caller first checks that the letter is one of the
// three known forms.
const char* FormName(uint8_t form) { return form == 'C' ? "cells" : form == 'B' ? "rows" : "runs"; }

// Tries the ways of writing from the plainest to the most explicit: whole, whole in a named form,
// as changes, as changes in a named form. Each one is really encoded and compared with the stored
// screen, and the first that matches is taken. If none does, the stored bytes are written.
ScreenWriting ChooseScreenWriting(const std::array<uint8_t, pc::kScreenBytes>& before, const DecodedFrame& f) {
  const uint8_t form = f.Record().screenFormLetter();
  auto same = [&](const StoredScreen& s) {
    // Size fields that a form does not read are carried by the record patch.
    if (s.form != form || s.bytes != f.screenBytes) return false;
    // The size is not compared for the rows form, nor the run count for cells and rows.
    // ComputedRecordByte has to make the same distinction, or a difference in such a field would
    // be neither found here nor patched there.
    if (form != 'B' && s.dataSize != f.Record().screenDataSize()) return false;
    return form == 'C' || form == 'B' || s.charRunCount == f.Record().charRunCount();
  };
  ScreenWriting w;
  // The encoders are not tried on a damaged frame; its stored bytes are kept. With changes set the
  // source still names a base for them.
  if (f.result.damaged) {
    w.raw = w.changes = true;
    return w;
  }
  if (same(EncodeScreen(nullptr, f.screen))) return w;
  // A form letter outside the three has no name to write in the source, so the two named attempts
  // are skipped for it.
  const bool named = form == 'C' || form == 'B' || form == kRunLengthForm;
  w.form = named ? FormName(form) : nullptr;
  if (named && same(StoreScreenAs(form, nullptr, f.screen, nullptr))) return w;
  // From here on the screen is tried against the one before it. This stays set if all attempts
  // fail, so raw bytes get a base key as well.
  w.changes = true;
  w.form = nullptr;
  if (same(EncodeScreen(&before, f.screen))) return w;
  if (named) {
    w.form = FormName(form);
    // The forms other than cells are tried with a region, taken from their first four bytes as
    // left, top, right and bottom.
    if (form != 'C' && f.screenBytes.size() >= 4) {
      const ScreenRegion r{f.screenBytes[0], f.screenBytes[1], f.screenBytes[2], f.screenBytes[3]};
      ScreenRegion changed;
      // The stored region may be larger than the changes but has to hold them all: changes in
      // columns 10 to 20 fit a region from 5 to 30, not one from 12 to 30. If ChangedRegion finds
      // no change, any region on the screen fits.
      const bool fits =
          r.left >= 1 && r.right <= 80 && r.top >= 1 && r.bottom <= 25 && r.left <= r.right && r.top <= r.bottom &&
          (!ChangedRegion(&before, f.screen, changed) ||
           (changed.left >= r.left && changed.right <= r.right && changed.top >= r.top && changed.bottom <= r.bottom));
      if (fits && same(StoreScreenAs(form, &before, f.screen, &r))) {
        w.region = true;
        w.rect = r;
        return w;
      }
    } else if (form == 'C' && same(StoreScreenAs(form, &before, f.screen, nullptr))) {
      return w;
    }
  }
  // The name of the last form tried is cleared, since screen_data carries its own form number.
  w.form = nullptr;
  w.raw = true;
  return w;
}

// Writes, for example, record = { "12" = 5 } for byte 12 with the value 5. An empty patch writes
// no key at all, which is what the first pass over a frame relies on.
void WritePatch(const char* key, const Patch& p, std::ostream& o) {
  if (p.empty()) return;
  o << key << " = {";
  for (size_t i = 0; i < p.size(); ++i)
    o << (i ? ", " : " ") << Quote(std::to_string(p[i].first)) << " = " << int(p[i].second);
  o << " }\n";
}

// Record bytes that hold positions or the screen data's layout: the builder
// computes them, so they are compared through labels, not byte by byte.
// Size fields that the frame's screen form does not read are carried as
// they are.
bool ComputedRecordByte(int off, uint8_t form) {
  // For the rows form neither the size nor the run count counts as computed, so both can be
  // patched. For cells only the run count can be, and for runs neither.
  const bool sizeRead = place::kScreenDataSize.Holds(off) && form != 'B';
  const bool runsRead = place::kCharRunCount.Holds(off) && form != 'B' && form != 'C';
  return place::kScreenForm.Holds(off) || sizeRead || runsRead || place::kNextPos.Holds(off) ||
         place::kPrevPos.Holds(off) || place::kNextHotKeyPos.Holds(off);
}

// Where a frame stands among the others of its file, as the walk and the
// file's index tell.
struct FrameContext {
  const SectionRef* file = nullptr;
  const SectionIndex* index = nullptr;
  size_t k = 0;              // the frame's number in the file
  bool last = false;         // the last frame of the file
  int32_t nextInFile = -1;   // where the frame after it starts
  int32_t prevInFile = -1;   // where the frame before it starts
  bool firstPlayed = false;  // the frame the presentation settings live in
};

// Writes one set to one stream. It keeps references to the set, the indexes, the stream and the
// warnings, so these have to outlive it; the indexes stand in the order of the set's sections. One
// object serves one Run, since the screen, the first-frame mark and the fault are not reset.
class Writer {
 public:
  Writer(const SetFiles& set, const std::vector<SectionIndex>& indexes, std::ostream& out,
         std::vector<std::string>& warnings)
      : set_(set), indexes_(indexes), out_(out), warnings_(warnings) {}

  // Returns false when a file does not open, a frame's source does not read back, or the stream
  // fails. Text may already have gone out by then, so a caller that wants all or nothing has to
  // hold the output back until the result is known.
  bool Run(std::string& error) {
    // The presentation settings come from section 0, or from the first file listed when the set
    // has no section 0. The set must hold at least one file.
    const SectionRef* firstFile = set_.Section(0);
    if (firstFile == nullptr) firstFile = &set_.sections[0];
    std::ostringstream p;
    p << "[presentation]\n";
    // Any bytes of the file name, UTF-8 or not, come back the same.
    p << "name = " << Quote(NameSource(std::filesystem::path(set_.base).filename().string())) << "\n";
    {
      // A walk of its own just for the first frame. The main loop opens the file again and starts
      // from its beginning.
      FrameWalk walk;
      if (!walk.Open(*firstFile, error)) return false;
      DecodedFrame f;
      std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
      if (walk.Next(f, screen)) Presentation(f, p);
    }
    presentationText_ = p.str();
    // The settings are parsed once here, before any frame is written, because ReadBack applies
    // them to the frame that they came from.
    presentation_ = toml::parse(presentationText_);
    out_ << "# Taken apart by loomer unbuild.\n\n" << presentationText_;
    for (size_t si = 0; si < set_.sections.size(); ++si) {
      const SectionRef& s = set_.sections[si];
      out_ << "\n[[section]]\nnumber = " << s.number << "\n";
      FrameWalk walk;
      if (!walk.Open(s, error)) return false;
      // A file's first frame is decoded over the last screen of the file before it in the set,
      // which is the screen that base = "previous" then means. Only the first file starts from a
      // blank one.
      std::array<uint8_t, pc::kScreenBytes> screen = before_;
      DecodedFrame f;
      FrameContext ctx;
      ctx.file = &s;
      ctx.index = &indexes_[si];
      while (walk.Next(f, screen)) {
        ctx.last = walk.AtLastFrame();
        // A frame at 500 that takes 120 bytes gives 620. Links compares this with the stored link
        // to see whether next can be left out.
        ctx.nextInFile = f.position + f.result.frameBytes;
        ctx.firstPlayed = &s == firstFile && ctx.k == 0;
        WriteFrame(ctx, f);
        ctx.prevInFile = f.position;
        ++ctx.k;
        // This has to come after WriteFrame, which needs the screen from before the frame both to
        // choose the form and to read the source back.
        before_ = f.screen;
        first_ = false;
      }
      // Stopping early is a warning and not a failure: the frames up to that point are in the
      // source.
      if (!walk.stopReason.empty())
        warnings_.push_back(s.path + ": " + walk.stopReason + " at position " + std::to_string(walk.stopPosition) +
                            "; the bytes after that frame are not taken apart");
    }
    // A fault in one frame does not stop the walk, so it is reported only here, after the
    // remaining frames have been written and their warnings collected.
    if (!fault_.empty()) {
      error = fault_;
      return false;
    }
    // A stream that failed gives false with an empty error, so callers should not count on there
    // being a message.
    return static_cast<bool>(out_);
  }

 private:
  // The frame's source, read back alone as the builder reads it: the
  // record and menu bytes that its names do not give are written again as
  // patches, so that the source builds to the same bytes.
  void WriteFrame(const FrameContext& ctx, const DecodedFrame& f) {
    std::ostringstream text;
    // The first pass has no patches; its text serves to find out which bytes the names alone do
    // not give.
    Frame(ctx, f, {}, text);
    FramePatches patches;
    std::string error;
    if (!ReadBack(ctx, f, text.str(), patches, error)) {
      // A source that would not build the same is not a result to hand on.
      if (fault_.empty()) fault_ = ctx.file->path + " at position " + std::to_string(f.position) + ": " + error;
    } else if (!patches.record.empty() || !patches.menu.empty()) {
      // The second pass gives the same text plus the patch lines, since Frame changes no state of
      // the writer.
      text.str("");
      Frame(ctx, f, patches, text);
    }
    out_ << text.str();
  }

  // Runs the builder's own steps on the text and compares the result with the frame. It returns
  // false when the text does not parse or build, or stores another screen; other differences go
  // into patches. It is const, so it cannot disturb the screen carried between frames.
  bool ReadBack(const FrameContext& ctx, const DecodedFrame& f, const std::string& frameText, FramePatches& patches,
                std::string& error) const {
    // The frame's text opens with [[section.frame]], which hangs under a section. Without this
    // header section would be a plain table, and the lookup by index below would find nothing.
    const std::string chunk = "[[section]]\n" + frameText;
    try {
      const toml::table root = toml::parse(chunk, std::string_view("the frame's source"));
      const toml::table* t = root["section"][0]["frame"][0].as_table();
      if (t == nullptr) {
        error = "the frame's source holds no frame";
        return false;
      }
      const SourceText lines(chunk);
      FrameDraft d;
      ReadFrameFields(*t, lines, d);
      const ScreenImage* start = nullptr;
      // A null start means a whole screen. Otherwise the base key picks the blank screen or the
      // one before, the same two that Frame can name.
      if (auto base = GetString(*t, "base")) start = *base == "blank" ? &blank_ : &before_;
      ArtCache art("");  // unbuild writes no art files
      ReadFrameScreen(*t, ScreenContext{lines, art}, start, d);
      StoreFrameScreen(*t, start, d);
      StoreNextFile(ctx.last, d);
      // The settings live in this frame's record. Without this step their bytes would look
      // different and be written a second time, as patches.
      if (ctx.firstPlayed) ApplyPresentationTo(presentation_["presentation"].as_table(), *t, d);
      // There is no patch for screen data, so any difference here fails the frame.
      if (d.stored.form != f.Record().screenFormLetter() || d.stored.bytes != f.screenBytes) {
        error = "the source written stores other screen data";
        return false;
      }
      const uint8_t form = f.Record().screenFormLetter();
      // The patch takes the file's byte, not the builder's: 5 in the file against 0 built at
      // offset 12 gives the pair 12 and 5.
      for (int off = 0; off < kFrameRecordSize; ++off)
        if (!ComputedRecordByte(off, form) && f.parts.record[off] != d.record[off])
          patches.record.push_back({off, f.parts.record[off]});
      if (f.parts.hasMenuRecord) {
        for (int off = 0; off < kMenuRecordSize; ++off) {
          // Only bytes of an S choice that points at the start of a frame in this file are
          // skipped. Any other target is compared, so its number can be patched.
          if (const int choice = place::ChoiceOfByte(off); choice != 0 && place::ChoiceTarget(choice).Holds(off)) {
            // Targets named by label are positions the builder computes.
            if (f.Menu().choiceAction(choice) == 'S' && ctx.index->Has(f.Menu().choiceTarget(choice))) continue;
          }
          if (f.parts.menuRecord[off] != d.menu[off]) patches.menu.push_back({off, f.parts.menuRecord[off]});
        }
      }
    } catch (const toml::parse_error& e) {
      error = "the source written does not read back: " + std::string(e.description());
      return false;
    } catch (const SourceFault& fault) {
      error = "the source written does not build: " + fault.message;
      return false;
    }
    return true;
  }

 private:
  // Only settings that are switched on are written. The two for Esc are stored as negatives, so a
  // set bit is written as false.
  void Presentation(const DecodedFrame& f, std::ostream& o) {
    const uint8_t show = f.Record().showFlags();
    auto bit = [&](int b) { return (show & (1u << b)) != 0; };
    // One byte holds the exit key, and a flag tells whether it is a character or a scan code.
    const uint8_t code = f.Record().exitKeyCode();
    if (code != 0)
      o << "exit_key = " << (bit(show::kExitKeyExtended) ? KeyOfPair(0, code) : KeyOfPair(code, 0)) << "\n";
    if (bit(show::kRepeat)) o << "repeat = true\n";
    if (bit(show::kKeyClick)) o << "key_click = true\n";
    // A time outside 1 to 99 is not written by name; the record patch of the first frame carries
    // what is then missing.
    if (bit(show::kAutoAdvance) && f.Record().autoSeconds() >= 1 && f.Record().autoSeconds() <= 99)
      o << "auto_advance = " << int(f.Record().autoSeconds()) << "\n";
    if (bit(show::kPageMode)) o << "page_mode = true\n";
    if (bit(show::kNoEscLeaves)) o << "esc_leaves = false\n";
    if (bit(show::kNoEscReturns)) o << "esc_returns = false\n";
  }

  // How many item places the "items" list can say (they are followed only
  // by empty pairs), or -1 when the places must be stored as bytes.
  static int NamedItemPlaces(const DecodedFrame& f) {
    int n = 0;
    const ItemPlacesView places = f.ItemPlaces();
    while (n < kItemPlaces && places.itemStart(n + 1) != 0) ++n;
    // A place has to end by column 80: start 70 with width 11 ends there exactly, width 12 does
    // not fit. After the first start of 0 both numbers have to be 0, or the list could not give
    // the same bytes.
    for (int i = 1; i <= kItemPlaces; ++i) {
      const int start = places.itemStart(i), width = places.itemWidth(i);
      const bool ok = i <= n ? (width >= 1 && start + width - 1 <= 80) : (start == 0 && width == 0);
      if (!ok) return -1;
    }
    return n;
  }

  static bool IsHotKeyFrame(const DecodedFrame& f) {
    return f.Record().hotKeyKind() == 'N' || f.Record().hotKeyKind() == 'R';
  }

  // The builder takes 20 hot keys a section: later hot-key frames are
  // written by their raw bytes, and the chain's defaults keep to the 20.
  static std::vector<int32_t> NamedHotKeys(const FrameContext& ctx) {
    const std::vector<int32_t>& all = ctx.index->hotKeyFrames;
    return std::vector<int32_t>(all.begin(), all.begin() + std::min<size_t>(all.size(), kMaxHotKeys));
  }
  static bool IsNamedHotKeyFrame(const FrameContext& ctx, const DecodedFrame& f) {
    // The binary search, like the upper_bound in Links, needs the index's hot-key positions in
    // ascending order.
    const std::vector<int32_t> named = NamedHotKeys(ctx);
    return IsHotKeyFrame(f) && std::binary_search(named.begin(), named.end(), f.position);
  }

  // Writes one frame as a [[section.frame]] table. Values that a key cannot express are left out
  // and return through the patches. The menu has to come last: in TOML, keys after the header
  // [section.frame.menu] belong to the menu, no longer to the frame.
  void Frame(const FrameContext& ctx, const DecodedFrame& f, const FramePatches& patches, std::ostream& o) {
    const SectionRef& s = *ctx.file;
    const FrameRecordView r = f.Record();
    const uint8_t type = r.frameTypeLetter();
    o << "\n[[section.frame]]\nlabel = " << Quote(FrameLabel(s.number, f.position))
      << "\ntype = " << (type >= 'A' && type <= 'Z' ? CharOrNumber(type) : std::to_string(type)) << "\n";
    if (r.effect() != 0) {
      // Only the transition letters are written as letters; the builder
      // takes any other byte as a number.
      const bool letter = std::string("ABDHLRTVahv").find(static_cast<char>(r.effect())) != std::string::npos;
      o << "effect = " << (letter ? CharOrNumber(r.effect()) : std::to_string(r.effect())) << "\n";
    }
    // With an effect the speed is always written: a source that leaves it
    // out gets loomer's moderate default, not the 0 stored here.
    if (r.effectSpeed() != 0 || r.effect() != 0) o << "effect_speed = " << int(r.effectSpeed()) << "\n";
    // A position of 1, 1 or one off the screen gets no key. If the builder's bytes differ from it,
    // the patch has them.
    if (OnScreen(r.cursorCol(), r.cursorRow()) && !(r.cursorCol() == 1 && r.cursorRow() == 1))
      o << "cursor = [" << int(r.cursorCol()) << ", " << int(r.cursorRow()) << "]\n";
    if (r.Flag19(ff19::kCursorShape)) {
      auto name = CursorShapeName(r.cursorStart(), r.cursorEnd());
      o << "cursor_shape = "
        << (name ? Quote(*name) : "[" + std::to_string(r.cursorStart()) + ", " + std::to_string(r.cursorEnd()) + "]")
        << "\n";
    }
    // The tenths are one decimal digit, so 2 seconds and 5 tenths become 2.5. A value above 9
    // would read as something else and is left to the patch.
    if (r.waitTenths() <= 9 && (r.waitSeconds() != 0 || r.waitTenths() != 0))
      o << "wait = " << int(r.waitSeconds()) << (r.waitTenths() ? "." + std::to_string(r.waitTenths()) : "") << "\n";
    if (r.waitKeyChar() != 0 || r.waitKeyScan() != 0)
      o << "key = " << KeyOfPair(r.waitKeyChar(), r.waitKeyScan()) << "\n";
    Text(f, o);
    if (r.Flag41(ff41::kTypeText)) o << "typed = true\n";
    if (r.Flag19(ff19::kTypeClick)) o << "typing_click = true\n";
    // Modes C and F have keys that take a colour name. Any other mode is written as two numbers,
    // unless mode and colour are both 0.
    const uint8_t mode = r.typeColourMode();
    if (mode == 'C')
      o << "text_attr = " << Quote(ColourName(r.typeAttr())) << "\n";
    else if (mode == 'F')
      o << "text_fg = " << Quote(ColourName(r.typeAttr())) << "\n";
    else if (mode != 0 || r.typeAttr() != 0)
      o << "type_colour_mode = " << int(mode) << "\ntype_attr = " << int(r.typeAttr()) << "\n";
    if (r.fieldLength() != 0 && r.fieldLength() <= 80) o << "field_length = " << int(r.fieldLength()) << "\n";
    // For the types E and O a mode of 0 is written out as well, while other types leave it out.
    const uint8_t edit = r.editMode();
    if (edit == 'E')
      o << "edit_mode = \"overwrite\"\n";
    else if (edit == 'I')
      o << "edit_mode = \"insert\"\n";
    else if (edit == 'A')
      o << "edit_mode = \"append\"\n";
    else if (edit != 0 || type == 'E' || type == 'O')
      o << "edit_mode_code = " << int(edit) << "\n";
    if (r.matchAnyCase() == 1) o << "any_case = true\n";
    Signal(f, o);
    if (type == 'P') Tune(f, o);
    if (IsNamedHotKeyFrame(ctx, f)) {
      o << "hotkey = " << KeyOfPair(r.hotKeyChar(), r.hotKeyScan()) << "\n";
      if (r.hotKeyKind() == 'R') o << "hotkey_action = \"subprogram\"\n";
    } else if (IsHotKeyFrame(f)) {
      o << "hotkey_kind = " << int(r.hotKeyKind()) << "\nhotkey_char = " << int(r.hotKeyChar())
        << "\nhotkey_scan = " << int(r.hotKeyScan()) << "\n";
    }
    if (f.parts.hasHotKeyExtra) {
      o << "hotkey_extra = [";
      for (int i = 0; i < kHotKeyExtraSize; ++i) o << (i ? ", " : "") << int(f.parts.hotKeyExtra[i]);
      o << "]\n";
    }
    // The keys the key table alone describes, as it writes them.
    static const std::vector<const FrameKey*> tableWritten = [] {
      // The list is made once, on the first call, and holds pointers into what FrameKeys()
      // returns. Those entries have to stay in place as long as the program runs.
      std::vector<const FrameKey*> keys;
      for (const FrameKey& k : FrameKeys())
        if (!k.ownWriting) keys.push_back(&k);
      return keys;
    }();
    for (const FrameKey* k : tableWritten) o << TableKeyLine(*k, f.parts.record);
    Links(ctx, f, o);
    const ScreenWriting w = ChooseScreenWriting(before_, f);
    // The first frame of the set has no frame before it, so its base is called blank; before_ is a
    // blank screen at that point.
    if (w.changes) o << "base = " << (first_ ? "\"blank\"" : "\"previous\"") << "\n";
    if (w.form != nullptr) o << "form = " << Quote(w.form) << "\n";
    if (w.region)
      o << "region = [" << w.rect.left << ", " << w.rect.top << ", " << w.rect.right << ", " << w.rect.bottom << "]\n";
    if (w.raw) {
      o << "screen_data = { form = " << int(r.screenFormLetter()) << ", size = " << f.Record().screenDataSize()
        << ", char_runs = " << f.Record().charRunCount() << ", bytes = [";
      for (size_t i = 0; i < f.screenBytes.size(); ++i) o << (i ? ", " : "") << int(f.screenBytes[i]);
      o << "] }\n";
    } else if (!w.changes || ChangedCells(before_, f.screen) > kChangesWrittenWhole) {
      // Reached without a base, or with more than 400 changed cells; exactly 400 are still written
      // as pieces. In the second case the base key stays, so the builder still stores changes even
      // though the source shows the whole screen.
      WriteScreen(f.screen, o);
    } else {
      WriteChanges(before_, f.screen, o);
    }
    // When the places do fit the named list, Menu writes them as items.
    if (f.parts.hasItemPlaces && NamedItemPlaces(f) < 0) {
      o << "item_places = [";
      for (int i = 0; i < kItemPlacesSize; ++i) o << (i ? ", " : "") << int(f.parts.itemPlaces[i]);
      o << "]\n";
    }
    WritePatch("record", patches.record, o);
    WritePatch("menu_record", patches.menu, o);
    if (f.parts.hasMenuRecord && HasMenuRecord(type)) Menu(ctx, f, o);
  }

  void Text(const DecodedFrame& f, std::ostream& o) {
    if (!f.parts.hasText) return;
    const uint8_t type = f.Record().frameTypeLetter();
    const int length = f.Record().textLength();
    const std::vector<uint8_t>& stored = f.storedText;  // length byte first
    const uint8_t lengthByte = stored.empty() ? 0 : stored[0];
    // A quoted text can be used only if the length byte in front of the text agrees with the
    // length in the record, since the source has just the one text to derive both from.
    if (length <= kMaxTextLength && !stored.empty() && lengthByte == length) {
      o << "text = " << Quote(TextToSource(f.parts.text, type == 'E' || type == 'O')) << "\n";
      return;
    }
    if (lengthByte != length) o << "text_length_byte = " << int(lengthByte) << "\n";
    o << "text_bytes = [";
    for (int i = 0; i < length; ++i) {
      // The text starts after its length byte. Positions past the stored bytes are written as 0,
      // so the list has as many entries as the record says: a length of 5 with 3 characters stored
      // gives those 3 and two zeros.
      const size_t p = 1 + static_cast<size_t>(i);
      o << (i ? ", " : "") << int(p < stored.size() ? stored[p] : 0);
    }
    o << "]\n";
  }

  void Signal(const DecodedFrame& f, std::ostream& o) {
    const FrameRecordView r = f.Record();
    const uint8_t type = r.frameTypeLetter();
    const int sound = r.soundValue();
    // The pace byte has several uses: the number of notes in a P frame, the length of a tone, or
    // else the typing speed. This remembers that it has been spoken for, so that it is not written
    // twice.
    bool paceTaken = type == 'P';
    // There is one signal key, so only the first flag found is named. If more are set, the record
    // patch brings the others back.
    if (r.Flag19(ff19::kBell))
      o << "signal = \"bell\"\n";
    else if (r.Flag19(ff19::kDiskTouch))
      o << "signal = \"disk\"\n";
    else if (r.Flag19(ff19::kClick))
      o << "signal = \"click\"\n";
    // A tone needs its frequency: a negative one stays as raw values.
    else if (r.Flag19(ff19::kTone) && sound >= 0)
      o << "signal = \"tone\"\n";
    // The tone's numbers are written even if another signal was named above, since the sound value
    // would otherwise be taken for the time of a bell.
    if (r.Flag19(ff19::kTone) && sound >= 0) {
      o << "tone = [" << sound << ", " << DurationMs(r.pace()) << "]\n";
      paceTaken = true;
    } else if (sound != 0) {
      if (sound == kBellAfterSecond)
        o << "bell_when = \"after 1 second\"\n";
      else if (sound == kBellAfterFrame)
        o << "bell_when = \"after frame\"\n";
      else
        o << "sound_value = " << sound << "\n";
    }
    // Typed text always says its speed, for the same reason.
    const bool typed = r.Flag41(ff41::kTypeText) && f.parts.hasText;
    if (!paceTaken && (r.pace() != 0 || typed)) o << "typing_speed = " << int(r.pace()) << "\n";
  }

  void Tune(const DecodedFrame& f, std::ostream& o) {
    const int notes = f.Record().pace();
    // The list of notes is used only if it gives back the same bytes: the count fits, the slots
    // after the last note are 0, and each duration code survives the way to milliseconds and back.
    // Otherwise the count and both tables are written as numbers.
    bool named = notes <= kTuneNotes;
    for (int i = 0; i < kTuneNotes && named; ++i) {
      const uint8_t code = f.parts.tuneDurations[i];
      if (i >= notes)
        named = code == 0 && f.parts.tuneFrequencies[i] == 0;
      else
        named = DurationCodeFor(DurationMs(code)) == code;
    }
    if (named) {
      o << "tune = [";
      for (int i = 0; i < notes; ++i)
        o << (i ? ", " : "") << "[" << f.parts.tuneFrequencies[i] << ", " << DurationMs(f.parts.tuneDurations[i])
          << "]";
      o << "]\n";
      return;
    }
    o << "pace = " << notes << "\ntune_frequencies = [";
    for (int i = 0; i < kTuneNotes; ++i) o << (i ? ", " : "") << f.parts.tuneFrequencies[i];
    o << "]\ntune_durations = [";
    for (int i = 0; i < kTuneNotes; ++i) o << (i ? ", " : "") << int(f.parts.tuneDurations[i]);
    o << "]\n";
  }

  // Writes the three links of a frame, each only where it differs from the default for its place
  // in the file. A position where a frame starts becomes a label, another one stays a number.
  void Links(const FrameContext& ctx, const DecodedFrame& f, std::ostream& o) {
    const SectionRef& s = *ctx.file;
    const SectionIndex& index = *ctx.index;
    const uint8_t nextFile = f.Record().nextFile();
    const int32_t nextPos = f.Record().nextPos();
    const bool last = ctx.last;
    int32_t built = -1;  // what the builder writes into nextPos for the form chosen
    // Ending is the default for a file's last frame, so it is written only for an earlier one.
    if (nextFile == kNextFileEnd) {
      if (!last) o << "next = \"end\"\n";
    } else if (nextFile != 0) {
      o << "next = { section = " << int(nextFile) << " }\n";
    } else if (nextPos >= 0 && index.Has(nextPos)) {
      built = nextPos;
      // With the next frame starting at 620, a link to 620 is left out and a link to 900 is
      // written. The last frame has no follower to default to, so its link is always written.
      if (last || ctx.nextInFile != nextPos) o << "next = " << Quote(FrameLabel(s.number, nextPos)) << "\n";
    } else {
      o << "next = \"stop\"\n";
    }
    // The forms for end, section and stop give -1. If the file holds another position beside them,
    // next_pos adds it.
    if (built != nextPos) {
      if (nextPos >= 0 && index.Has(nextPos))
        o << "next_pos = " << Quote(FrameLabel(s.number, nextPos)) << "\n";
      else
        o << "next_pos = " << nextPos << "\n";
    }

    const int32_t prevPos = f.Record().prevPos();
    // By default a frame goes back to the one before it in the file, and the first has -1, which
    // the source calls none.
    const int32_t defaultPrev = ctx.k == 0 ? -1 : ctx.prevInFile;
    if (prevPos != defaultPrev) {
      if (prevPos >= 0 && index.Has(prevPos))
        o << "back = " << Quote(FrameLabel(s.number, prevPos)) << "\n";
      else if (prevPos == -1)
        o << "back = \"none\"\n";
      else
        o << "prev_pos = " << prevPos << "\n";
    }

    const int32_t chain = f.Record().nextHotKeyPos();
    // The default chain runs from the first frame to the first named hot key after it, and from
    // each named hot key to the next. With hot keys at 400, 900 and 1500, the frame at 400 is
    // expected to hold 900 and the one at 1500 to hold 0. Other frames are expected to hold 0.
    int32_t defaultChain = 0;
    if (ctx.k == 0 || IsNamedHotKeyFrame(ctx, f)) {
      const std::vector<int32_t> named = NamedHotKeys(ctx);
      auto after = std::upper_bound(named.begin(), named.end(), f.position);
      defaultChain = after == named.end() ? 0 : *after;
    }
    if (chain != defaultChain) {
      // Here 0 means the end of the chain, unlike the link back, where -1 means none. So position
      // 0 is not written as a label.
      if (chain > 0 && index.Has(chain))
        o << "next_hotkey = " << Quote(FrameLabel(s.number, chain)) << "\n";
      else if (chain == 0)
        o << "next_hotkey = \"none\"\n";
      else
        o << "next_hotkey_pos = " << chain << "\n";
    }
  }

  // Writes the menu with the names that its type knows. Fields with values out of range are left
  // out, and the menu patch written before this table carries them.
  void Menu(const FrameContext& ctx, const DecodedFrame& f, std::ostream& o) {
    const SectionRef& s = *ctx.file;
    const MenuTableView m = f.Menu();
    const uint8_t type = f.Record().frameTypeLetter();
    o << "\n[section.frame.menu]\n";
    const int left = m.menuLeft(), top = m.menuTop(), right = m.menuRight(), bottom = m.menuBottom();
    if (type == 'M') {
      // A box needs at least one column and one row inside its frame, and no more rows inside than
      // there are choices: top 5 and bottom 10 leave 4 rows.
      if (left >= 1 && right <= 80 && top >= 1 && bottom <= 25 && right >= left + 2 && bottom >= top + 2 &&
          bottom - top - 1 <= kMenuChoices)
        o << "box = [" << left << ", " << top << ", " << right << ", " << bottom << "]\n";
      // The default choice that goes without saying is 1 for type M and 0 for the other types.
      if (m.defaultChoice() != 1) o << "default = " << int(m.defaultChoice()) << "\n";
    } else {
      if (m.defaultChoice() != 0) o << "default = " << int(m.defaultChoice()) << "\n";
      if (top >= 1 && top <= 25) o << "row = " << top << "\n";
    }
    if (type == 'H') {
      if (left >= 1 && left <= 80 && right >= 1 && right <= 80) o << "span = [" << left << ", " << right << "]\n";
      const int n = NamedItemPlaces(f);
      if (n > 0) {
        o << "items = [";
        for (int i = 0; i < n; ++i)
          o << (i ? ", " : "") << "[" << int(f.ItemPlaces().itemStart(i + 1)) << ", "
            << int(f.ItemPlaces().itemWidth(i + 1)) << "]";
        o << "]\n";
      }
      // The value 1 is padded, 2 is wrap and 3 is both. Anything higher has no name and is left to
      // the patch.
      const uint8_t opts = m.hOptions();
      if (opts >= 2 && opts <= 3) o << "wrap = true\n";
      if (opts == 1 || opts == 3) o << "padded = true\n";
    }
    if (m.stayFlag() == 1) o << "stay = true\n";
    if (m.highlightAttr() != 0) o << "highlight = " << Quote(ColourName(m.highlightAttr())) << "\n";
    std::vector<std::string> choices;
    // The slot that an entry takes if the source does not say. With entries in slots 1, 2 and 5,
    // only the third is written with slot = 5, and 6 is expected next.
    int expected = 1;
    for (int i = 1; i <= kMenuChoices; ++i) {
      const uint8_t key = m.choiceKey(i);
      const uint8_t action = m.choiceAction(i);
      const int32_t target = m.choiceTarget(i);
      if (key == 0 && action == 0 && target == 0) continue;  // a free entry
      std::string c;
      if (key != 0) {
        // A key the builder refuses by name (one this menu never takes) is
        // written as its number.
        auto name = ChoiceKeyProblem(type, key).empty() ? ChoiceKeyName(key) : std::nullopt;
        c += "key = " + (name ? Quote(*name) : std::to_string(key)) + ", ";
      }
      bool targetSaid = false;
      // Remembers how long the text is with the key alone, so that the test below can tell whether
      // an action was added.
      const size_t keyPart = c.size();
      // An S choice whose target is not a frame start here, or an F choice outside 0 to 99, falls
      // through to the general case: its letter as the action and its target as a number.
      if (action == 'S' && target >= 0 && ctx.index->Has(target)) {
        c += "go = " + Quote(FrameLabel(s.number, target)) + ", ";
        targetSaid = true;
      } else if (action == 'F' && target >= 0 && target <= 99) {
        c += "section = " + std::to_string(target) + ", ";
        targetSaid = true;
      } else if (action == 'X') {
        c += "action = \"exit\", ";
      } else if (action == 'Q') {
        c += "action = \"quit\", ";
      } else if (action > 32 && action < 127 && action != '"' && action != '\\') {
        c += "action = " + Quote(std::string(1, static_cast<char>(action))) + ", ";
      }
      // A choice whose action no name says is refused by the builder: the
      // menu patch carries its bytes instead.
      if (c.size() == keyPart) continue;
      if (!targetSaid && target != 0) c += "target = " + std::to_string(target) + ", ";
      if (i != expected) c = "slot = " + std::to_string(i) + ", " + c;
      expected = i + 1;
      // Each part ends in a comma and a space, so the last two characters go. At least one part is
      // there, as an entry without an action was skipped above.
      c.resize(c.size() - 2);
      choices.push_back("{ " + c + " }");
    }
    if (!choices.empty()) {
      o << "choices = [\n";
      for (const std::string& c : choices) o << "  " << c << ",\n";
      o << "]\n";
    }
  }

  const SetFiles& set_;
  const std::vector<SectionIndex>& indexes_;
  std::ostream& out_;
  std::vector<std::string>& warnings_;
  std::string presentationText_;
  // Only the first is kept, because later frames may be written over the screen of the one that
  // failed.
  std::string fault_;  // the first frame whose source does not read back the same
  toml::table presentation_;
  // The screen before the frame being written, in file order.
  const std::array<uint8_t, pc::kScreenBytes> blank_ = BlankScreen();
  std::array<uint8_t, pc::kScreenBytes> before_ = BlankScreen();
  // True only until the first frame of the whole set is written, not again for each file.
  bool first_ = true;
};

}  // namespace

// Section 3 and position 900 give s3-900. The same function makes a frame's label and the links to
// it, so both change together.
std::string FrameLabel(int section, int32_t position) {
  return "s" + std::to_string(section) + "-" + std::to_string(position);
}

bool UnbuildSet(const SetFiles& set, std::ostream& out, std::vector<std::string>& warnings, std::string& error) {
  // Links are written as labels where a frame starts there: a first walk of
  // each file finds where its frames start.
  std::vector<SectionIndex> indexes(set.sections.size());
  // All files are indexed before the writer starts, so a failure here comes before any output.
  for (size_t i = 0; i < set.sections.size(); ++i)
    if (!IndexSection(set.sections[i], indexes[i], error)) return false;
  return Writer(set, indexes, out, warnings).Run(error);
}

// Has no result code: a failure shows up only as one more warning, and the text returned may then
// be incomplete.
std::string UnbuildSource(const RuntimeSet& set, std::vector<std::string>& warnings) {
  std::ostringstream out;
  std::string error;
  if (!UnbuildSet(FilesOf(set), out, warnings, error)) warnings.push_back(error);
  return out.str();
}

// Returns 0 when the source was written and 2 for wrong arguments, a set that is not found, or a
// failed write.
int CommandUnbuild(const Args& args, std::ostream& out, std::ostream& err) {
  constexpr const char* kUsage =
      "Usage: loomer unbuild NAME [-o SOURCE]   (without -o the source goes to standard output)\n";
  std::string name, output;
  for (size_t i = 0; i < args.size(); ++i) {
    // An -o without a value after it falls through to the usage text, as do a second name and an
    // unknown option.
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size())
      output = args[++i];
    else if (name.empty() && !args[i].empty() && args[i][0] != '-')
      name = args[i];
    else {
      err << kUsage;
      return 2;
    }
  }
  if (name.empty()) {
    err << kUsage;
    return 2;
  }
  SetFiles set;
  std::string error;
  if (!FindRuntimeSet(name, set, error)) {
    err << "loomer unbuild: " << error << "\n";
    return 2;
  }
  // A file without a first frame has nothing to take apart, and a source
  // made of it would not build: nothing is written.
  for (const SectionRef& s : set.sections)
    if (const std::string why = NoFirstFrame(s.sizeBytes); !why.empty()) {
      err << "loomer unbuild: " << s.path << " at byte 0: " << why << "; nothing written\n";
      return 2;
    }
  // loomer only reads runtime files: a source is never written over one.
  if (!output.empty()) {
    std::error_code ec;
    const std::string file = std::filesystem::path(output).filename().string();
    // Looks for .! before the last two characters, so talk.!01 is refused whether or not it
    // belongs to this set.
    bool sectionFile = file.size() >= 4 && file[file.size() - 4] == '.' && file[file.size() - 3] == '!';
    // Catches an output path that leads to one of the set's files under another name, such as a
    // link. With an error code, a path that does not exist yet counts as different and does not
    // throw.
    for (const SectionRef& s : set.sections)
      sectionFile = sectionFile || std::filesystem::equivalent(output, s.OpenPath(), ec);
    if (sectionFile) {
      err << "loomer unbuild: " << output << " is a section file name; write the source to a .toml file\n";
      return 2;
    }
  }
  std::vector<std::string> warnings;
  if (output.empty()) {
    // Here the text goes straight to standard output, so part of it may already be out when an
    // error is reported.
    const bool done = UnbuildSet(set, out, warnings, error);
    for (const std::string& w : warnings) err << "loomer unbuild: " << w << "\n";
    if (!done && !error.empty()) err << "loomer unbuild: " << error << "\n";
    return done && out ? 0 : 2;
  }
  // A failure leaves no half source.
  const WholeFileResult w =
      WriteWholeFile(output, [&](std::ostream& f, std::string& why) { return UnbuildSet(set, f, warnings, why); });
  for (const std::string& warning : warnings) err << "loomer unbuild: " << warning << "\n";
  // A message from taking the set apart comes first; the system's reason is used when the writing
  // itself failed.
  if (!w.written) {
    err << "loomer unbuild: "
        << (!w.writerError.empty() ? w.writerError
                                   : "cannot write " + output + ": " +
                                         (w.systemReason.empty() ? std::string("unknown error") : w.systemReason))
        << "\n";
    return 2;
  }
  out << "wrote " << output << "\n";
  return 0;
}

// Gives other code the same whole-screen keys that unbuild writes. No table header is written, so
// the caller has to place them inside a table.
void WriteScreenSource(const std::array<uint8_t, pc::kScreenBytes>& screen, std::ostream& out) {
  WriteScreen(screen, out);
}

}  // namespace loomer
