/*
 * Lays frames out in their section files and turns labels into the positions that records and
 * menus store. A frame goes through Place, which fixes its position and size, then Link, which
 * fills its position fields, and then Emit, which writes the finished bytes. Advance must come
 * after Link, since Link still reads lastPosition as the frame before. A label already in the
 * table is resolved at once; others wait in openLinks_ until CloseLinks, which belongs after the
 * last frame, patches them into bytes already handed to the sink.
 */
#include "loomer/runtime/presentation_writer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>

#include "loomer/model/names.h"
#include "pc/screen_geometry.h"

namespace loomer {

using namespace runfile;

// Slot gives -1 for a table without slots, and otherwise either the label's own slot or the free
// one where its probe ended, so both misses are tested here.
const LabelTable::Entry* LabelTable::Find(std::string_view label) const {
  const int32_t i = Slot(label);
  return i >= 0 && slots_[static_cast<size_t>(i)] >= 0 ? &entries_[static_cast<size_t>(slots_[static_cast<size_t>(i)])]
                                                       : nullptr;
}

// Growing before the table is more than half full keeps free slots for a probe to end on: with 64
// slots, the 33rd label doubles them to 128. The reference returned may be lost at the next Add,
// which can move entries_. Adding a label twice makes Find give the newer entry.
LabelTable::Entry& LabelTable::Add(std::string_view label) {
  if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(slots_.empty() ? 64 : slots_.size() * 2);
  Entry e;
  // The entry keeps an offset and not a pointer, because text_ may move as it grows.
  e.textAt = static_cast<uint32_t>(text_.size());
  e.textSize = static_cast<uint32_t>(label.size());
  text_.append(label);
  slots_[static_cast<size_t>(Slot(label))] = static_cast<int32_t>(entries_.size());
  entries_.push_back(e);
  return entries_.back();
}

void LabelTable::Reserve(size_t count) {
  entries_.reserve(count);
  // Doubles until at most half the slots would be used: a count of 100 gives 256. A table that is
  // already larger is left alone.
  size_t slots = 64;
  while (slots < count * 2) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

std::vector<std::string> LabelTable::SortedNames() const {
  std::vector<std::string> names;
  for (const Entry& e : entries_) names.emplace_back(Name(e));
  std::sort(names.begin(), names.end());
  return names;
}

int32_t LabelTable::Slot(std::string_view label) const {
  if (slots_.empty()) return -1;
  // Masking works as a remainder only because slot counts are powers of two, starting at 64 and
  // doubling. The probe steps on from the hash and wraps round at the end.
  const size_t mask = slots_.size() - 1;
  size_t i = std::hash<std::string_view>{}(label)&mask;
  while (slots_[i] >= 0 && Name(entries_[static_cast<size_t>(slots_[i])]) != label) i = (i + 1) & mask;
  return static_cast<int32_t>(i);
}

void LabelTable::Rehash(size_t slots) {
  // Slots hold indices into entries_, so the entries stay where they are and only their slots are
  // found anew.
  slots_.assign(slots, -1);
  for (size_t k = 0; k < entries_.size(); ++k)
    slots_[static_cast<size_t>(Slot(Name(entries_[k])))] = static_cast<int32_t>(k);
}

// A default link writes the end mark only in a section's last frame, and a label leaves the byte
// as the draft has it. rawNextFile is applied last, so it wins over both.
void StoreNextFile(bool lastInSection, FrameDraft& d) {
  const FrameRecordEdit r = d.Record();
  if (d.next.kind == LinkSpec::kEnd || (d.next.kind == LinkSpec::kDefault && lastInSection))
    r.SetNextFile(kNextFileEnd);
  else if (d.next.kind == LinkSpec::kSection)
    r.SetNextFile(static_cast<uint8_t>(d.next.section));
  if (d.rawNextFile) r.SetNextFile(*d.rawNextFile);
}

// Drafts refer to a section by its place in sections_, that is by the order of these calls, and
// not by number. frameCount must be right from the start, because Link tells the last frame by it.
void PresentationWriter::BeginSection(int number, int frameCount) {
  Section s;
  s.number = number;
  s.frameCount = frameCount;
  sections_.push_back(s);
  if (Writing()) sink_->Begin(number);
}

void PresentationWriter::Place(FrameDraft& d) {
  // The sum must cover the same parts that Emit appends, since the next frame's position is built
  // on it. A text of 5 bytes adds 6, with its length byte.
  int32_t size = kFrameRecordSize + static_cast<int32_t>(d.stored.bytes.size());
  if (d.hasText) size += static_cast<int32_t>(d.text.size()) + 1;
  if (d.hasMenu) size += kMenuRecordSize;
  if (d.hasItemPlaces) size += kItemPlacesSize;
  if (d.hasTune) size += kTuneBytes;
  if (d.hasHotKeyExtra) size += kHotKeyExtraSize;
  d.position = sections_[static_cast<size_t>(d.sectionIndex)].position;
  d.sizeBytes = size;
  // The label must have been added to the table before this call.
  if (!d.label.empty()) labels_.Find(d.label)->position = d.position;
}

void PresentationWriter::Advance(const FrameDraft& d) {
  Section& s = sections_[static_cast<size_t>(d.sectionIndex)];
  s.lastPosition = d.position;
  s.position += d.sizeBytes;
}

std::string PresentationWriter::UnknownLabel(const std::string& label) const {
  return "unknown label \"" + label + "\"" + DidYouMean(label, labels_.SortedNames());
}

std::string PresentationWriter::LabelFault(const LabelTable::Entry& e, int sectionIndex) const {
  // Sections are compared by index; the number in the message is the one in the file name, which
  // can differ from it.
  if (e.section == sectionIndex) return "";
  const std::string n = std::to_string(sections_[static_cast<size_t>(e.section)].number);
  return "the label \"" + std::string(labels_.Name(e)) + "\" is in section " + n +
         "; positions lead only to frames of the same section file: another file is reached with { section = " + n +
         " } (in a choice: section = " + n + "), which starts at its first frame";
}

void PresentationWriter::Link(FrameDraft& d) {
  const size_t sectionIndex = static_cast<size_t>(d.sectionIndex);
  Section& s = sections_[sectionIndex];
  const int k = d.indexInSection;
  const bool last = k + 1 == s.frameCount;
  std::vector<OpenField> open;
  // Writing a field also drops any link still waiting for it, so a later step in Link overrides an
  // earlier one completely.
  auto put = [&](bool inMenu, FieldPlace place, int32_t value) {
    Put32(inMenu ? std::span<uint8_t>(d.menu) : std::span<uint8_t>(d.record), place.at, value);
    open.erase(std::remove_if(open.begin(), open.end(),
                              [&](const OpenField& f) { return f.inMenu == inMenu && f.place.at == place.at; }),
               open.end());
  };
  auto link = [&](bool inMenu, FieldPlace place, const std::string& label, SourcePlace where) {
    const uint64_t order = ++order_;
    const LabelTable::Entry* e = labels_.Find(label);
    if (e != nullptr) {
      if (const std::string fault = LabelFault(*e, d.sectionIndex); !fault.empty())
        faults_.Note(kLinks, SourceFault{where.line, where.column, fault}, order);
      put(inMenu, place, e->position);
      return;
    }
    // The 0 stands in the field until CloseLinks patches it.
    put(inMenu, place, 0);
    OpenField f;
    f.inMenu = inMenu;
    f.place = place;
    f.label = label;
    f.where = where;
    f.order = order;
    open.push_back(f);
  };
  if (d.isHotKey && ++s.hotKeys > kMaxHotKeys)
    faults_.Note(kLinks, SourceFault{d.hotKeyPlace.line, d.hotKeyPlace.column, "a section holds at most 20 hot keys"},
                 ++order_);
  // Where play goes next.
  switch (d.next.kind) {
    // The next frame starts where this one ends, so no label or later patch is needed: position
    // 1000 and size 300 give 1300.
    case LinkSpec::kDefault: put(false, place::kNextPos, last ? -1 : d.position + d.sizeBytes); break;
    case LinkSpec::kLabel: link(false, place::kNextPos, d.next.label, d.next.place); break;
    case LinkSpec::kEnd:
    case LinkSpec::kStop:
    case LinkSpec::kSection: put(false, place::kNextPos, -1); break;
    case LinkSpec::kNone: break;
  }
  StoreNextFile(last, d);
  // The frame Backspace goes back to.
  if (d.back.kind == LinkSpec::kLabel)
    link(false, place::kPrevPos, d.back.label, d.back.place);
  else if (d.back.kind == LinkSpec::kNone || k == 0)
    put(false, place::kPrevPos, -1);
  else
    put(false, place::kPrevPos, s.lastPosition);
  // The hot-key chain: from the first frame, and from each hot-key frame,
  // to the next hot-key frame after it.
  if (d.isHotKey && s.chainWaits) {
    // The waiting field is in a frame linked earlier, so it is changed through the sink and not in
    // a draft. If the first frame waits and the third is a hot key, the third's position goes into
    // the first, and then the third waits in turn. A field still waiting when the section ends
    // keeps its 0.
    if (Writing()) PatchPosition(sectionIndex, s.chainAt, s.chainMask, d.position);
    s.chainWaits = false;
  }
  if (d.nextHotKey.kind == LinkSpec::kLabel) {
    link(false, place::kNextHotKeyPos, d.nextHotKey.label, d.nextHotKey.place);
  } else {
    put(false, place::kNextHotKeyPos, 0);
    if (d.nextHotKey.kind != LinkSpec::kNone && (k == 0 || d.isHotKey)) {
      OpenField f;
      f.place = place::kNextHotKeyPos;
      f.chain = true;
      open.push_back(f);
    }
  }
  for (const ChoiceLink& c : d.choiceLinks) link(true, place::ChoiceTarget(c.entry), c.label, c.place);
  // Raw values come after the computed ones and go through put, so they also cancel a link or
  // chain waiting for the same field.
  if (d.rawNextPos) put(false, place::kNextPos, *d.rawNextPos);
  if (d.rawPrevPos) put(false, place::kPrevPos, *d.rawPrevPos);
  if (d.rawNextHotKeyPos) put(false, place::kNextHotKeyPos, *d.rawNextHotKeyPos);
  const struct {
    const LinkSpec* link;
    FieldPlace place;
  } kLabelled[] = {{&d.rawNextPosLabel, place::kNextPos},
                   {&d.rawPrevPosLabel, place::kPrevPos},
                   {&d.rawNextHotKeyPosLabel, place::kNextHotKeyPos}};
  for (const auto& l : kLabelled)
    if (l.link->kind == LinkSpec::kLabel) link(false, l.place, l.link->label, l.link->place);
  // Bytes given by number win over the positions still to come.
  auto patchBytes = [&](bool inMenu, const std::vector<std::pair<int, uint8_t>>& patches, std::span<uint8_t> bytes) {
    // A byte given by number loses its bit in the mask of a waiting field, so the later patch
    // passes over it: a patch at the field's second byte clears bit 1.
    for (auto [off, v] : patches) {
      Put8(bytes, off, v);
      for (OpenField& f : open)
        if (f.inMenu == inMenu && f.place.Holds(off))
          f.mask = static_cast<uint8_t>(f.mask & ~(1u << (off - f.place.at)));
    }
  };
  patchBytes(false, d.recordPatches, d.record);
  patchBytes(true, d.menuPatches, d.menu);
  // This must match the order in Emit, where the menu follows the record and the text with its
  // length byte.
  const uint32_t menuAt =
      static_cast<uint32_t>(d.position + kFrameRecordSize + (d.hasText ? static_cast<int32_t>(d.text.size()) + 1 : 0));
  for (OpenField& f : open) {
    const uint32_t at = (f.inMenu ? menuAt : static_cast<uint32_t>(d.position)) + static_cast<uint32_t>(f.place.at);
    if (f.chain) {
      s.chainWaits = true;
      s.chainAt = at;
      s.chainMask = f.mask;
    } else {
      openLinks_.push_back(OpenLink{std::move(f), d.sectionIndex, at});
    }
  }
}

void PresentationWriter::PatchPosition(size_t section, uint32_t at, uint8_t mask, int32_t value) {
  std::array<uint8_t, 4> bytes{};
  Put32(bytes, 0, value);
  for (uint32_t i = 0; i < 4; ++i)
    if (mask & (1u << i)) sink_->Patch(section, at + i, std::span(bytes).subspan(i, 1));
}

void PresentationWriter::CloseLinks() {
  if (!faults_.Doing(kLinks)) return;
  for (const OpenLink& l : openLinks_) {
    const LabelTable::Entry* e = labels_.Find(l.field.label);
    std::string fault = e == nullptr ? UnknownLabel(l.field.label) : LabelFault(*e, l.section);
    if (!fault.empty()) {
      faults_.Note(kLinks, SourceFault{l.field.where.line, l.field.where.column, fault}, l.field.order);
      continue;
    }
    // When nothing is being written, the labels have still been checked above.
    if (Writing()) PatchPosition(static_cast<size_t>(l.section), l.at, l.field.mask, e->position);
  }
}

void PresentationWriter::Emit(const FrameDraft& d) {
  if (!Writing()) return;
  bytes_.clear();
  bytes_.insert(bytes_.end(), d.record, d.record + kFrameRecordSize);
  if (d.hasText) {
    // textLengthByte replaces just the length byte; the text is written whole either way, so the
    // size from Place still holds.
    bytes_.push_back(d.textLengthByte.value_or(static_cast<uint8_t>(d.text.size())));
    bytes_.insert(bytes_.end(), d.text.begin(), d.text.end());
  }
  if (d.hasMenu) bytes_.insert(bytes_.end(), d.menu, d.menu + kMenuRecordSize);
  if (d.hasItemPlaces) bytes_.insert(bytes_.end(), d.itemPlaces, d.itemPlaces + kItemPlacesSize);
  if (d.hasTune) bytes_.insert(bytes_.end(), std::begin(d.tune), std::end(d.tune));
  if (d.hasHotKeyExtra) bytes_.insert(bytes_.end(), d.hotKeyExtra, d.hotKeyExtra + kHotKeyExtraSize);
  bytes_.insert(bytes_.end(), d.stored.bytes.begin(), d.stored.bytes.end());
  sink_->Append(bytes_);
}

}  // namespace loomer
