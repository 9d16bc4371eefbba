// The builder: presentation settings, sections, labels and positions, then
// the bytes of every section file.
#include "loomer/build/build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string_view>

#include "loomer/model/names.h"
#include "loomer/runtime/presentation_writer.h"
#include "loomer/runtime/section_files.h"
#include "loomer/sources/toml/source_chunks.h"
#include "loomer/sources/toml/source_reading.h"
#include "pc/host_files.h"
#include "pc/screen_geometry.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"

namespace loomer {
namespace {

using namespace runfile;

// Only the last part of the path counts, and ".toml" is dropped only when something stands before
// it: "shows/intro.toml" gives "intro", while a file called just ".toml" keeps its whole name.
std::string StemOf(const std::string& sourceName) {
  std::string base = std::filesystem::path(sourceName).filename().string();
  if (base.size() > 5 && base.substr(base.size() - 5) == ".toml") base.resize(base.size() - 5);
  return base;
}

// All three bytes are written even when p is null, so whatever the record held is replaced by
// zeros. Zero flags mean that Esc both leaves and returns: those two settings default to true and
// are stored as their negation, so a bit is set only when the source turns one off.
void ApplyPresentation(const toml::table* p, FrameRecordEdit record) {
  uint8_t show = 0;
  uint8_t exitCode = 0;
  uint8_t autoSeconds = 0;
  if (p != nullptr) {
    // The exit key lands in one byte that can hold either a character or a scan code. The extended
    // flag tells them apart, so the flag and the scan code must be set together; a character is
    // stored in upper case with the flag clear.
    if (const toml::node* k = Find(*p, "exit_key")) {
      const pc::KeyStroke key = KeyOf(*k);
      if (key.ch == 27)
        exitCode = 0;  // 0 is how the file says Esc
      else if (key.ch != 0)
        exitCode = UpperKey(key.ch);
      else {
        exitCode = key.scan;
        show |= 1u << show::kExitKeyExtended;
      }
    }
    if (GetBool(*p, "repeat", false)) show |= 1u << show::kRepeat;
    if (GetBool(*p, "key_click", false)) show |= 1u << show::kKeyClick;
    // The range keeps the value within the one byte it is stored in. Giving 0 is the same as
    // leaving the key out: the flag stays clear and the seconds stay 0.
    if (auto s = GetInt(*p, "auto_advance", 0, 99); s && *s > 0) {
      show |= 1u << show::kAutoAdvance;
      autoSeconds = static_cast<uint8_t>(*s);
    }
    if (GetBool(*p, "page_mode", false)) show |= 1u << show::kPageMode;
    if (!GetBool(*p, "esc_leaves", true)) show |= 1u << show::kNoEscLeaves;
    if (!GetBool(*p, "esc_returns", true)) show |= 1u << show::kNoEscReturns;
  }
  record.SetShowFlags(show);
  record.SetExitKeyCode(exitCode);
  record.SetAutoSeconds(autoSeconds);
}

}  // namespace

// ApplyPresentation overwrites all three bytes, so what the frame's own fields put there has to be
// saved first and then put back for each raw key that is given. A frame with only exit_key_code
// keeps that byte and takes its flags and seconds from the presentation.
void ApplyPresentationTo(const toml::table* presentation, const toml::table& table, FrameDraft& f) {
  const FrameRecordEdit r = f.Record();
  const uint8_t keep[3] = {r.showFlags(), r.exitKeyCode(), r.autoSeconds()};
  ApplyPresentation(presentation, r);
  // Raw values of the frame win over the presentation's names.
  if (Find(table, "show_flags")) r.SetShowFlags(keep[0]);
  if (Find(table, "exit_key_code")) r.SetExitKeyCode(keep[1]);
  if (Find(table, "auto_seconds")) r.SetAutoSeconds(keep[2]);
}

namespace {

// A change outside the stored rectangle would never be shown.
void RegionHoldsTheChanges(const toml::table& table, const FrameDraft& d, const ScreenImage* before) {
  // The region is dereferenced unchecked, so the caller must have made sure that one is set.
  const ScreenRegion& r = *d.storeRegion;
  // With nothing to compare against, every cell counts as changed, so no smaller region could pass
  // the loop below. Testing it here gives a message about the missing base instead of one about a
  // single cell.
  if (before == nullptr && (r.left != 1 || r.top != 1 || r.right != 80 || r.bottom != 25))
    Fail(*Find(table, "region"),
         "without a base the frame stores its whole screen, so its region is [1, 1, 80, 25]; "
         "give base = \"previous\" (or a label) to store the changes in a smaller one");
  // Columns and rows count from 1 and the region includes its edges. A cell is two bytes, and a
  // difference in either makes it changed. The first offender in row order is reported: with a
  // region of columns 10 to 20, a change at column 21 of a row inside it fails.
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      const size_t o = static_cast<size_t>(CellOffset(col, row));
      const bool changed = before == nullptr || (*before)[o] != d.screen[o] || (*before)[o + 1] != d.screen[o + 1];
      if (changed && (col < r.left || col > r.right || row < r.top || row > r.bottom))
        Fail(*Find(table, "region"),
             "the cell at column " + std::to_string(col) + ", row " + std::to_string(row) +
                 " changes but lies outside the region, so it would never be shown: widen the region to hold it");
    }
}

}  // namespace

// The stored form is settled in one of three ways: the form the frame asks for, the encoder's
// choice, or, for a raw screen without such a form, what d.stored already holds. The record's
// form, size and run count are copied from d.stored afterwards in all three cases, so they agree
// with the data. The screen must be final by now, layers included.
void StoreFrameScreen(const toml::table& table, const ScreenImage* start, FrameDraft& d) {
  if (d.storeForm) {
    if (d.storeRegion) RegionHoldsTheChanges(table, d, start);
    d.stored = StoreScreenAs(*d.storeForm, start, d.screen, d.storeRegion ? &*d.storeRegion : nullptr);
  } else if (!d.rawScreen) {
    d.stored = EncodeScreen(start, d.screen);
  }
  d.Record().SetScreenForm(d.stored.form);
  d.Record().SetScreenDataSize(d.stored.dataSize);
  d.Record().SetCharRunCount(d.stored.charRunCount);
}

namespace {

// Thrown when the source is laid out in a way the piece-by-piece reading
// does not follow (a header it cannot place, a piece that does not read by
// itself, a base it did not foresee): the build starts again on the whole
// text, which gives every fault in the words and the order it always had.
struct ReadWhole {};

// The lines of the source, each with its line end, from the start again
// when rewound.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual bool Next(std::string_view& line) = 0;
  virtual void Rewind() = 0;
  // The whole text (storage holds it when it is not in memory already).
  virtual std::string_view Whole(std::string& storage) = 0;
  // Why reading stopped before the end (an errno), or 0.
  virtual int Error() const { return 0; }
};

// Holds only a view of the text, so the string behind it must outlive the object and every line
// handed out.
class TextLines final : public LineSource {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) override {
    if (at_ >= text_.size()) return false;
    // A last line without a line end is still a line: "a\nb" gives "a\n", then "b", then false. An
    // empty text gives no lines at all.
    const size_t nl = text_.find('\n', at_);
    const size_t end = nl == std::string_view::npos ? text_.size() : nl + 1;
    line = text_.substr(at_, end - at_);
    at_ = end;
    return true;
  }
  void Rewind() override { at_ = 0; }
  std::string_view Whole(std::string&) override { return text_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// A file read in blocks: a line stays valid until the next one is asked for.
class FileLines final : public LineSource {
 public:
  // Takes over the descriptor and closes it when destroyed, which is why the class cannot be
  // copied: two owners would close it twice.
  explicit FileLines(int fd) : fd_(fd) {}
  ~FileLines() override { ::close(fd_); }
  FileLines(const FileLines&) = delete;
  FileLines& operator=(const FileLines&) = delete;

  // Looks for a line end in what is buffered; when there is none, it drops the part already handed
  // out and reads another block behind the rest, so a line longer than a block just makes the
  // buffer grow. The erase and the resize are what end the life of the line given before.
  bool Next(std::string_view& line) override {
    for (;;) {
      const size_t nl = buffer_.find('\n', at_);
      // The second half of the test hands out the rest of the file as a last line when it has no
      // line end, but only once reading is over; before that the rest may be just the start of a
      // longer line.
      if (nl != std::string::npos || (ended_ && at_ < buffer_.size())) {
        const size_t end = nl == std::string::npos ? buffer_.size() : nl + 1;
        line = std::string_view(buffer_).substr(at_, end - at_);
        at_ = end;
        return true;
      }
      if (ended_) return false;
      buffer_.erase(0, at_);
      at_ = 0;
      const size_t had = buffer_.size();
      buffer_.resize(had + kBlock);
      const ssize_t got = ::read(fd_, buffer_.data() + had, kBlock);
      // An interrupted read brought no data, so the space made for it has to go again, or its zero
      // bytes would be taken for text.
      if (got < 0 && errno == EINTR) {
        buffer_.resize(had);
        continue;
      }
      // A failed read ends the lines just as the end of the file does, and Next gives no sign of
      // the difference. Callers have to ask Error() before they take what they got for the whole
      // source.
      if (got < 0) error_ = errno;
      buffer_.resize(had + static_cast<size_t>(got > 0 ? got : 0));
      if (got <= 0) ended_ = true;
    }
  }
  // The error is kept on purpose of the interface: Error() still tells of a failure in an earlier
  // pass after a later one has started.
  void Rewind() override {
    ::lseek(fd_, 0, SEEK_SET);
    buffer_.clear();
    at_ = 0;
    ended_ = false;
  }
  // Each line is copied before the next is asked for, because Next may move or free the buffer the
  // view points into.
  std::string_view Whole(std::string& storage) override {
    Rewind();
    storage.clear();
    std::string_view line;
    while (Next(line)) storage.append(line);
    return storage;
  }
  int Error() const override { return error_; }

 private:
  static constexpr size_t kBlock = 1 << 20;
  int fd_;
  std::string buffer_;
  size_t at_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// A section as the reader goes through it (the writer keeps its own
// place in it).
struct SectionRun {
  int number = 0;
  const toml::node* where = nullptr;
  const toml::table* defaults = nullptr;
  // Null when the frames are not in the parsed head; ReadPieces then hands them to ReadFrame one
  // at a time.
  const toml::array* inlineFrames = nullptr;
  // Known before the first frame is read, from Cut or from the inline list, because the writer is
  // told it at the start of the section and a layer may show it as the number of pages.
  int frameCount = 0;
  // Also the index in the section that the next frame will get.
  int framesSeen = 0;
};

// One attempt at a build, good for a single Run. Read in pieces, Cut goes over the lines once, the
// head is parsed alone, and ReadPieces goes over them again, parsing one frame at a time; read
// whole, one parsed tree holds everything and StartSection walks the frames. Both ways meet in
// ReadFrame. Faults are recorded by step in fault_, which the writer shares, and Doing(step) says
// whether work of that step still goes on.
class Builder {
 public:
  Builder(LineSource& lines, const std::string& sourceName, bool whole, bool keepPlaces,
          const LabelSink* onLabel = nullptr)
      : lines_(lines), sourceName_(sourceName), whole_(whole), keepPlaces_(keepPlaces), onLabel_(onLabel) {}

  const std::vector<std::string>& Inputs() const { return art_.Inputs(); }

  // Builds into the sink that sinkFor gives for the presentation's name
  // (called once, when the head reads without a fault). Throws the first
  // fault, or ReadWhole.
  template <typename SinkFor>
  void Run(BuildResult& out, SinkFor&& sinkFor) {
    out_ = &out;
    std::string wholeText;
    if (whole_) {
      const std::string_view text = lines_.Whole(wholeText);
      root_ = toml::parse(text, sourceName_);
      text_ = SourceText(text);
    } else {
      Cut();
      try {
        root_ = toml::parse(head_, sourceName_);
      } catch (const toml::parse_error&) {
        // The head is the source with its frames taken out, so a parse error in it is not reported
        // from here: parsing the whole text gives the message and the place.
        throw ReadWhole{};
      }
      text_.Add(root_.source().path, head_, headRuns_);
    }
    const PlacesScope places(text_);
    const DefaultsScope scope(defaults_);
    try {
      ReadHead(out);
    } catch (const SourceFault& f) {
      Note(kFields, f);
    }
    // Without a fault-free head there is no name to rely on, so no sink is asked for. sinkFor can
    // run once in each attempt, and so it must start afresh when called again.
    if (fault_.Step() == 0) writer_.SetSink(&sinkFor(out.name));
    if (whole_) {
      for (size_t i = 0; i < sectionCount_ && Doing(kFields); ++i) StartSection(i);
    } else {
      ReadPieces();
    }
    // Has to come before the test for faults: links to later frames are settled only here, and the
    // writer records into the same fault_.
    CloseLinks();
    if (fault_.Step() != 0) throw fault_.Fault();
    if (keepPlaces_)
      for (const LabelTable::Entry& e : labels_.Entries())
        out.labels[std::string(labels_.Name(e))] = {writer_.SectionNumber(e.section), e.position};
    // The labels are passed on only after a run without faults, past the last point where
    // ReadWhole can be thrown, so a listener is never told of labels from an attempt that is then
    // repeated.
    if (onLabel_ != nullptr)
      for (const LabelTable::Entry& e : labels_.Entries())
        (*onLabel_)(labels_.Name(e), writer_.SectionNumber(e.section), e.position);
    for (const SourceFault& w : fieldWarnings_) out.warnings.push_back({sourceName_, w.line, w.column, w.message});
    for (const SourceFault& w : art_.Warnings()) out.warnings.push_back({sourceName_, w.line, w.column, w.message});
  }

 private:
  bool Doing(int step) const { return fault_.Doing(step); }
  void Note(int step, const SourceFault& f, uint64_t order = 0) { fault_.Note(step, f, order); }

  // The source cut at its headers: the head (every line outside the
  // frames, with the source line each run of it stands for), the number of
  // frames of each section and the labels frames name as their base.
  void Cut() {
    HeaderFinder finder;
    // inFrame says that the line belongs to a frame and stays out of the head. inFrameOwn says
    // that it stands directly under the frame's own header; below the header of one of its parts,
    // a "base" key would belong to another table.
    bool inFrame = false, inFrameOwn = false;
    int line = 0, headLines = 0, lastHeadLine = -1;
    std::string_view l;
    while (lines_.Next(l)) {
      ++line;
      switch (finder.Next(l)) {
        case SourceLineKind::kUnsure: throw ReadWhole{};
        case SourceLineKind::kSectionHeader:
          inFrame = false;
          framesPerSection_.push_back(0);
          break;
        case SourceLineKind::kHeadHeader: inFrame = false; break;
        case SourceLineKind::kFrameHeader:
          if (framesPerSection_.empty()) throw ReadWhole{};
          inFrame = inFrameOwn = true;
          ++framesPerSection_.back();
          break;
        case SourceLineKind::kFramePartHeader:
          if (!inFrame) throw ReadWhole{};
          inFrameOwn = false;
          break;
        case SourceLineKind::kText:
          // The hints only decide which screens are kept. One too many costs the memory of a
          // screen; one too few makes ReadScreen throw ReadWhole.
          if (inFrame && inFrameOwn && finder.LineStartedFree())
            if (auto base = BaseOfLine(l)) baseHints_.insert(std::string(*base));
          break;
      }
      if (inFrame) continue;
      if (lastHeadLine != line - 1) headRuns_.push_back({headLines + 1, line});
      head_.append(l);
      ++headLines;
      lastHeadLine = line;
    }
    if (!finder.Closed()) throw ReadWhole{};
    // Happens only for a source with no lines, since a frame is accepted only after a section
    // header, which is itself a head line.
    if (headRuns_.empty()) headRuns_.push_back({1, 1});
    size_t frames = 0;
    for (int n : framesPerSection_) frames += static_cast<size_t>(n);
    // A frame has at most one label, so the number of frames is enough room for all of them.
    labels_.Reserve(frames);
  }

  // The frames, each read by itself as the source goes.
  void ReadPieces() {
    // The second pass over the same lines, with a fresh finder, so each line is classed as it was
    // in Cut. Only one frame's text and tree are held at a time, which keeps memory from growing
    // with the number of frames.
    lines_.Rewind();
    HeaderFinder finder;
    std::string piece;
    bool inFrame = false;
    int line = 0, pieceLine = 0;
    size_t section = 0;
    // section has already moved past the current one when a piece ends, hence the minus one. The
    // function must run before StartSection, so that the last frame of a section is read before
    // the next section begins.
    auto endPiece = [&] {
      if (inFrame) ReadPiece(piece, pieceLine, section - 1);
      piece.clear();
      inFrame = false;
    };
    std::string_view l;
    while (lines_.Next(l)) {
      ++line;
      switch (finder.Next(l)) {
        case SourceLineKind::kSectionHeader:
          endPiece();
          // The section is counted even when it is no longer started, so that the index keeps step
          // with the headers.
          if (Doing(kFields)) StartSection(section);
          ++section;
          break;
        case SourceLineKind::kHeadHeader: endPiece(); break;
        case SourceLineKind::kFrameHeader:
          endPiece();
          inFrame = true;
          pieceLine = line;
          break;
        // Text and the headers of a frame's parts simply go on into the piece. A line the finder
        // is unsure of has already made Cut give up.
        default: break;
      }
      if (inFrame) piece.append(l);
    }
    // No header follows the last frame, so its piece is ended here.
    endPiece();
  }

  void ReadPiece(const std::string& piece, int firstLine, size_t section) {
    toml::table root;
    try {
      root = toml::parse(piece, sourceName_);
    } catch (const toml::parse_error&) {
      throw ReadWhole{};
    }
    // A piece that starts with [[section.frame]] parses into a table "section" holding a list
    // "frame" of one table. Anything beside that shape means that the cut does not match the
    // structure of the source.
    const toml::table* s = root.size() == 1 ? root.get_as<toml::table>("section") : nullptr;
    const toml::array* list = s != nullptr && s->size() == 1 ? s->get_as<toml::array>("frame") : nullptr;
    const toml::table* frame = list != nullptr && list->size() == 1 ? list->get_as<toml::table>(0) : nullptr;
    if (frame == nullptr) throw ReadWhole{};
    // Tested only after the parse, so that a piece that does not parse still leads to the whole
    // reading when another fault has been recorded already. A section that failed to start has no
    // entry in sections_, and its frames are passed over.
    if (!Doing(kFields) || section >= sections_.size()) return;
    text_.Add(frame->source().path, piece, {{1, firstLine}});
    // Takes the piece's text out again on every way out, exceptions included. It refers into root,
    // which is declared earlier and so is destroyed later.
    struct Drop {
      SourceText& text;
      const toml::source_path_ptr& path;
      ~Drop() { text.Remove(path); }
    } drop{text_, frame->source().path};
    ReadFrame(*frame, sections_[section]);
  }

  // The result refers into the parsed tree, and SectionRun and the presentation's defaults keep
  // its address, so root_ must stay as it is for the rest of the run.
  const toml::table& ReadDefaults(const toml::node& node, const char* what) {
    const toml::table& t = TableOf(node, what);
    CheckFrameKeys(t, what);
    if (const toml::node* l = t.get("label")) Fail(*l, "a label names one frame; it cannot be a default");
    return t;
  }

  void ReadHead(BuildResult& out) {
    CheckKeys(root_, {"presentation", "defaults", "layer", "section"}, "the presentation source");
    out.name = StemOf(sourceName_);
    bool namedInSource = false;
    if (const toml::node* p = Find(root_, "presentation")) {
      presentation_ = &TableOf(*p, "[presentation]");
      CheckKeys(*presentation_,
                {"name", "exit_key", "repeat", "key_click", "auto_advance", "page_mode", "esc_leaves", "esc_returns"},
                "[presentation]");
      if (auto n = GetString(*presentation_, "name")) {
        std::string bytes, error;
        if (!NameBytes(*n, bytes, error)) Fail(*Find(*presentation_, "name"), error);
        if (const std::string problem = PresentationNameProblem(bytes); !problem.empty())
          Fail(*Find(*presentation_, "name"), "\"name\": " + problem);
        out.name = bytes;
        namedInSource = true;
      }
    }
    // The name taken from the file is checked only when the source gives none, so a file name that
    // makes no valid name does no harm once [presentation] has a name.
    if (!namedInSource)
      if (const std::string problem = PresentationNameProblem(out.name); !problem.empty())
        FailAt(0, 0,
               "the source names no presentation, and its file name gives the name \"" + NameSource(out.name) +
                   "\": " + problem + "; give the name in [presentation] as name = \"...\"");
    name_ = out.name;
    if (const toml::node* d = Find(root_, "defaults")) presentationDefaults_ = &ReadDefaults(*d, "[defaults]");
    ReadLayers();
    const toml::node* secs = Find(root_, "section");
    if (secs == nullptr) Fail(root_, "the presentation has no [[section]]");
    // [section], or [[section.frame]] with no [[section]] above it, makes a
    // table of it.
    if (secs->is_table())
      Fail(*secs,
           "\"section\" is a table here, not a list of sections: write [[section]] (two brackets) above "
           "each section's [[section.frame]] tables");
    sectionList_ = &ArrayOf(*secs, "\"section\" (write [[section]])");
    if (sectionList_->empty()) Fail(*secs, "the presentation has no [[section]]");
    sectionCount_ = sectionList_->size();
    // StartSection uses its index for both the parsed list and framesPerSection_, so the two must
    // count the same sections.
    if (!whole_ && sectionCount_ != framesPerSection_.size()) throw ReadWhole{};
    ForeseeBases();
    // The presentation settings live in the first frame the player reads:
    // section 0's, else the first section's.
    int next = 0;
    // Numbers the sections the way StartSection will, without reporting faults, which are left to
    // it. For sections numbered 5, none and 0 it sees 5, 6 and 0 and picks the third. When no
    // section gets number 0, firstSection_ stays at the first one in the source.
    for (size_t i = 0; i < sectionCount_; ++i) {
      const toml::table* st = sectionList_->get_as<toml::table>(i);
      const toml::node* n = st != nullptr ? st->get("number") : nullptr;
      const int number = n != nullptr && n->is_integer() ? static_cast<int>(n->as_integer()->get()) : next;
      if (number == 0) {
        firstSection_ = i;
        break;
      }
      next = number + 1;
    }
  }

  // The labels frames name as their base, whose screens are kept for them.
  void ForeseeBases() {
    // Read whole, this finds the bases of all frames in the tree. Read in pieces, the frames are
    // missing from it and Cut has noted theirs; the defaults of the presentation and of the
    // sections are found here in both cases.
    auto note = [&](const toml::table* t) {
      const toml::node* b = t != nullptr ? t->get("base") : nullptr;
      if (b != nullptr && b->is_string()) baseHints_.insert(b->as_string()->get());
    };
    note(presentationDefaults_);
    for (const toml::node& sn : *sectionList_) {
      const toml::table* st = sn.as_table();
      if (st == nullptr) continue;
      if (const toml::node* d = st->get("defaults")) note(d->as_table());
      if (const toml::node* f = st->get("frame"); f != nullptr && f->is_array())
        for (const toml::node& fn : *f->as_array()) note(fn.as_table());
    }
  }

  void ReadLayers() {
    const toml::node* list = Find(root_, "layer");
    if (list == nullptr) return;
    for (const toml::node& node : ArrayOf(*list, "\"layer\" (write [[layer]])")) {
      LayerDef layer = ReadLayer(TableOf(node, "a layer"), Context());
      // Each layer is compared with those before it, so the fault points at the second one and
      // names the line of the first.
      for (const LayerDef& other : layers_)
        if (other.name == layer.name)
          Fail(*Find(*layer.table, "name"), "the layer \"" + layer.name + "\" is given twice (first on line " +
                                                std::to_string(PlaceOf(Find(*other.table, "name")->source()).first) +
                                                ")");
      layers_.push_back(layer);
    }
  }

  ScreenContext Context() { return ScreenContext{text_, art_, nullptr}; }

  // Checks a section, gives it its number and opens it in the writer. Frames present in the tree
  // are then read at once; otherwise the function returns and ReadPieces brings them.
  void StartSection(size_t index) {
    const toml::node& node = *sectionList_->get(index);
    SectionRun run;
    try {
      const toml::table& st = TableOf(node, "a section");
      CheckKeys(st, {"number", "defaults", "frame"}, "a section");
      if (const toml::node* dn = Find(st, "defaults"))
        run.defaults = &ReadDefaults(*dn, "a section's [section.defaults]");
      run.where = &node;
      run.number = nextNumber_;
      // Without a number the section follows the one before it in the source, not the highest so
      // far: after 7 and 3 comes 4.
      if (auto n = GetInt(st, "number", 0, 99)) run.number = static_cast<int>(*n);
      if (!numbers_.insert(run.number).second) Fail(node, "section " + std::to_string(run.number) + " is given twice");
      nextNumber_ = run.number + 1;
      const toml::node* fl = Find(st, "frame");
      // With frames found by Cut, a "frame" key in the head as well would be a second source of
      // frames for the section, so the whole text is read instead. A section without frame headers
      // may still hold an inline list, which is handled below like a whole reading.
      if (!whole_ && framesPerSection_[index] > 0) {
        if (fl != nullptr) throw ReadWhole{};
        run.frameCount = framesPerSection_[index];
      } else {
        if (fl == nullptr) Fail(node, "section " + std::to_string(run.number) + " has no [[section.frame]]");
        run.inlineFrames = &ArrayOf(*fl, "\"frame\" (write [[section.frame]])");
        if (run.inlineFrames->empty()) Fail(*fl, "section " + std::to_string(run.number) + " has no frames");
        run.frameCount = static_cast<int>(run.inlineFrames->size());
      }
    } catch (const SourceFault& f) {
      Note(kFields, f);
      return;
    }
    sections_.push_back(run);
    writer_.BeginSection(run.number, run.frameCount);
    // The reference holds through the loop because sections_ grows only in StartSection, which
    // ReadFrame does not call.
    SectionRun& s = sections_.back();
    if (s.inlineFrames == nullptr) return;
    for (const toml::node& fnode : *s.inlineFrames) {
      if (!Doing(kFields)) return;
      const toml::table* t = nullptr;
      try {
        t = &TableOf(fnode, "a frame");
      } catch (const SourceFault& f) {
        Note(kFields, f);
        return;
      }
      ReadFrame(*t, s);
    }
  }

  // One frame: its fields, its screen, its place and links, its bytes.
  void ReadFrame(const toml::table& t, SectionRun& s) {
    // Counts through all the sections, so it tells which of two frames comes first anywhere in the
    // presentation. It is also the key into kept_.
    const int32_t frameIndex = framesRead_++;
    // s must be an element of sections_, as its index is worked out from its address.
    const size_t sectionIndex = static_cast<size_t>(&s - sections_.data());
    std::vector<const toml::table*> chain;
    // The section's defaults go in before the presentation's. The entry is keyed by the address of
    // the table and must be gone when the frame is done: the table of a later piece may get the
    // same address.
    if (s.defaults != nullptr) chain.push_back(s.defaults);
    if (presentationDefaults_ != nullptr) chain.push_back(presentationDefaults_);
    if (!chain.empty()) defaults_[&t] = chain;
    struct Forget {
      DefaultsMap& map;
      const toml::table* t;
      ~Forget() { map.erase(t); }
    } forget{defaults_, &t};

    FrameDraft d;
    d.sectionIndex = static_cast<int>(sectionIndex);
    d.indexInSection = s.framesSeen++;
    try {
      ReadFrameFields(t, text_, d);
      for (SourceFault& w : KeysItsTypeIgnores(t, runfile::FrameRecordView(d.record).frameTypeLetter()))
        fieldWarnings_.push_back(std::move(w));
      // The label is entered before the screen is read. A frame that names itself as its base
      // therefore finds its own entry and gets the message about bases that come before.
      if (!d.label.empty()) {
        if (const LabelTable::Entry* first = labels_.Find(d.label))
          Fail(*Find(t, "label"), "the label \"" + d.label + "\" is given twice (first on line " +
                                      std::to_string(first->line) + "); labels name one frame each");
        LabelTable::Entry& e = labels_.Add(d.label);
        e.frame = frameIndex;
        e.section = d.sectionIndex;
        e.line = PlaceOf(Find(t, "label")->source()).first;
      }
    } catch (const SourceFault& f) {
      Note(kFields, f);
      return;
    }
    // After a fault in a screen the fields of the later frames are still read, with no more
    // screens made.
    if (!Doing(kScreens)) return;
    try {
      ReadScreen(t, d, frameIndex);
    } catch (const SourceFault& f) {
      Note(kScreens, f);
      return;
    }
    // Only now, because during ReadScreen the start screen may be previous_ itself.
    previous_ = d.screen;
    // Keeping every screen would not do for long sources: 80 by 25 cells of two bytes are 4000
    // bytes, or 4 GB for a million frames. So only the screens of labels that some frame may build
    // on are kept.
    if (!d.label.empty() && baseHints_.count(d.label)) kept_[frameIndex] = d.screen;

    // Its place in the section file.
    writer_.Place(d);
    // The settings go into the record before Emit hands the frame to the writer. firstSection_ was
    // worked out in ReadHead for this reason: the frame may be done with before the later sections
    // have been started.
    if (sectionIndex == firstSection_ && d.indexInSection == 0 && Doing(kSettings)) {
      try {
        ApplyPresentationTo(presentation_, t, d);
      } catch (const SourceFault& f) {
        Note(kSettings, f);
      }
    }
    if (Doing(kLinks)) writer_.Link(d);
    writer_.Emit(d);
    if (keepPlaces_) out_->framePositions[s.number].push_back(d.position);
    writer_.Advance(d);
  }

  void ReadScreen(const toml::table& t, FrameDraft& d, int32_t frameIndex) {
    // Stays null for a frame without a base, which then stores its whole screen. "blank" and
    // "previous" are tested before the labels, so a frame labelled with either word cannot be
    // reached as a base.
    const ScreenImage* start = nullptr;
    if (const toml::node* b = Find(t, "base")) {
      const std::string& label = StringOf(*b, "\"base\"");
      if (label == "blank") {
        // Changes to the screen the player starts with.
        start = &Blank();
      } else if (label == "previous") {
        // "previous" reaches across sections: the first frame of a later section builds on the
        // last frame of the one before, and only the very first frame has none.
        if (frameIndex == 0) Fail(*b, "the first frame has no previous frame");
        start = &previous_;
      } else {
        const LabelTable::Entry* e = labels_.Find(label);
        if (e == nullptr) {
          // A label of a later frame, or none: which, the end tells.
          unplacedBase_ = label;
          // The message is left empty and filled in by CloseLinks, once all labels are known; the
          // place of the fault is already right.
          Fail(*b, "");
        }
        if (e->frame >= frameIndex) Fail(*b, "a base must be a frame that comes before this one");
        auto it = kept_.find(e->frame);
        if (it == kept_.end()) throw ReadWhole{};
        start = &it->second;
      }
    }
    ReadFrameScreen(t, Context(), start, d);
    // A raw screen gets no layers. For the others they are drawn before the screen is stored, so
    // what they draw becomes part of the frame's own changes.
    if (!d.rawScreen) DrawLayers(t, d);
    StoreFrameScreen(t, start, d);
  }

  static const ScreenImage& Blank() {
    static const ScreenImage blank = [] {
      ScreenImage b;
      for (size_t c = 0; c < static_cast<size_t>(pc::kScreenCells); ++c) {
        b[c * pc::kCellBytes] = ' ';
        b[c * pc::kCellBytes + 1] = 0x07;  // light grey on black
      }
      return b;
    }();
    return blank;
  }

  // The layers a frame names, drawn over its screen in that order.
  void DrawLayers(const toml::table& t, FrameDraft& d) {
    const toml::node* names = Find(t, "layers");
    if (names == nullptr) return;
    const SectionRun& section = sections_[static_cast<size_t>(d.sectionIndex)];
    std::string title;
    if (const toml::node* n = Find(t, "title")) {
      title = StringOf(*n, "\"title\"");
      if (title.find('\n') != std::string::npos) Fail(*n, "a title is one line");
    }
    // Pages count from 1: the first of 12 frames shows page 1 of 12. The total is right from the
    // first frame on, since frameCount was set before any frame was read.
    const Placeholders values = {{"label", d.label},
                                 {"title", title},
                                 {"section", std::to_string(section.number)},
                                 {"page", std::to_string(d.indexInSection + 1)},
                                 {"pages", std::to_string(section.frameCount)},
                                 {"name", name_}};
    for (const toml::node& n : ArrayOf(*names, "\"layers\"")) {
      const std::string& name = StringOf(n, "a layer's name");
      const LayerDef* layer = nullptr;
      std::vector<std::string> known;
      // All names are gathered, not just the match, to give DidYouMean something to choose from
      // when the name is unknown.
      for (const LayerDef& l : layers_) {
        if (l.name == name) layer = &l;
        known.push_back(l.name);
      }
      if (layer == nullptr)
        Fail(n, "there is no [[layer]] named \"" + name + "\"" + DidYouMean(name, known) +
                    (known.empty() ? std::string(" (the source has no [[layer]])") : std::string()));
      DrawLayer(*layer, Context(), values, d.screen);
    }
  }

  // The base that named no frame before it, and the links to frames that
  // came later.
  void CloseLinks() {
    // The message is replaced only while the recorded fault is one of a screen; a fault of another
    // step keeps its own words. A label that is known by now belongs to a later frame, otherwise
    // no frame has it.
    if (!unplacedBase_.empty() && fault_.Step() == kScreens) {
      fault_.Fault().message = labels_.Find(unplacedBase_) != nullptr
                                   ? "a base must be a frame that comes before this one"
                                   : writer_.UnknownLabel(unplacedBase_);
    }
    writer_.CloseLinks();
  }

 private:
  BuildResult* out_ = nullptr;
  LineSource& lines_;
  std::string sourceName_;
  bool whole_;
  bool keepPlaces_;
  const LabelSink* onLabel_;
  SourceText text_;
  std::string head_;
  std::vector<std::pair<int, int>> headRuns_;
  std::vector<int> framesPerSection_;
  std::set<std::string> baseHints_;
  toml::table root_;
  // Built from sourceName_, so it has to be declared after it.
  ArtCache art_{std::filesystem::path(sourceName_).parent_path().string()};
  std::vector<SourceFault> fieldWarnings_;  // keys a frame gives that its type never reads
  DefaultsMap defaults_;
  const toml::table* presentation_ = nullptr;
  const toml::table* presentationDefaults_ = nullptr;
  std::vector<LayerDef> layers_;
  std::string name_;
  const toml::array* sectionList_ = nullptr;
  size_t sectionCount_ = 0;
  size_t firstSection_ = 0;
  int nextNumber_ = 0;
  std::set<int> numbers_;
  std::vector<SectionRun> sections_;
  int32_t framesRead_ = 0;
  // fault_, writer_ and labels_ must stay in this order: the writer is constructed with fault_,
  // and labels_ refers to the table inside the writer.
  FirstFault fault_;
  PresentationWriter writer_{fault_};
  LabelTable& labels_ = writer_.Labels();
  ScreenImage previous_{};
  std::map<int32_t, ScreenImage> kept_;
  std::string unplacedBase_;
};

}  // namespace

std::string BuildResult::ErrorText() const {
  std::string s;
  for (const SourceError& e : errors) s += e.Text() + "\n";
  return s;
}

namespace {

// Builds from the lines into the sink that sinkFor makes for the name: the
// source read piece by piece, or once more as a whole when it has to be.
template <typename SinkFor>
BuildResult Build(LineSource& lines, const std::string& sourceName, bool keepPlaces, SinkFor&& sinkFor,
                  const LabelSink* onLabel = nullptr) {
  // Each attempt gets a new result and a new Builder, so nothing of a reading in pieces is carried
  // into the whole one.
  for (const bool whole : {false, true}) {
    BuildResult out;
    out.readAsWhole = whole;
    Builder builder(lines, sourceName, whole, keepPlaces, onLabel);
    try {
      builder.Run(out, sinkFor);
    } catch (const ReadWhole&) {
      lines.Rewind();
      // Parse errors of the head and of the pieces become ReadWhole in the Builder, so the
      // position reported for a parse error is one in the whole text.
      continue;
    } catch (const toml::parse_error& e) {
      std::string message(e.description());
      // Screens of DOS prompts are full of backslashes.
      if (message.find("escape sequence") != std::string::npos)
        message +=
            " (in a \"...\" or \"\"\"...\"\"\" string a backslash starts an escape; write screens and texts with "
            "backslashes "
            "in '...' or ''' blocks, where it stands for itself)";
      // A quote left open runs into the end of its line (or of the file).
      if (message.find("parsing string") != std::string::npos &&
          (message.find("control characters") != std::string::npos ||
           message.find("end-of-file") != std::string::npos))
        message =
            "the string is not closed: its closing quote is missing before the end of the line (a string of "
            "several lines is written in triple quotes, \"\"\"...\"\"\" or '''...''')";
      out.errors.push_back(
          {sourceName, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column), message});
    } catch (const SourceFault& f) {
      out.errors.push_back({sourceName, f.line, f.column, f.message});
    }
    // The files it read count even when the build fails: a watch waits for
    // their next save as well.
    out.inputs = builder.Inputs();
    // The caller never gets part of a presentation: a result with errors has no sections.
    if (!out.ok()) out.sections.clear();
    return out;
  }
  return BuildResult{};  // not reached: the whole text is never cut
}

// Builds into NAME.!NN files in dir as the frames are built.
BuildResult BuildIntoFiles(LineSource& lines, const std::string& sourceName, const std::string& dir,
                           const std::string& nameOverride, bool keepPlaces, bool durable,
                           const LabelSink* onLabel) {
  // Declared outside the callback because the file name is known only when the head has been read,
  // while the files are still needed after Build returns. A second attempt replaces them with new
  // ones.
  std::unique_ptr<SectionFiles> files;
  BuildResult r = Build(lines, sourceName, keepPlaces, [&](const std::string& name) -> SectionSink& {
    files = std::make_unique<SectionFiles>(dir, nameOverride.empty() ? name : nameOverride, durable);
    return *files;
  }, onLabel);
  if (!nameOverride.empty()) r.name = nameOverride;
  // A source that could not be read to its end builds nothing.
  if (!r.ok() || files == nullptr || lines.Error() != 0) return r;
  r.sections = files->Written();
  if (std::string err = files->Commit(); !err.empty()) {
    r.errors.push_back({sourceName, 0, 0, err});
    // Sets trouble with files apart from faults in the source.
    r.fileTrouble = true;
    r.sections.clear();
  }
  return r;
}

}  // namespace

BuildResult BuildSource(const std::string& sourceText, const std::string& sourceName) {
  TextLines lines(sourceText);
  std::unique_ptr<MemorySink> sink;
  std::vector<BuiltSection> sections;
  BuildResult r = Build(lines, sourceName, true, [&](const std::string&) -> SectionSink& {
    // The callback may run again for the whole reading, and sections of the first attempt must not
    // stay in the list.
    sections.clear();
    sink = std::make_unique<MemorySink>(sections);
    return *sink;
  });
  if (r.ok()) r.sections = std::move(sections);
  return r;
}

// Returns an empty string on success, otherwise the message of the commit.
std::string WriteSections(const std::string& dir, const std::string& name, const std::vector<BuiltSection>& sections) {
  SectionFiles files(dir, name);
  for (const BuiltSection& s : sections) {
    files.Begin(s.number);
    files.Append(s.bytes);
  }
  return files.Commit();
}

// Builds everything in memory first and touches the directory only when the source has no faults.
// The override changes the name of the files and of the result, not the presentation's name that
// layers show.
BuildResult BuildToDirectory(const std::string& sourceText, const std::string& dir, const std::string& nameOverride,
                             const std::string& sourceName) {
  BuildResult r = BuildSource(sourceText, sourceName);
  if (!r.ok()) return r;
  if (!nameOverride.empty()) r.name = nameOverride;
  std::string err = WriteSections(dir, r.name, r.sections);
  if (!err.empty()) {
    r.errors.push_back({sourceName, 0, 0, err});
    r.fileTrouble = true;
  }
  return r;
}

namespace {

// What to say after "cannot read the source" when the name given is not a
// source's: the source it most likely meant (the folder that loomer new
// writes holds NAME/NAME.toml), or that a .toml file is wanted.
std::string SourceHint(const std::string& sourcePath) {
  namespace fs = std::filesystem;
  // For "show" the tries are show/show.toml, then show.toml, then the general advice. A name that
  // already ends like a source or a Markdown text gets no hint. The checks take an error code, so
  // a path that cannot be examined counts as no match instead of throwing.
  const fs::path given(sourcePath);
  if (given.extension() == ".toml" || given.extension() == ".md" || given.extension() == ".markdown") return "";
  std::error_code ec;
  const fs::path folder = given.has_filename() ? given : given.parent_path();  // "show/", as Tab completes it
  const fs::path inside = folder / (folder.filename().string() + ".toml");
  if (!folder.filename().empty() && fs::is_regular_file(inside, ec)) return "; did you mean " + inside.string() + "?";
  const fs::path beside = fs::path(sourcePath + ".toml");
  if (fs::is_regular_file(beside, ec)) return "; did you mean " + beside.string() + "?";
  return "; give the .toml file";
}

std::string CannotOpenSource(const std::string& sourcePath, const std::string& reason) {
  return "cannot read the source: " + reason + SourceHint(sourcePath);
}

// The largest source loomer reads: a million frames of text and colours
// take a few hundred megabytes.
constexpr off_t kMaxSourceBytes = off_t{1} << 30;

// The source opened for reading: a regular file of a source's size at
// most; -1 with the message.
int OpenSource(const std::string& sourcePath, std::string& error) {
  std::string reason;
  int err = 0;
  const int fd = pc::OpenRegularFile(sourcePath, O_RDONLY, reason, err);
  if (fd < 0) {
    error = CannotOpenSource(sourcePath, reason);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > kMaxSourceBytes) {
    close(fd);
    error = "cannot read the source: larger than 1 GB, more than a source holds";
    return -1;
  }
  return fd;
}

}  // namespace

// The descriptor belongs to lines from here on and is closed on both returns. After a read error
// text holds what was read up to then, so it is of use only when the result is true.
bool ReadSourceText(const std::string& sourcePath, std::string& text, std::string& error) {
  const int fd = OpenSource(sourcePath, error);
  if (fd < 0) return false;
  FileLines lines(fd);
  text.clear();
  for (std::string_view line; lines.Next(line);) text += line;
  if (lines.Error() != 0) {
    error = "cannot read the source file: " + std::string(std::strerror(lines.Error()));
    return false;
  }
  return true;
}

BuildResult BuildFile(const std::string& sourcePath, const std::string& dir, bool keepPlaces, bool durable,
                      const LabelSink* onLabel) {
  auto trouble = [&](const std::string& message) {
    BuildResult r;
    r.errors.push_back({sourcePath, 0, 0, message});
    r.fileTrouble = true;
    return r;
  };
  // A directory would open and read as nothing, and a FIFO could hang.
  std::string error;
  const int fd = OpenSource(sourcePath, error);
  if (fd < 0) return trouble(error);
  FileLines lines(fd);
  std::string outDir = dir;
  // For "shows/intro.toml" the files go to "shows"; a bare file name leaves the directory empty.
  if (outDir.empty()) outDir = std::filesystem::path(sourcePath).parent_path().string();
  BuildResult r = BuildIntoFiles(lines, sourcePath, outDir, "", keepPlaces, durable, onLabel);
  // The read error replaces whatever the build reported, because faults found in a source cut
  // short may come from the cut and not from the source.
  if (lines.Error() != 0) return trouble("cannot read the source file: " + std::string(std::strerror(lines.Error())));
  return r;
}

}  // namespace loomer
