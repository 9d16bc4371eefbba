// The builder: presentation settings, sections, labels and positions, then
// the bytes of every section file.
#include "loomer/build.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "loomer/names.h"
#include "loomer/source_reading.h"
#include "pc/host_files.h"
#include "runfile/frame_decode.h"

namespace loomer {
namespace {

using namespace runfile;

// One [[section]] while it is being built. The frames are kept as indexes rather than pointers
// because Builder's frame list is still growing, and would move its elements, while sections are
// read.
struct SectionDraft {
  int number = 0;
  const toml::node* where = nullptr;
  std::vector<int> frames;  // indexes into the frame list
};

// The file name without its folder and without a lower-case ".toml": "shows/talk.toml" gives
// "talk", while "talk.txt" stays whole. A file named just ".toml" keeps its name, since the stem
// would be empty.
std::string StemOf(const std::string& sourceName) {
  std::string base = std::filesystem::path(sourceName).filename().string();
  if (base.size() > 5 && base.substr(base.size() - 5) == ".toml") base.resize(base.size() - 5);
  return base;
}

// Writes all three bytes in every case: without a [presentation] table they become 0, whatever the
// record held before. A caller that wants to keep values must save them first.
void ApplyPresentation(const toml::table* p, uint8_t* record) {
  uint8_t show = 0;
  uint8_t exitCode = 0;
  uint8_t autoSeconds = 0;
  if (p != nullptr) {
    if (const toml::node* k = Find(*p, "exit_key")) {
      const pc::KeyStroke key = KeyOf(*k);
      if (key.ch == 27)
        exitCode = 0;  // 0 is how the file says Esc
      else if (key.ch != 0)
        exitCode = UpperKey(key.ch);
      else {
        // A key without a character is stored by its scan code, and the flag tells the two kinds
        // of code apart in the same byte.
        exitCode = key.scan;
        show |= 1u << show::kExitKeyExtended;
      }
    }
    if (GetBool(*p, "repeat", false)) show |= 1u << show::kRepeat;
    if (GetBool(*p, "key_click", false)) show |= 1u << show::kKeyClick;
    // A value of 0 acts like a missing key: the flag stays clear and the seconds stay 0.
    if (auto s = GetInt(*p, "auto_advance", 0, 99); s && *s > 0) {
      show |= 1u << show::kAutoAdvance;
      autoSeconds = static_cast<uint8_t>(*s);
    }
    if (GetBool(*p, "page_mode", false)) show |= 1u << show::kPageMode;
    // These two default to true and are stored inverted, so a presentation that says nothing about
    // Esc leaves both bits clear.
    if (!GetBool(*p, "esc_leaves", true)) show |= 1u << show::kNoEscLeaves;
    if (!GetBool(*p, "esc_returns", true)) show |= 1u << show::kNoEscReturns;
  }
  record[fr::showFlags] = show;
  record[fr::exitKeyCode] = exitCode;
  record[fr::autoSeconds] = autoSeconds;
}

}  // namespace

// Puts the presentation's settings into one frame's record. The three bytes are saved first
// because ApplyPresentation overwrites them all. A raw value given by the frame then replaces the
// whole byte: with show_flags set, none of the presentation's flags are mixed in.
void ApplyPresentationTo(const toml::table* presentation, FrameDraft& f) {
  uint8_t keep[3] = {f.record[fr::showFlags], f.record[fr::exitKeyCode], f.record[fr::autoSeconds]};
  ApplyPresentation(presentation, f.record);
  // Raw values of the frame win over the presentation's names.
  if (Find(*f.table, "show_flags")) f.record[fr::showFlags] = keep[0];
  if (Find(*f.table, "exit_key_code")) f.record[fr::exitKeyCode] = keep[1];
  if (Find(*f.table, "auto_seconds")) f.record[fr::autoSeconds] = keep[2];
}

namespace {

// A change outside the stored rectangle would never be shown.
void RegionHoldsTheChanges(const FrameDraft& d, const uint8_t* before) {
  // The caller has checked that a region is given; `before` is null for a frame without a base.
  const ScreenRegion& r = *d.storeRegion;
  if (before == nullptr && (r.left != 1 || r.top != 1 || r.right != 80 || r.bottom != 25))
    Fail(*Find(*d.table, "region"),
         "without a base the frame stores its whole screen, so its region is [1, 1, 80, 25]; "
         "give base = \"previous\" (or a label) to store the changes in a smaller one");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      // The character is at this offset and its attribute in the byte after it; a difference in
      // either one counts as a change. Without a base every cell counts as changed, but the check
      // above has by then made sure that the region covers the whole screen.
      const int o = CellOffset(col, row);
      const bool changed = before == nullptr || before[o] != d.screen[o] || before[o + 1] != d.screen[o + 1];
      if (changed && (col < r.left || col > r.right || row < r.top || row > r.bottom))
        Fail(*Find(*d.table, "region"),
             "the cell at column " + std::to_string(col) + ", row " + std::to_string(row) +
                 " changes but lies outside the region, so it would never be shown: widen the region to hold it");
    }
}

}  // namespace

// Fills d.stored and copies its header values into the record. A form asked for by the source goes
// through StoreScreenAs, a drawn screen without one through EncodeScreen, and a raw screen keeps
// the d.stored it came with. It must run after the layers are drawn and before Layout, which
// counts the stored bytes.
void StoreFrameScreen(const ScreenImage* start, FrameDraft& d) {
  const uint8_t* before = start != nullptr ? start->data() : nullptr;
  if (d.storeForm) {
    if (d.storeRegion) RegionHoldsTheChanges(d, before);
    d.stored = StoreScreenAs(*d.storeForm, before, d.screen.data(), d.storeRegion ? &*d.storeRegion : nullptr);
  } else if (!d.rawScreen) {
    d.stored = EncodeScreen(before, d.screen.data());
  }
  d.record[fr::screenForm] = d.stored.form;
  Put16(d.record, fr::screenDataSize, d.stored.dataSize);
  Put16(d.record, fr::charRunCount, d.stored.charRunCount);
}

// Sets the byte that says which section file comes next: the end mark for an explicit end or for
// the last frame's default, or the section's number, so a link to section 3 stores 3. Other links
// leave the byte as it was, and a raw next_file wins over all of them.
void StoreNextFile(bool lastInSection, FrameDraft& d) {
  uint8_t* r = d.record;
  if (d.next.kind == LinkSpec::kEnd || (d.next.kind == LinkSpec::kDefault && lastInSection))
    r[fr::nextFile] = kNextFileEnd;
  else if (d.next.kind == LinkSpec::kSection)
    r[fr::nextFile] = static_cast<uint8_t>(d.next.section);
  if (const toml::node* nf = Find(*d.table, "next_file")) r[fr::nextFile] = ByteOf(*nf, "\"next_file\"");
}

namespace {

// Turns one source into section bytes in passes, each needing the one before: read layers and
// sections, resolve screens, lay out positions, link, emit. Frames, layers and defaults point into
// the TOML tree that is local to Run, so these pointers must not be used once Run has ended. The
// lists are never cleared, so a Builder serves for one Run.
class Builder {
 public:
  Builder(const std::string& text, const std::string& sourceName) : text_(text), sourceName_(sourceName) {}

  // Reads only art_, not the TOML tree, so it can still be asked after Run has ended or thrown.
  const std::vector<std::string>& Inputs() const { return art_.Inputs(); }

  void Run(BuildResult& out) {
    // Parses the lines of text_ joined again, not the caller's string, so that the line numbers in
    // the nodes count the same lines that text_ holds.
    toml::table root = toml::parse(text_.lines.empty() ? std::string() : Joined(), sourceName_);
    CheckKeys(root, {"presentation", "defaults", "layer", "section"}, "the presentation source");
    // Set up while defaults_ is still empty; ReadSections adds the entries, and the scope lasts
    // until Run ends, over all the passes that look up a frame's keys.
    const DefaultsScope scope(defaults_);
    const toml::table* presentation = nullptr;
    out.name = StemOf(sourceName_);
    bool namedInSource = false;
    if (const toml::node* p = Find(root, "presentation")) {
      presentation = &TableOf(*p, "[presentation]");
      CheckKeys(*presentation,
                {"name", "exit_key", "repeat", "key_click", "auto_advance", "page_mode", "esc_leaves", "esc_returns"},
                "[presentation]");
      if (auto n = GetString(*presentation, "name")) {
        std::string bytes, error;
        if (!NameBytes(*n, bytes, error)) Fail(*Find(*presentation, "name"), error);
        if (const std::string problem = PresentationNameProblem(bytes); !problem.empty())
          Fail(*Find(*presentation, "name"), "\"name\": " + problem);
        out.name = bytes;
        namedInSource = true;
      }
    }
    // The file's stem is tested only when it is really used, so a file name that makes no valid
    // presentation name does no harm once the source gives one.
    if (!namedInSource)
      if (const std::string problem = PresentationNameProblem(out.name); !problem.empty())
        FailAt(0, 0,
               "the source names no presentation, and its file name gives the name \"" + NameSource(out.name) +
                   "\": " + problem + "; give the name in [presentation] as name = \"...\"");
    // Kept for the "name" placeholder of the layers, so it must be set before ResolveScreens draws
    // them.
    name_ = out.name;
    if (const toml::node* d = Find(root, "defaults")) presentationDefaults_ = &ReadDefaults(*d, "[defaults]");
    ReadLayers(root);
    ReadSections(root);
    ResolveScreens();
    Layout();
    // The presentation settings live in the first frame the player reads.
    int first = -1;
    // Section 0 is looked for by number, not by place: with sections listed as 1, 0 the settings
    // go into the first frame of section 0. Only when there is no section 0 does the first section
    // listed take them, so 2, 3 gives the first frame of section 2.
    for (const SectionDraft& s : sections_)
      if (s.number == 0 && !s.frames.empty()) first = s.frames[0];
    if (first < 0 && !sections_.empty() && !sections_[0].frames.empty()) first = sections_[0].frames[0];
    // This comes before Links because Links ends with the raw byte patches, which must win over
    // the presentation's settings too.
    if (first >= 0) ApplyPresentationTo(presentation, frames_[first]);
    Links();
    Emit(out);
    for (const auto& [node, message] : art_.Warnings())
      out.warnings.push_back({sourceName_, static_cast<int>(node->source().begin.line),
                              static_cast<int>(node->source().begin.column), message});
  }

 private:
  // Puts a line break between lines but none after the last.
  std::string Joined() const {
    std::string s;
    for (size_t i = 0; i < text_.lines.size(); ++i) {
      if (i) s += '\n';
      s += text_.lines[i];
    }
    return s;
  }

  // Checks a defaults table and returns a reference into the TOML tree. A label is refused because
  // every frame that took it over would claim the same name, and a label leads to a single frame.
  const toml::table& ReadDefaults(const toml::node& node, const char* what) {
    const toml::table& t = TableOf(node, what);
    CheckFrameKeys(t, what);
    if (const toml::node* l = t.get("label")) Fail(*l, "a label names one frame; it cannot be a default");
    return t;
  }

  // Layers are optional. They are all read before the first frame is drawn, so a frame may name
  // any of them wherever it stands in the source.
  void ReadLayers(const toml::table& root) {
    const toml::node* list = Find(root, "layer");
    if (list == nullptr) return;
    for (const toml::node& node : ArrayOf(*list, "\"layer\" (write [[layer]])")) {
      LayerDef layer = ReadLayer(TableOf(node, "a layer"), Context());
      for (const LayerDef& other : layers_)
        if (other.name == layer.name)
          Fail(*Find(*layer.table, "name"), "the layer \"" + layer.name + "\" is given twice (first on line " +
                                                std::to_string(Find(*other.table, "name")->source().begin.line) + ")");
      layers_.push_back(layer);
    }
  }

  ScreenContext Context() { return ScreenContext{text_, art_, nullptr}; }

  // The layers a frame names, drawn over its screen in that order.
  void DrawLayers(FrameDraft& d) {
    // Needs ReadSections to be finished: the frame's section is looked up by index, and the
    // "pages" value is its full number of frames.
    const toml::node* names = Find(*d.table, "layers");
    if (names == nullptr) return;
    const SectionDraft& section = sections_[d.sectionIndex];
    std::string title;
    if (const toml::node* t = Find(*d.table, "title")) {
      title = StringOf(*t, "\"title\"");
      if (title.find('\n') != std::string::npos) Fail(*t, "a title is one line");
    }
    // The stored index counts from 0 and the page from 1: the second frame of a section of five
    // gets page 2 and pages 5.
    const Placeholders values = {{"label", d.label},
                                 {"title", title},
                                 {"section", std::to_string(section.number)},
                                 {"page", std::to_string(d.indexInSection + 1)},
                                 {"pages", std::to_string(section.frames.size())},
                                 {"name", name_}};
    for (const toml::node& n : ArrayOf(*names, "\"layers\"")) {
      const std::string& name = StringOf(n, "a layer's name");
      const LayerDef* layer = nullptr;
      // The names are gathered during the search so that a name not found can be answered with a
      // similar one.
      std::vector<std::string> known;
      for (const LayerDef& l : layers_) {
        if (l.name == name) layer = &l;
        known.push_back(l.name);
      }
      if (layer == nullptr)
        Fail(n, "there is no [[layer]] named \"" + name + "\"" + DidYouMean(name, known) +
                    (known.empty() ? std::string(" (the source has no [[layer]])") : std::string()));
      // Drawn straight onto the frame's screen, so a later frame that takes this one as its base
      // starts with these layers already in place.
      DrawLayer(*layer, Context(), values, d.screen);
    }
  }

  // Builds sections_, frames_ and labels_ in source order. Frames of all sections go into one
  // list, and each section keeps the indexes of its own.
  void ReadSections(const toml::table& root) {
    const toml::node* secs = Find(root, "section");
    if (secs == nullptr) Fail(root, "the presentation has no [[section]]");
    const toml::array& list = ArrayOf(*secs, "\"section\" (write [[section]])");
    if (list.empty()) Fail(*secs, "the presentation has no [[section]]");
    int nextNumber = 0;
    std::set<int> numbers;
    for (const toml::node& node : list) {
      const toml::table& st = TableOf(node, "a section");
      CheckKeys(st, {"number", "defaults", "frame"}, "a section");
      const toml::table* sectionDefaults = nullptr;
      if (const toml::node* dn = Find(st, "defaults"))
        sectionDefaults = &ReadDefaults(*dn, "a section's [section.defaults]");
      SectionDraft sd;
      sd.where = &node;
      // A section without a number takes the one after the section before it: none, 5, none gives
      // 0, 5, 6. The set catches clashes whether a number was written or counted, so 1, none, 2
      // fails at the third section.
      sd.number = nextNumber;
      if (auto n = GetInt(st, "number", 0, 99)) sd.number = static_cast<int>(*n);
      if (!numbers.insert(sd.number).second) Fail(node, "section " + std::to_string(sd.number) + " is given twice");
      nextNumber = sd.number + 1;
      const toml::node* fl = Find(st, "frame");
      if (fl == nullptr) Fail(node, "section " + std::to_string(sd.number) + " has no [[section.frame]]");
      const toml::array& frames = ArrayOf(*fl, "\"frame\" (write [[section.frame]])");
      if (frames.empty()) Fail(*fl, "section " + std::to_string(sd.number) + " has no frames");
      for (const toml::node& fnode : frames) {
        FrameDraft d;
        d.table = &TableOf(fnode, "a frame");
        // The section is added to sections_ only after its frames are read, so the present size is
        // the index it will get. The frame's index within the section is found the same way.
        d.sectionIndex = static_cast<int>(sections_.size());
        d.indexInSection = static_cast<int>(sd.frames.size());
        // The section's defaults stand before the presentation's. The chain is entered under the
        // frame's table before ReadFrameFields reads that frame.
        std::vector<const toml::table*> chain;
        if (sectionDefaults != nullptr) chain.push_back(sectionDefaults);
        if (presentationDefaults_ != nullptr) chain.push_back(presentationDefaults_);
        if (!chain.empty()) defaults_[d.table] = chain;
        ReadFrameFields(*d.table, text_, d);
        if (!d.label.empty()) {
          // Labels are unique over the whole source, not only within a section, because a base may
          // name a frame of an earlier section.
          if (labels_.count(d.label)) {
            const toml::node* first = Find(*frames_[labels_[d.label]].table, "label");
            Fail(*Find(*d.table, "label"), "the label \"" + d.label + "\" is given twice (first on line " +
                                               std::to_string(first->source().begin.line) +
                                               "); labels name one frame each");
          }
          // The index is taken before the push below, when the list's size equals the place this
          // frame will have.
          labels_[d.label] = static_cast<int>(frames_.size());
        }
        sd.frames.push_back(static_cast<int>(frames_.size()));
        frames_.push_back(std::move(d));
      }
      sections_.push_back(std::move(sd));
    }
  }

  std::string LabelHint(const std::string& label) const {
    std::vector<std::string> known;
    for (const auto& [name, index] : labels_) known.push_back(name);
    return DidYouMean(label, known);
  }

  // Frame index of a label in the given section; faults name the trouble.
  int LabelInSection(const std::string& label, int sectionIndex, const toml::node* where) {
    auto it = labels_.find(label);
    if (it == labels_.end()) Fail(*where, "unknown label \"" + label + "\"" + LabelHint(label));
    const FrameDraft& f = frames_[it->second];
    // A position is a byte offset within one section's file, so the position of a frame from
    // another section would mean nothing here.
    if (f.sectionIndex != sectionIndex)
      Fail(*where,
           "the label \"" + label + "\" is in section " + std::to_string(sections_[f.sectionIndex].number) +
               "; positions lead only to frames of the same section file: another file is reached with { section = " +
               std::to_string(sections_[f.sectionIndex].number) + " } (in a choice: section = " +
               std::to_string(sections_[f.sectionIndex].number) + "), which starts at its first frame");
    return it->second;
  }

  // Works through the frames in source order, so that a base's screen is complete, layers
  // included, when a later frame starts from it.
  void ResolveScreens() {
    ScreenImage blank;
    // 80 x 25 = 2000 cells, each a space followed by attribute 0x07, grey on black.
    for (int c = 0; c < 2000; ++c) {
      blank[c * 2] = ' ';
      blank[c * 2 + 1] = 0x07;
    }
    for (size_t i = 0; i < frames_.size(); ++i) {
      FrameDraft& d = frames_[i];
      // Stays null for a frame without a base, which then stores its whole screen instead of
      // changes.
      const ScreenImage* start = nullptr;
      if (const toml::node* b = Find(*d.table, "base")) {
        const std::string& label = StringOf(*b, "\"base\"");
        int base = -1;
        if (label == "blank") {
          // Changes to the screen the player starts with.
          start = &blank;
        } else if (label == "previous") {
          // "previous" goes by the list of all frames, so the first frame of the second section
          // takes the last frame of the first section as its base.
          if (i == 0) Fail(*b, "the first frame has no previous frame");
          base = static_cast<int>(i) - 1;
        } else {
          auto it = labels_.find(label);
          if (it == labels_.end()) Fail(*b, "unknown label \"" + label + "\"" + LabelHint(label));
          base = it->second;
          // The comparison also refuses a frame that names itself, as its own screen is not there
          // yet.
          if (base >= static_cast<int>(i)) Fail(*b, "a base must be a frame that comes before this one");
        }
        if (base >= 0) {
          d.baseFrame = base;
          // The pointer holds for the rest of the step because frames_ no longer grows in this
          // pass.
          start = &frames_[base].screen;
        }
      }
      ReadFrameScreen(*d.table, Context(), start, d);
      // A raw screen comes already stored, so nothing is drawn over it.
      if (!d.rawScreen) DrawLayers(d);
      StoreFrameScreen(start, d);
    }
  }

  // Gives each frame its byte offset within its section's file, starting again at 0 for each
  // section. With frames of 300 and 150 bytes the third one starts at 450. The parts counted here
  // must match those Emit writes, under the same conditions; otherwise every later position in the
  // file would be wrong.
  void Layout() {
    for (SectionDraft& s : sections_) {
      int32_t pos = 0;
      for (int i : s.frames) {
        FrameDraft& d = frames_[i];
        int32_t size = kFrameRecordSize + static_cast<int32_t>(d.stored.bytes.size());
        // The extra byte is the length byte before the text: 12 characters take 13 bytes.
        if (d.hasText) size += static_cast<int32_t>(d.text.size()) + 1;
        if (d.hasMenu) size += kMenuRecordSize;
        if (d.hasItemPlaces) size += kItemPlacesSize;
        if (d.hasTune) size += kTuneFrequenciesSize + kTuneDurationsSize;
        if (d.hasHotKeyExtra) size += kHotKeyExtraSize;
        d.position = pos;
        d.sizeBytes = size;
        pos += size;
      }
    }
  }

  // Turns labels and frame order into positions in the records. It needs Layout finished for all
  // frames, since links may lead forward as well as back.
  void Links() {
    for (SectionDraft& s : sections_) {
      int hotKeys = 0;
      for (size_t k = 0; k < s.frames.size(); ++k) {
        FrameDraft& d = frames_[s.frames[k]];
        // The count goes up only for hot-key frames, and the fault is placed at the first one over
        // the limit.
        if (d.isHotKey && ++hotKeys > kMaxHotKeys)
          Fail(*Find(*d.table, "hotkey"), "a section holds at most 20 hot keys");
        uint8_t* r = d.record;
        // Where play goes next.
        const int sectionIndex = d.sectionIndex;
        // -1 means that no frame follows in this file. End, stop and section all store it;
        // StoreNextFile below gives end and section their own byte and leaves it alone for stop.
        // kNone keeps the position already in the record.
        switch (d.next.kind) {
          case LinkSpec::kDefault:
            Put32(r, fr::nextPos, k + 1 < s.frames.size() ? frames_[s.frames[k + 1]].position : -1);
            break;
          case LinkSpec::kLabel:
            Put32(r, fr::nextPos, frames_[LabelInSection(d.next.label, sectionIndex, d.next.where)].position);
            break;
          case LinkSpec::kEnd: Put32(r, fr::nextPos, -1); break;
          case LinkSpec::kStop: Put32(r, fr::nextPos, -1); break;
          case LinkSpec::kSection: Put32(r, fr::nextPos, -1); break;
          case LinkSpec::kNone: break;
        }
        StoreNextFile(k + 1 == s.frames.size(), d);
        // The frame Backspace goes back to.
        if (d.back.kind == LinkSpec::kLabel)
          Put32(r, fr::prevPos, frames_[LabelInSection(d.back.label, sectionIndex, d.back.where)].position);
        else if (d.back.kind == LinkSpec::kNone || k == 0)
          Put32(r, fr::prevPos, -1);
        else
          Put32(r, fr::prevPos, frames_[s.frames[k - 1]].position);
        // The hot-key chain: from the first frame, and from each hot-key frame,
        // to the next hot-key frame after it.
        int32_t chain = 0;
        // With hot keys on the third and fifth of five frames, the first leads to the third, the
        // third to the fifth, and the fifth keeps 0. Here 0 can stand for "no more", because the
        // search starts after the frame itself and so never finds the one at position 0.
        if (k == 0 || d.isHotKey)
          for (size_t j = k + 1; j < s.frames.size(); ++j)
            if (frames_[s.frames[j]].isHotKey) {
              chain = frames_[s.frames[j]].position;
              break;
            }
        if (d.nextHotKey.kind == LinkSpec::kLabel)
          chain = frames_[LabelInSection(d.nextHotKey.label, sectionIndex, d.nextHotKey.where)].position;
        else if (d.nextHotKey.kind == LinkSpec::kNone)
          chain = 0;
        Put32(r, fr::nextHotKeyPos, chain);
        // A choice's target lies in the menu record, at the place of its entry, and follows the
        // same rule of staying within the section.
        for (const ChoiceLink& c : d.choiceLinks)
          Put32(d.menu, mr::Choice(c.entry) + mr::choiceTarget,
                frames_[LabelInSection(c.label, sectionIndex, c.where)].position);
        // From here on later writes win: raw positions replace the computed links, raw positions
        // given as labels replace those, and the byte patches have the last word. None of them
        // changes a size, so the offsets from Layout still hold.
        if (d.rawNextPos) Put32(r, fr::nextPos, *d.rawNextPos);
        if (d.rawPrevPos) Put32(r, fr::prevPos, *d.rawPrevPos);
        if (d.rawNextHotKeyPos) Put32(r, fr::nextHotKeyPos, *d.rawNextHotKeyPos);
        const struct {
          const LinkSpec* link;
          int offset;
        } kLabelled[] = {{&d.rawNextPosLabel, fr::nextPos},
                         {&d.rawPrevPosLabel, fr::prevPos},
                         {&d.rawNextHotKeyPosLabel, fr::nextHotKeyPos}};
        for (const auto& l : kLabelled)
          if (l.link->kind == LinkSpec::kLabel)
            Put32(r, l.offset, frames_[LabelInSection(l.link->label, sectionIndex, l.link->where)].position);
        for (auto [off, v] : d.recordPatches) r[off] = v;
        for (auto [off, v] : d.menuPatches) d.menu[off] = v;
      }
    }
  }

  // Writes each frame as its record, then the optional parts, then the screen. Everything must be
  // linked and patched by now, as the records are copied as they stand.
  void Emit(BuildResult& out) {
    for (const SectionDraft& s : sections_) {
      BuiltSection b;
      b.number = s.number;
      for (int i : s.frames) {
        const FrameDraft& d = frames_[i];
        b.bytes.insert(b.bytes.end(), d.record, d.record + kFrameRecordSize);
        if (d.hasText) {
          // The source may set the length byte itself; the text is still written in full, so the
          // frame keeps the size that Layout counted.
          b.bytes.push_back(d.textLengthByte.value_or(static_cast<uint8_t>(d.text.size())));
          b.bytes.insert(b.bytes.end(), d.text.begin(), d.text.end());
        }
        if (d.hasMenu) b.bytes.insert(b.bytes.end(), d.menu, d.menu + kMenuRecordSize);
        if (d.hasItemPlaces) b.bytes.insert(b.bytes.end(), d.itemPlaces, d.itemPlaces + kItemPlacesSize);
        if (d.hasTune) {
          b.bytes.insert(b.bytes.end(), d.tuneFrequencies, d.tuneFrequencies + kTuneFrequenciesSize);
          b.bytes.insert(b.bytes.end(), d.tuneDurations, d.tuneDurations + kTuneDurationsSize);
        }
        if (d.hasHotKeyExtra) b.bytes.insert(b.bytes.end(), d.hotKeyExtra, d.hotKeyExtra + kHotKeyExtraSize);
        // The screen comes last in the file although Layout adds it first; only the sum matters
        // there.
        b.bytes.insert(b.bytes.end(), d.stored.bytes.begin(), d.stored.bytes.end());
        if (!d.label.empty()) out.labels[d.label] = {s.number, d.position};
        // Recorded for every frame in order, under the section's number, while labels holds only
        // the frames that have one.
        out.framePositions[s.number].push_back(d.position);
      }
      out.sections.push_back(std::move(b));
    }
  }

  SourceText text_;
  std::string sourceName_;
  // Must stay declared after sourceName_: members are initialised in the order of declaration, and
  // this one takes the source's folder from it.
  ArtCache art_{std::filesystem::path(sourceName_).parent_path().string()};
  DefaultsMap defaults_;
  const toml::table* presentationDefaults_ = nullptr;
  std::vector<LayerDef> layers_;
  std::string name_;
  std::vector<SectionDraft> sections_;
  std::vector<FrameDraft> frames_;
  // Label to index in frames_, not to a position, because positions are known only after Layout.
  std::map<std::string, int> labels_;
};

}  // namespace

std::string SourceError::Text() const {
  std::ostringstream o;
  o << file;
  if (line > 0) o << ":" << line << ":" << column;
  o << ": " << message;
  return o.str();
}

// Each error ends with a line break; without errors the result is empty.
std::string BuildResult::ErrorText() const {
  std::string s;
  for (const SourceError& e : errors) s += e.Text() + "\n";
  return s;
}

// Faults in the source come back in errors instead of as exceptions. The first one ends the run,
// so a later fault shows only after that one is mended.
BuildResult BuildSource(const std::string& sourceText, const std::string& sourceName) {
  BuildResult out;
  Builder builder(sourceText, sourceName);
  // The files it read count even when the build fails: a watch waits for
  // their next save as well.
  struct KeepInputs {
    Builder& b;
    BuildResult& r;
    ~KeepInputs() { r.inputs = b.Inputs(); }
  } keep{builder, out};
  try {
    builder.Run(out);
  } catch (const toml::parse_error& e) {
    std::string message(e.description());
    // Screens of DOS prompts are full of backslashes.
    if (message.find("escape sequence") != std::string::npos)
      message +=
          " (in a \"...\" or \"\"\"...\"\"\" string a backslash starts an escape; write screens and texts with "
          "backslashes "
          "in '...' or ''' blocks, where it stands for itself)";
    out.errors.push_back(
        {sourceName, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column), message});
  } catch (const SourceFault& f) {
    out.errors.push_back({sourceName, f.line, f.column, f.message});
  }
  // A failed build carries no section bytes, so nothing half built can be written from it.
  if (!out.ok()) out.sections.clear();
  return out;
}

namespace {

// The reason the last call failed, never "Success".
std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Writes the bytes to path; "" or why not.
std::string WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Cleared first so that an old value is not reported as the reason for this failure.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "cannot write " + path.string() + ": " + Reason(errno);
  // An empty vector may give a null pointer, so fwrite is not called for it; the file is still
  // created, with no bytes.
  const size_t put = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Kept before fclose, which may change errno. A short write that set no errno is reported as
  // EIO.
  const int writeError = put == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
  errno = 0;
  // Closing flushes what is still buffered, so a full disk may show only here; the result counts
  // as much as that of the write.
  const bool closed = std::fclose(f) == 0;
  if (writeError != 0 || !closed)
    return "cannot write " + path.string() + ": " + Reason(writeError != 0 ? writeError : errno);
  return "";
}

}  // namespace

// Works in two rounds: every section is first written to a ".part" file, and only when all are
// complete are they renamed. Trouble while writing therefore leaves the files of an earlier build
// untouched. Returns "" or the reason.
std::string WriteSections(const std::string& dir, const std::string& name, const std::vector<BuiltSection>& sections) {
  namespace fs = std::filesystem;
  // Checked here as well because BuildToDirectory may put in a name that BuildSource never saw.
  if (const std::string problem = PresentationNameProblem(name); !problem.empty())
    return "cannot name the files \"" + NameSource(name) + "\": " + problem;
  std::error_code ec;
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  // The folders made for this build go again when it fails, so that the
  // output folder is left as it was.
  std::vector<fs::path> made;
  // Collects the missing folders from the deepest up: for out/a/b with only out present, out/a/b
  // and then out/a. Removing them in this order finds each one empty. A root is its own parent,
  // which is where the inner test stops.
  for (fs::path p = base; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    made.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (!fs::is_directory(base, ec)) return "cannot make the folder " + base.string() + (ec ? ": " + ec.message() : "");
  std::vector<std::pair<fs::path, fs::path>> written;  // temporary, final
  // The callers build their message before the call, so the removals may overwrite ec without
  // losing the reason.
  auto fail = [&](const std::string& message) {
    for (auto& [tmp, final] : written) fs::remove(tmp, ec);
    for (const fs::path& p : made) fs::remove(p, ec);  // only when empty
    return message;
  };
  for (const BuiltSection& s : sections) {
    const fs::path final = base / SectionFileNameFor(name, s.number);
    // A name the player would read as another file's is a fault to tell,
    // never a file to write over the first one.
    for (const auto& w : written)
      if (w.second == final) return fail("two section files would both be " + final.string());
    // A missing name or a regular file goes on, and the rename later replaces the latter; a folder
    // or a device is refused before anything is written for this section.
    if (fs::is_directory(final, ec) || (fs::exists(final, ec) && !fs::is_regular_file(final, ec)))
      return fail("cannot write " + final.string() + ": it is there and not a file");
    const fs::path tmp = base / (final.filename().string() + ".part");
    // Entered before the write, so that a partly written ".part" file is removed too when the
    // write fails.
    written.push_back({tmp, final});
    if (std::string error = WriteFile(tmp, s.bytes); !error.empty()) return fail(error);
  }
  for (auto& [tmp, final] : written) {
    fs::rename(tmp, final, ec);
    if (ec) return fail("cannot write " + final.string() + ": " + ec.message());
  }
  return "";
}

// Builds and then writes. The other name is put in after the build, so it changes only the files'
// names: a layer that shows the "name" placeholder was already drawn with the source's own.
BuildResult BuildToDirectory(const std::string& sourceText, const std::string& dir, const std::string& nameOverride,
                             const std::string& sourceName) {
  BuildResult r = BuildSource(sourceText, sourceName);
  if (!r.ok()) return r;
  if (!nameOverride.empty()) r.name = nameOverride;
  std::string err = WriteSections(dir, r.name, r.sections);
  if (!err.empty()) {
    r.errors.push_back({sourceName, 0, 0, err});
    // Tells trouble with files apart from a fault in the source, which returned above with this
    // left unset.
    r.fileTrouble = true;
  }
  return r;
}

// Without a folder the sections go beside the source: "shows/talk.toml" writes into shows. A bare
// "talk.toml" has an empty parent, which WriteSections takes as the current folder.
BuildResult BuildFile(const std::string& sourcePath, const std::string& dir) {
  auto trouble = [&](const std::string& message) {
    BuildResult r;
    r.errors.push_back({sourcePath, 0, 0, message});
    r.fileTrouble = true;
    return r;
  };
  // A directory would open and read as nothing, and a FIFO could hang.
  {
    std::string reason;
    int err = 0;
    const int fd = pc::OpenRegularFile(sourcePath, O_RDONLY, reason, err);
    if (fd < 0) return trouble("cannot read the source: " + reason + "; give the .toml file");
    ::close(fd);
  }
  errno = 0;
  std::ifstream f(sourcePath, std::ios::binary);
  if (!f) return trouble("cannot read the source file: " + Reason(errno));
  std::stringstream ss;
  ss << f.rdbuf();
  std::string outDir = dir;
  if (outDir.empty()) outDir = std::filesystem::path(sourcePath).parent_path().string();
  return BuildToDirectory(ss.str(), outDir, "", sourcePath);
}

}  // namespace loomer
