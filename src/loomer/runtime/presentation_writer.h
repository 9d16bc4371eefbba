// The runtime writer: the model's frames, one at a time as a reader hands
// them over, placed in their section files, linked (labels to positions,
// the hot-key chain, positions of frames still to come patched in when they
// are reached) and written to a SectionSink. It holds the labels (a few
// tens of bytes each) and the links still open, never the frames.
//
//   PresentationWriter w(faults);
//   w.SetSink(&files);                  // once the presentation's name is known
//   w.BeginSection(0, frameCount);
//   for each frame d of the section:    // d filled by a reader (model/frame.h)
//     w.AddLabel(d, frameIndex, line);  // when it has one
//     w.Place(d); w.Link(d); w.Emit(d); w.Advance(d);
//   w.CloseLinks();                     // faults go to `faults`, in their steps
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loomer/model/frame.h"
#include "loomer/model/source_error.h"
#include "loomer/runtime/section_files.h"
#include "runfile/records.h"

namespace loomer {

// The frames' labels, in a few tens of bytes each, so that a presentation
// of hundreds of thousands of labelled frames fits in a few megabytes.
class LabelTable {
 public:
  struct Entry {
    uint32_t textAt = 0, textSize = 0;
    int32_t frame = 0;    // index in the presentation, in file order
    int32_t section = 0;  // index of its section
    int32_t position = 0;
    int32_t line = 0;  // of its label key
  };
  const Entry* Find(std::string_view label) const;
  Entry* Find(std::string_view label) { return const_cast<Entry*>(static_cast<const LabelTable*>(this)->Find(label)); }
  Entry& Add(std::string_view label);
  // Room for up to `count` labels at once: no table grown twice over.
  void Reserve(size_t count);
  std::string_view Name(const Entry& e) const { return std::string_view(text_).substr(e.textAt, e.textSize); }
  const std::vector<Entry>& Entries() const { return entries_; }
  std::vector<std::string> SortedNames() const;

 private:
  // The slot holding the label, or the empty one where it would go.
  int32_t Slot(std::string_view label) const;
  void Rehash(size_t slots);
  std::string text_;
  std::vector<Entry> entries_;
  std::vector<int32_t> slots_;
};

class PresentationWriter {
 public:
  explicit PresentationWriter(FirstFault& faults) : faults_(faults) {}

  // Where the bytes go; none (nothing written, only placed and linked)
  // until it is set.
  void SetSink(SectionSink* sink) { sink_ = sink; }
  LabelTable& Labels() { return labels_; }
  const LabelTable& Labels() const { return labels_; }
  // The section file number of the index-th section begun.
  int SectionNumber(int sectionIndex) const { return sections_[static_cast<size_t>(sectionIndex)].number; }

  // A new section file, of frameCount frames.
  void BeginSection(int number, int frameCount);
  // The frame's size and its position in its section file.
  void Place(FrameDraft& d);
  // Its links: positions known now are put in, the others wait for their
  // frame; faults (an unknown label, one of another file, too many hot
  // keys) are noted as link faults.
  void Link(FrameDraft& d);
  // Its bytes, while no fault has been found.
  void Emit(const FrameDraft& d);
  // The section's next frame comes after it.
  void Advance(const FrameDraft& d);
  // The links to frames that came later.
  void CloseLinks();

  std::string UnknownLabel(const std::string& label) const;

 private:
  // A position field whose value is not known yet: a label of a frame
  // after this one, or the chain's next hot-key frame. mask: the bytes of
  // it the position still gives (a record patch may have replaced others).
  struct OpenField {
    bool inMenu = false;
    runfile::FieldPlace place;  // in the frame record, or in the menu table
    bool chain = false;
    std::string label;
    SourcePlace where;
    uint64_t order = 0;
    uint8_t mask = 0xF;
  };
  struct OpenLink {
    OpenField field;
    int section = 0;  // the linking frame's section index
    uint32_t at = 0;  // in the section file
  };
  struct Section {
    int number = 0;
    int frameCount = 0;
    int32_t position = 0;
    int32_t lastPosition = -1;
    int hotKeys = 0;
    bool chainWaits = false;  // a frame waits for the next hot-key frame's position
    uint32_t chainAt = 0;
    uint8_t chainMask = 0;
  };

  bool Writing() const { return faults_.Step() == 0 && sink_ != nullptr; }
  // A label's position for a link from a frame of the section; "" or the fault.
  std::string LabelFault(const LabelTable::Entry& e, int sectionIndex) const;
  void PatchPosition(size_t section, uint32_t at, uint8_t mask, int32_t value);

  FirstFault& faults_;
  SectionSink* sink_ = nullptr;
  LabelTable labels_;
  std::vector<Section> sections_;
  std::vector<OpenLink> openLinks_;
  uint64_t order_ = 0;
  std::vector<uint8_t> bytes_;
};

// nextFile as "next" (the end after the section's last frame) and
// "next_file" say.
void StoreNextFile(bool lastInSection, FrameDraft& draft);

}  // namespace loomer
