/*
 * Prints a runtime file set as a table with one row per frame, adding lines for menus, tunes and,
 * on request, decoded screens. ListSet takes each section twice, first through an index that gives
 * the frame count and then through a FrameWalk whose decoded frames go to ListFrame. The small
 * text functions each turn fields of one frame record into a cell, and Pad keeps the cells in
 * line. CommandList either finds an existing set or builds a source first, and in that case the
 * labels must all be collected before ListSet starts, because the label column takes its width
 * from the longest one.
 */
#include "loomer/commands/listing.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "loomer/commands/play.h"
#include "loomer/commands/subcommands.h"
#include "loomer/model/names.h"
#include "loomer/runtime/frame_walk.h"
#include "pc/cp437.h"
#include "pc/screen_geometry.h"
#include "runfile/format.h"
#include "runfile/records.h"

namespace loomer {
namespace {

using namespace runfile;

// At least one space follows the text, so neighbouring cells never run together: "A" at width 5
// gets four spaces, while a text of five or more characters gets one and pushes the rest of the
// row right.
std::string Pad(const std::string& s, size_t width) {
  // Widths count characters, not UTF-8 bytes.
  size_t chars = Utf8ToCodePoints(s).size();
  return chars >= width ? s + " " : s + std::string(width - chars, ' ');
}

std::string PositionText(int32_t pos) { return pos < 0 ? "-" : std::to_string(pos); }

// The scan code counts only when the character is 0, as for function and arrow keys. Otherwise it
// is dropped, so that it cannot affect the name.
std::string KeyText(uint8_t ch, uint8_t scan) { return KeyName(pc::KeyStroke{ch, ch == 0 ? scan : uint8_t{0}}); }

std::string EffectText(const DecodedFrame& f) {
  const uint8_t e = f.Record().effect();
  static const std::string kEffects = "ABDHLRTVahv";
  if (e == 0 || kEffects.find(static_cast<char>(e)) == std::string::npos) return "-";
  return std::string(1, static_cast<char>(e)) + "/" + std::to_string(f.Record().effectSpeed());
}

// The remainder keeps one digit after the point: 2 seconds and 5 tenths show as "2.5s".
std::string WaitText(const DecodedFrame& f) {
  const FrameRecordView r = f.Record();
  const uint8_t type = r.frameTypeLetter();
  if (type == 'T') return std::to_string(r.waitSeconds()) + "." + std::to_string(r.waitTenths() % 10) + "s";
  if (type == 'S') return "key " + KeyText(r.waitKeyChar(), r.waitKeyScan());
  return "-";
}

// The order of the tests matters: the end marker would otherwise show as a section number, and a
// nextFile that is set wins over nextPos. Position 0 is a real place, so only a negative one means
// stop.
std::string NextText(const DecodedFrame& f) {
  const uint8_t nf = f.Record().nextFile();
  if (nf == kNextFileEnd) return "end";
  if (nf != 0) return "file " + SectionText(nf);
  const int32_t next = f.Record().nextPos();
  return next < 0 ? "stop" : std::to_string(next);
}

std::string HotKeyText(const DecodedFrame& f) {
  const FrameRecordView r = f.Record();
  const uint8_t kind = r.hotKeyKind();
  if (kind != 'N' && kind != 'R') return "-";
  return KeyText(r.hotKeyChar(), r.hotKeyScan()) + (kind == 'R' ? " sub" : " jump");
}

// The first flag that matches decides, so a frame with several shows one signal. The record's pace
// is read as a typing speed for text but as a duration for a tone, and soundValue likewise depends
// on the flag.
std::string SignalText(const DecodedFrame& f) {
  const FrameRecordView r = f.Record();
  if (r.Flag41(ff41::kTypeText)) return "types text, speed " + std::to_string(r.pace());
  if (r.Flag19(ff19::kBell)) return "bell " + std::to_string(r.soundValue());
  if (r.Flag19(ff19::kDiskTouch)) return "disk touch";
  if (r.Flag19(ff19::kClick)) return "click";
  if (r.Flag19(ff19::kTone))
    return "tone " + std::to_string(r.soundValue()) + " Hz " + std::to_string(DurationMs(r.pace())) + " ms";
  return "";
}

std::string ScreenFormText(const DecodedFrame& f) {
  const uint8_t form = f.Record().screenFormLetter();
  const std::string kind = form == 'C' ? "cells" : form == 'B' ? "block" : "runs";
  return kind + " " + std::to_string(f.screenBytes.size());
}

// Texts show as the source writes them, step codes by name for entry frames.
std::string Quoted(const DecodedFrame& f) {
  const uint8_t type = f.Record().frameTypeLetter();
  return "\"" + TextToSource(f.parts.text, type == 'E' || type == 'O') + "\"";
}

// Expects a frame that has a menu record. Types other than H and M get neither a row nor a box,
// only whether the menu stays after a choice.
void ListMenu(const DecodedFrame& f, std::ostream& out) {
  const MenuTableView m = f.Menu();
  const uint8_t type = f.Record().frameTypeLetter();
  out << "          menu: ";
  if (type == 'H') {
    const BarOptions o = BarOptionsOf(m.hOptions());
    out << "row " << int(m.menuTop()) << ", columns " << int(m.menuLeft()) << "-" << int(m.menuRight())
        << (o.wraps ? ", wraps" : "") << (o.padded ? ", padded" : "");
  } else if (type == 'M') {
    out << "box " << int(m.menuLeft()) << "," << int(m.menuTop()) << " to " << int(m.menuRight()) << ","
        << int(m.menuBottom()) << ", default " << int(m.defaultChoice());
  } else {
    out << (m.stayFlag() ? "stays after a choice" : "ends after one choice");
  }
  out << ", highlight " << (m.highlightAttr() ? ColourName(m.highlightAttr()) : std::string("default")) << "\n";
  // A key of 0 marks an unused slot. It is skipped without renumbering the others, so the number
  // shown is the slot's own.
  for (int i = 1; i <= kMenuChoices; ++i) {
    const uint8_t key = m.choiceKey(i);
    if (key == 0) continue;
    const uint8_t action = m.choiceAction(i);
    const int32_t target = m.choiceTarget(i);
    auto name = ChoiceKeyName(key);
    out << "          choice " << std::setw(2) << i << ": key " << Pad(name ? *name : "#" + std::to_string(key), 4);
    switch (action) {
      case 'S': out << "go to " << target; break;
      case 'F': out << "play file " << SectionText(target); break;
      case 'X': out << "exit"; break;
      case 'Q': out << "quit the menu"; break;
      default: out << "action " << int(action) << " (does nothing)"; break;
    }
    // A horizontal menu has more choice slots than item places, so the bound keeps the lookup
    // within the places.
    if (type == 'H' && i <= kItemPlaces)
      out << "  at column " << int(f.ItemPlaces().itemStart(i)) << ", width " << int(f.ItemPlaces().itemWidth(i));
    out << "\n";
  }
}

// The record's pace holds the number of notes here. The heading shows it as stored, while the loop
// also stops at kTuneNotes so that a larger count cannot read past the arrays.
void ListTune(const DecodedFrame& f, std::ostream& out) {
  const int notes = f.Record().pace();
  out << "          tune: " << notes << " notes:";
  for (int i = 0; i < notes && i < kTuneNotes; ++i) {
    if (i % 8 == 0) out << "\n           ";
    // A frequency of 18 or less is a rest: 18 prints as "rest" and 19 as "19Hz".
    const int hz = f.parts.tuneFrequencies[i];
    out << " " << (hz <= 18 ? std::string("rest") : std::to_string(hz) + "Hz") << "/"
        << DurationMs(f.parts.tuneDurations[i]) << "ms";
  }
  out << "\n";
}

}  // namespace

// Takes the character byte of each cell and leaves out its colour. The result has 25 lines of 80
// glyphs, though a line can be longer than 80 bytes in UTF-8.
std::string ScreenText(const std::array<uint8_t, pc::kScreenBytes>& screen) {
  std::string out;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) out += pc::Cp437ToUtf8(screen[CellOffset(col, row)]);
    out += "\n";
  }
  return out;
}

namespace {

// The label column: as wide as the longest label, or none without labels.
class LabelColumn {
 public:
  // Six is "LABEL" and a space: a longest label of 3 characters gives width 6, one of 12 gives 13.
  // The labels are not owned and must outlive the column, and any added later do not widen it.
  explicit LabelColumn(const FrameLabels* labels) : labels_(labels) {
    if (labels_ == nullptr) return;
    width_ = std::max<size_t>(labels_->WidestLabel() + 1, 6);
  }
  std::string Heading() const { return labels_ != nullptr ? Pad("LABEL", width_) : ""; }
  std::string Of(int section, int32_t pos) const {
    if (labels_ == nullptr) return "";
    return Pad(std::string(labels_->Find(section, pos)), width_);
  }

 private:
  const FrameLabels* labels_;
  size_t width_ = 0;
};

void ListFrame(const DecodedFrame& f, const std::string& label, bool withScreens, std::ostream& out) {
  const uint8_t type = f.Record().frameTypeLetter();
  std::string typeText =
      (type >= 32 && type < 127) ? std::string(1, static_cast<char>(type)) : "#" + std::to_string(type);
  std::string what;
  if (f.parts.hasText) what = Quoted(f);
  const std::string signal = type == 'P' || type == 'R' ? "" : SignalText(f);
  if (!signal.empty()) what += (what.empty() ? "" : "  ") + signal;
  // Damage replaces the text and signal and also suppresses the screen below. The other cells
  // still print, as they come from the frame record.
  if (f.result.damaged) what = "DAMAGED SCREEN DATA";
  out << std::setw(8) << f.position << " " << label << Pad(typeText, 5) << Pad(EffectText(f), 7) << Pad(WaitText(f), 11)
      << Pad(NextText(f), 9) << Pad(PositionText(f.Record().prevPos()), 9) << Pad(HotKeyText(f), 12)
      << Pad(ScreenFormText(f), 12) << what << "\n";
  const int32_t chain = f.Record().nextHotKeyPos();
  if (chain > 0) out << "          next hot-key frame: " << chain << "\n";
  if (f.parts.hasMenuRecord) ListMenu(f, out);
  if (f.parts.hasTune) ListTune(f, out);
  if (withScreens && !f.result.damaged) {
    out << "          screen:\n";
    std::istringstream lines(ScreenText(f.screen));
    std::string line;
    while (std::getline(lines, line)) out << "          |" << line << "|\n";
  }
}

}  // namespace

// Entries keep an offset and a size instead of a pointer, because text_ may move as it grows.
// Adding "intro" and then "menu" stores (0, 5) and (5, 4). The offsets are 32 bits wide, which
// bounds the total text.
void FrameLabels::Add(std::string_view label, int section, int32_t position) {
  entries_.push_back({section, position, static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(label.size())});
  text_.append(label);
  widest_ = std::max(widest_, Utf8ToCodePoints(std::string(label)).size());
  sorted_ = false;
}

// Though const, this may sort the entries, so threads sharing the object need a lock. The view
// points into text_ and holds only until the next Add.
std::string_view FrameLabels::Find(int section, int32_t position) const {
  auto before = [](const Entry& a, const Entry& b) {
    return a.section != b.section ? a.section < b.section : a.position < b.position;
  };
  if (!sorted_) {
    // The sort is stable, so if a place was given two labels, the one added first is found.
    std::stable_sort(entries_.begin(), entries_.end(), before);
    sorted_ = true;
  }
  const Entry key{section, position, 0, 0};
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key, before);
  // lower_bound stops at the first entry not before the place, which may belong to a later frame,
  // so the place is compared again.
  if (it == entries_.end() || it->section != section || it->position != position) return {};
  return std::string_view(text_).substr(it->at, it->size);
}

bool ListSet(const SetFiles& set, bool withScreens, std::ostream& out, std::string& error, const FrameLabels* labels) {
  const LabelColumn column(labels);
  // Declared outside the loop, so the next section's first frame starts from whatever the screen
  // held when the section before it ended.
  std::array<uint8_t, pc::kScreenBytes> screen = BlankScreen();
  for (const SectionRef& s : set.sections) {
    // The heading counts the frames, so the file is read twice.
    SectionIndex index;
    if (!IndexSection(s, index, error)) return false;
    out << std::filesystem::path(s.path).filename().string() << ": " << index.positions.size()
        << (index.positions.size() == 1 ? " frame, " : " frames, ") << s.sizeBytes << " bytes\n";
    out << std::setw(8) << "POS"
        << " " << column.Heading() << Pad("TYPE", 5) << Pad("EFFECT", 7) << Pad("WAIT", 11) << Pad("NEXT", 9)
        << Pad("BACK", 9) << Pad("HOTKEY", 12) << Pad("SCREEN", 12) << "TEXT / SIGNAL\n";
    FrameWalk walk;
    if (!walk.Open(s, error)) return false;
    DecodedFrame f;
    while (walk.Next(f, screen)) ListFrame(f, column.Of(s.number, f.position), withScreens, out);
    // A walk that stops early is noted under the rows already printed and does not fail the
    // listing; the next section follows.
    if (!walk.stopReason.empty()) out << "  (stopped at " << walk.stopPosition << ": " << walk.stopReason << ")\n";
    out << "\n";
  }
  return true;
}

void ListRuntimeSet(const RuntimeSet& set, bool withScreens, std::ostream& out, const FrameLabels* labels) {
  std::string error;
  if (!ListSet(FilesOf(set), withScreens, out, error, labels)) out << error << "\n";
}

int CommandList(const Args& args, std::ostream& out, std::ostream& err) {
  std::string name;
  bool screens = false;
  for (const std::string& a : args) {
    if (a == "--screens")
      screens = true;
    else if (name.empty() && !a.empty() && a[0] != '-')
      name = a;
    else {
      err << "Usage: loomer list NAME [--screens]\n";
      return 2;
    }
  }
  if (name.empty()) {
    err << "Usage: loomer list NAME [--screens]\n";
    return 2;
  }
  // A source is built into a private folder, frame by frame, and listed
  // from there with its labels.
  if (IsSourceName(name)) {
    // The set names files inside the folder, so the folder has to stay in scope until ListSet has
    // returned.
    BuildResult built;
    PrivateFolder folder;
    SetFiles set;
    FrameLabels labels;
    const LabelSink addLabel = [&](std::string_view label, int section, int32_t position) {
      labels.Add(label, section, position);
    };
    if (const int code = StreamSourceBuild(name, &addLabel, built, folder, set, err, "list")) return code;
    std::string error;
    if (!ListSet(set, screens, out, error, &labels)) out << error << "\n";
    return 0;
  }
  SetFiles set;
  std::string error;
  if (!FindRuntimeSet(name, set, error) || !ListSet(set, screens, out, error)) {
    err << "loomer list: " << error << "\n";
    return 2;
  }
  return 0;
}

}  // namespace loomer
