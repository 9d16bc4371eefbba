// Helpers for loomer's tests: writing byte-built sets, loading them, and
// comparing two sets frame by frame through the reader.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "loomer/build/build.h"
#include "loomer/runtime/runtime_set.h"
#include "runfile/format.h"
#include "runfile/frame_decode.h"
#include "support/frame_writer.h"
#include "support/player_run.h"

namespace loomertest {

// The frames of a built section, decoded in file order.
struct Decoded {
  // Byte offset of the frame's start in the section, which is the sum of the sizes of the frames
  // before it.
  int32_t position;
  runfile::FrameParts parts;
  // The whole screen as it stands after this frame, not just what the frame itself stores.
  std::array<uint8_t, 4000> screen;
};

// Walks the section from byte 0, where each frame's size leads to the next one. At a damaged frame
// it reports a failure and returns the frames decoded so far, so callers should check the count
// before they index.
inline std::vector<Decoded> DecodeAll(const std::vector<uint8_t>& bytes) {
  std::vector<Decoded> out;
  // One buffer serves all frames and is not cleared between them, so each frame is decoded over
  // the screen the earlier ones left. Moving it into the loop would change the result for a frame
  // that does not write every cell.
  std::array<uint8_t, 4000> screen{};
  int32_t pos = 0;
  while (pos < static_cast<int32_t>(bytes.size())) {
    Decoded d;
    d.position = pos;
    // The source gets its own copy of the offset, so pos moves by r.frameBytes and nothing else.
    int32_t p = pos;
    runfile::FrameDecodeResult r =
        runfile::DecodeFrame(runfile::MemorySource(bytes.data(), bytes.size(), p), d.parts, screen.data());
    EXPECT_FALSE(r.damaged);
    // EXPECT_FALSE reports but does not stop, so the loop has to be left here. A size of 0 or less
    // would keep pos in place or move it back, and the loop would not end.
    if (r.damaged || r.frameBytes <= 0) break;
    // Copied now, because the next round decodes into the same buffer.
    d.screen = screen;
    out.push_back(d);
    pos += r.frameBytes;
  }
  return out;
}

// A failed load is reported, yet the set is returned in whatever state it is in: the ASSERT macros
// return without a value and cannot be used in a function that gives one back. Tests that index
// into the set should check its sizes first.
inline loomer::RuntimeSet Load(const std::string& name) {
  loomer::RuntimeSet set;
  std::string error;
  EXPECT_TRUE(loomer::LoadRuntimeSet(name, set, error)) << error;
  return set;
}

inline loomer::RuntimeSet WriteAndLoad(const TempDir& dir, const std::string& name,
                                       const std::vector<std::pair<int, fw::Bytes>>& sections) {
  fw::WriteSectionFiles(dir.Path(), name, sections);
  return Load(dir.File(name));
}

// A failed build does not stop the helper: the load is still tried, so one bad source can show up
// as more than one failure.
inline loomer::RuntimeSet BuildAndLoad(const TempDir& dir, const std::string& source, const std::string& name) {
  loomer::BuildResult r = loomer::BuildToDirectory(source, dir.Path(), name);
  EXPECT_TRUE(r.ok()) << r.ErrorText();
  return Load(dir.File(name));
}

// A position field compared through the frames it names: the same frame
// (by index in the file) or, when it names no frame, the same number.
inline void ExpectSameLink(const loomer::SectionFile& a, const loomer::SectionFile& b, int32_t pa, int32_t pb,
                           const std::string& what) {
  // Offsets differ between two sets as soon as an earlier frame differs in size, so they are
  // turned into frame indexes first. If 1500 in a and 1620 in b both stand for frame 3, the links
  // are the same.
  auto ia = a.framesAt.find(pa);
  auto ib = b.framesAt.find(pb);
  if (ia != a.framesAt.end()) {
    // Has to be an ASSERT, since the next line dereferences ib. It leaves this helper only, and
    // the caller goes on with its next comparison.
    ASSERT_NE(ib, b.framesAt.end()) << what << ": " << pb << " names no frame; the original " << pa << " did";
    EXPECT_EQ(ia->second, ib->second) << what;
  } else {
    EXPECT_EQ(pa, pb) << what;
  }
}

// Two sets decode to the same records, texts, menus, tunes and screens,
// stored in the same screen forms with the same bytes.
inline void ExpectSamePlay(const loomer::RuntimeSet& a, const loomer::RuntimeSet& b) {
  using namespace runfile;
  // Checked before the loop, which indexes both sets by the count of a. The frame counts below are
  // asserted for the same reason.
  ASSERT_EQ(a.sections.size(), b.sections.size());
  for (size_t s = 0; s < a.sections.size(); ++s) {
    const loomer::SectionFile& sa = a.sections[s];
    const loomer::SectionFile& sb = b.sections[s];
    EXPECT_EQ(sa.number, sb.number);
    ASSERT_EQ(sa.frames.size(), sb.frames.size()) << sa.path;
    for (size_t k = 0; k < sa.frames.size(); ++k) {
      const auto& fa = sa.frames[k];
      const auto& fb = sb.frames[k];
      const std::string at = sa.path + " frame " + std::to_string(k) + " at " + std::to_string(fa.position);
      // Every byte but the positions, the screen form and its sizes
      // included: the same screen data plays the same on every path.
      for (int off = 0; off < kFrameRecordSize; ++off) {
        // Three fields of four bytes each hold file offsets. They are left out of the byte
        // comparison and compared as links after it.
        const bool link = (off >= fr::nextPos && off < fr::nextPos + 4) ||
                          (off >= fr::prevPos && off < fr::prevPos + 4) ||
                          (off >= fr::nextHotKeyPos && off < fr::nextHotKeyPos + 4);
        if (!link) {
          EXPECT_EQ(fa.parts.record[off], fb.parts.record[off]) << at << ", record byte " << off;
        }
      }
      EXPECT_EQ(fa.screenBytes, fb.screenBytes) << at << ": the stored screen data differs";
      ExpectSameLink(sa, sb, fa.Record().nextPos(), fb.Record().nextPos(), at + " nextPos");
      ExpectSameLink(sa, sb, fa.Record().prevPos(), fb.Record().prevPos(), at + " prevPos");
      ExpectSameLink(sa, sb, fa.Record().nextHotKeyPos(), fb.Record().nextHotKeyPos(), at + " nextHotKeyPos");
      EXPECT_EQ(fa.parts.hasText, fb.parts.hasText) << at;
      EXPECT_EQ(fa.parts.text, fb.parts.text) << at;
      EXPECT_EQ(fa.parts.hasMenuRecord, fb.parts.hasMenuRecord) << at;
      for (int off = 0; off < kMenuRecordSize; ++off) {
        // entry counts from 0, while mr::Choice(i) further down takes numbers from 1. Bytes past
        // the last choice are never targets, so they are compared as they are.
        const int entry = off / kChoiceSize;
        const bool target = off < kMenuChoices * kChoiceSize && off % kChoiceSize >= mr::choiceTarget;
        // With action 'S' the target is a frame position and is compared as a link below. With
        // other actions its bytes must be equal.
        if (target && fa.parts.menuRecord[entry * kChoiceSize + mr::choiceAction] == 'S') continue;
        EXPECT_EQ(fa.parts.menuRecord[off], fb.parts.menuRecord[off]) << at << ", menu byte " << off;
      }
      for (int i = 1; i <= kMenuChoices; ++i)
        if (fa.parts.menuRecord[mr::Choice(i) + mr::choiceAction] == 'S') {
          // The same choices that the byte loop skipped, judged by a's action in both places, so
          // no target goes uncompared.
          ExpectSameLink(sa, sb, Get32(fa.parts.menuRecord, mr::Choice(i) + mr::choiceTarget),
                         Get32(fb.parts.menuRecord, mr::Choice(i) + mr::choiceTarget),
                         at + " choice " + std::to_string(i));
        }
      EXPECT_EQ(0, memcmp(fa.parts.itemPlaces, fb.parts.itemPlaces, kItemPlacesSize)) << at;
      EXPECT_EQ(0, memcmp(fa.parts.tuneFrequencies, fb.parts.tuneFrequencies, sizeof fa.parts.tuneFrequencies)) << at;
      EXPECT_EQ(0, memcmp(fa.parts.tuneDurations, fb.parts.tuneDurations, kTuneDurationsSize)) << at;
      EXPECT_EQ(fa.parts.hasHotKeyExtra, fb.parts.hasHotKeyExtra) << at;
      EXPECT_EQ(0, memcmp(fa.parts.hotKeyExtra, fb.parts.hotKeyExtra, kHotKeyExtraSize)) << at;
      // The flags must agree, not be false: two sets damaged at the same frame pass this line.
      EXPECT_EQ(fa.result.damaged, fb.result.damaged) << at;
      // EXPECT_TRUE over ==, so that a difference prints one sentence and not the contents of both
      // screens.
      EXPECT_TRUE(fa.screen == fb.screen) << at << ": the screens differ";
    }
  }
}

}  // namespace loomertest
