// The screen decoder against a reference written cell by cell, the way the
// stored forms are described: random screen data of all three forms, odd
// blocks (right of left, repeats below 1, runs past the last row, more
// character runs than runs), full-width run lists made to hit the edges of
// laying several runs at once, taken from memory in place, through a source
// that can only copy, and through the section cache with the data across a
// block end. Screens, dropped cells and the bytes taken must all agree, and
// the cache must end up as reading the same bytes run by run leaves it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "player/frame_reader.h"
#include "runfile/format.h"
#include "runfile/frame_decode.h"
#include "runfile_fixture.h"

namespace rftest {
namespace {

using Screen = std::array<uint8_t, 4000>;

struct Reference {
  Screen screen;
  int32_t dropped = 0;
  bool damaged = false;
  int32_t bytes = 0;  // bytes the screen data took
};

int16_t At16(const fw::Bytes& b, size_t at) {
  const uint8_t lo = at < b.size() ? b[at] : 0;
  const uint8_t hi = at + 1 < b.size() ? b[at + 1] : 0;
  return static_cast<int16_t>(lo | hi << 8);
}
uint8_t At8(const fw::Bytes& b, size_t at) { return at < b.size() ? b[at] : 0; }

// One cell at a time, one run at a time, as the forms are described.
Reference Decode(std::span<const uint8_t, runfile::kFrameRecordSize> record, const fw::Bytes& data,
                 const Screen& before) {
  Reference r;
  r.screen = before;
  const uint8_t form = record[runfile::fr::screenForm];
  const int16_t size = runfile::Get16(record, runfile::fr::screenDataSize);
  auto put = [&](int col, int row, int byte, uint8_t value) {
    if (col < 1 || col > 80 || row < 1 || row > 25) {
      ++r.dropped;
      return;
    }
    r.screen[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + byte)] = value;
  };
  if (form == 'C') {
    if (size < 0 || size > 4000) {
      r.damaged = true;
      return r;
    }
    for (int i = 0; i < size; ++i) {
      const size_t e = static_cast<size_t>(i) * 4;
      put(At8(data, e), At8(data, e + 1), 0, At8(data, e + 2));
      // The attribute of an off-screen cell is not counted twice.
      const int col = At8(data, e), row = At8(data, e + 1);
      if (col >= 1 && col <= 80 && row >= 1 && row <= 25) put(col, row, 1, At8(data, e + 3));
    }
    r.bytes = size * 4;
    return r;
  }
  const int left = At8(data, 0), top = At8(data, 1), right = At8(data, 2), fourth = At8(data, 3);
  r.bytes = 4;
  auto in = [](int v, int hi) { return v >= 1 && v <= hi; };
  if (form == 'B') {
    if (!in(left, 80) || !in(top, 25) || !in(right, 80) || !in(fourth, 25)) {
      r.damaged = true;
      return r;
    }
    if (right < left || fourth < top) return r;
    size_t at = 4;
    for (int row = top; row <= fourth; ++row)
      for (int col = left; col <= right; ++col, at += 2) {
        put(col, row, 0, At8(data, at));
        put(col, row, 1, At8(data, at + 1));
      }
    r.bytes = static_cast<int32_t>(at);
    return r;
  }
  if (!in(left, 80) || !in(top, 25) || !in(right, 80) || !in(fourth, 80)) {
    r.damaged = true;
    return r;
  }
  const int32_t total = size / 3;
  const int32_t chars = runfile::Get16(record, runfile::fr::charRunCount);
  size_t at = 4;
  for (int pass = 0; pass < 2; ++pass) {
    int col = left, row = top;
    const int32_t runs = pass == 0 ? chars : total - chars;
    for (int32_t i = 0; i < runs; ++i, at += 3) {
      const uint8_t value = At8(data, at);
      const int16_t repeat = At16(data, at + 1);
      for (int k = 0; k < repeat; ++k) {
        if (row > 25) {
          ++r.dropped;
          continue;
        }
        put(col, row, pass, value);
        if (++col > right) {
          ++row;
          col = left;
        }
      }
    }
  }
  r.bytes = static_cast<int32_t>(at);
  return r;
}

// A random record and screen data of one form, odd cases included.
struct Fixture {
  uint8_t record[runfile::kFrameRecordSize] = {};
  fw::Bytes data;
};

Fixture RandomFixture(std::mt19937& rng, uint8_t form) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Fixture f;
  f.record[runfile::fr::screenForm] = form;
  auto put16 = [&](int offset, int v) {
    f.record[offset] = static_cast<uint8_t>(v);
    f.record[offset + 1] = static_cast<uint8_t>(v >> 8);
  };
  if (form == 'C') {
    const int count = pick(0, 9) == 0 ? pick(-3, 4003) : pick(0, 300);
    put16(runfile::fr::screenDataSize, count);
    for (int i = 0; i < std::max(count, 0) * 4; ++i)
      f.data.push_back(static_cast<uint8_t>(i % 4 < 2 ? pick(0, 82) : pick(0, 255)));
    return f;
  }
  const bool full = pick(0, 2) == 0;
  const int left = full ? 1 : pick(0, 9) == 0 ? pick(0, 81) : pick(1, 80);
  const int right = full ? 80 : pick(0, 9) == 0 ? pick(0, 81) : pick(1, 80);
  const int top = pick(0, 12) == 0 ? pick(0, 26) : pick(1, 25);
  const int fourth = form == 'B'       ? (pick(0, 9) == 0 ? pick(0, 26) : pick(1, 25))
                     : pick(0, 9) == 0 ? pick(0, 81)
                                       : pick(1, 80);
  f.data = {static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
            static_cast<uint8_t>(fourth)};
  if (form == 'B') {
    for (int i = 0; i < 4000; ++i) f.data.push_back(static_cast<uint8_t>(pick(0, 255)));
    return f;
  }
  // Runs: mostly short, some long, some below 1, now and then huge.
  const int runs = pick(0, 700);
  for (int i = 0; i < runs; ++i) {
    const int kind = pick(0, 19);
    const int repeat = kind == 0   ? pick(-40, 0)
                       : kind == 1 ? pick(100, 3000)
                       : kind == 2 ? pick(-32768, 32767)
                                   : pick(1, 24);
    f.data.push_back(static_cast<uint8_t>(pick(0, 255)));
    f.data.push_back(static_cast<uint8_t>(repeat));
    f.data.push_back(static_cast<uint8_t>(repeat >> 8));
  }
  const int kind = pick(0, 9);
  const int size = kind == 0 ? pick(-100, runs * 3 + 5) : runs * 3 + pick(0, 2);
  const int charRuns = kind == 1 ? pick(-50, -1) : kind == 2 ? pick(runs, runs + 50) : pick(0, runs);
  put16(runfile::fr::screenDataSize, size);
  put16(runfile::fr::charRunCount, charRuns);
  return f;
}

Screen Patterned() {
  Screen s;
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 37 + 11);
  return s;
}

// Decodes `f` in place from memory and through a source that can only copy
// (as a caller's own reader would be), and compares both with the reference.
void ExpectDecodesAsReference(const Fixture& f, const std::string& name) {
  const Screen before = Patterned();
  const Reference want = Decode(f.record, f.data, before);
  for (int copying = 0; copying < 2; ++copying) {
    Screen got = before;
    int32_t pos = 0;
    const runfile::ByteSource memory = runfile::MemorySource(f.data.data(), f.data.size(), pos);
    const runfile::ByteSource copyOnly =
        runfile::ByteSource::Copy([&memory](uint8_t* destination, int count) { memory(destination, count); });
    const runfile::ScreenDecodeResult r = runfile::DecodeScreen(copying ? copyOnly : memory, f.record, got.data());
    const std::string label = name + (copying ? " (copying source)" : " (in place)");
    ASSERT_EQ(r.damaged, want.damaged) << label;
    if (want.damaged) {
      ASSERT_EQ(got, before) << label;
      continue;
    }
    ASSERT_EQ(r.cellsDropped, want.dropped) << label;
    ASSERT_EQ(pos, want.bytes) << label;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want.screen[i]) << label << ", cell " << i / 2 << (i % 2 ? " attribute" : " character");
  }
}

TEST(ScreenDecodeReference, RandomScreenDataDecodesAsCellByCell) {
  std::mt19937 rng(20261224);
  const uint8_t forms[] = {'C', 'B', 'R', 'R', 'R', 0};
  for (int n = 0; n < 3000; ++n) {
    const uint8_t form = forms[n % std::size(forms)];
    ASSERT_NO_FATAL_FAILURE(ExpectDecodesAsReference(RandomFixture(rng, form),
                                                     "fixture " + std::to_string(n) + " form " + std::to_string(form)));
  }
}

// A full-width run-length block whose runs are given as (value, repeat).
Fixture FullWidthRuns(int top, const std::vector<std::pair<uint8_t, int>>& runs, int charRuns, int extraBytes = 0) {
  Fixture f;
  f.record[runfile::fr::screenForm] = 'R';
  f.data = {1, static_cast<uint8_t>(top), 80, 1};
  for (const auto& [value, repeat] : runs) {
    f.data.push_back(value);
    f.data.push_back(static_cast<uint8_t>(repeat));
    f.data.push_back(static_cast<uint8_t>(repeat >> 8));
  }
  runfile::Put16(f.record, runfile::fr::screenDataSize, static_cast<int32_t>(runs.size()) * 3 + extraBytes);
  runfile::Put16(f.record, runfile::fr::charRunCount, charRuns);
  return f;
}

// Full-width blocks are laid out several runs at a time, with stores that
// reach past a run's end: run lists made to hit every edge of that (repeats
// about 16 and 32 cells, long runs and repeats below 1 at each place in a
// group, groups that reach the last cell exactly or go one past it, lists
// too short for a group, more runs than one take of the source holds, data
// sizes that are not whole runs, odd run counts) against the reference.
TEST(ScreenDecodeReference, FullWidthRunListsDecodeAsCellByCell) {
  using Runs = std::vector<std::pair<uint8_t, int>>;
  std::mt19937 rng(18);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto value = [&] { return static_cast<uint8_t>(pick(0, 255)); };
  // Repeats of one kind, and a list of runs of mixed kinds.
  auto repeatOf = [&](int kind) {
    switch (kind) {
      case 0: return pick(0, 15);
      case 1: return pick(16, 31);
      case 2: return pick(32, 33);
      case 3: return pick(34, 80);
      case 4: return pick(81, 2100);
      case 5: return pick(-3, 0);
      case 6: return pick(0, 1) ? -32768 : 32767;
      default: return pick(1, 4);
    }
  };
  auto mixed = [&](int count, int kinds) {
    Runs runs;
    for (int i = 0; i < count; ++i) runs.emplace_back(value(), repeatOf(pick(0, kinds)));
    return runs;
  };

  struct Case {
    std::string name;
    Fixture f;
  };
  std::vector<Case> cases;
  // Every repeat from -2 to 40 in each of the four places of a group.
  for (int place = 0; place < 4; ++place)
    for (int repeat = -2; repeat <= 40; ++repeat) {
      // Twelve runs a pass: the second group of each holds the repeat.
      Runs runs(24, {0, 5});
      for (auto& run : runs) run.first = value();
      runs[static_cast<size_t>(4 + place)].second = repeat;
      runs[static_cast<size_t>(16 + place)].second = repeat;
      cases.push_back(
          {"repeat " + std::to_string(repeat) + " at place " + std::to_string(place), FullWidthRuns(1, runs, 12)});
    }
  // Every four repeats from around 16 and 32 cells (where a group needs one
  // store a run, two, or more) as the second group of each pass.
  const int edges[] = {-1, 0, 1, 15, 16, 17, 31, 32, 33};
  for (int i = 0; i < 9 * 9 * 9 * 9; ++i) {
    Runs runs(24, {0, 2});
    for (auto& run : runs) run.first = value();
    for (int k = 0, rest = i; k < 4; ++k, rest /= 9) {
      runs[static_cast<size_t>(4 + k)].second = edges[rest % 9];
      runs[static_cast<size_t>(16 + k)].second = edges[(rest + k) % 9];
    }
    cases.push_back({"edge repeats " + std::to_string(i), FullWidthRuns(1, runs, 12)});
  }
  // Groups that end on the last cell, or one cell before or after it, with
  // the long run at each place.
  for (int place = 0; place < 4; ++place)
    for (int over = -1; over <= 1; ++over) {
      Runs runs;
      int cells = 0;
      while (cells < 1900) {
        runs.emplace_back(value(), 7);
        cells += 7;
      }
      Runs group(4, {0, 3});
      for (auto& run : group) run.first = value();
      group[static_cast<size_t>(place)].second = 2000 - cells - 9 + over;
      runs.insert(runs.end(), group.begin(), group.end());
      for (int i = 0; i < 9; ++i) runs.emplace_back(value(), i % 3);
      const int chars = static_cast<int>(runs.size());
      const Runs attrs = mixed(300, 1);
      runs.insert(runs.end(), attrs.begin(), attrs.end());
      cases.push_back(
          {"group ending " + std::to_string(over) + " from the last cell, long run at " + std::to_string(place),
           FullWidthRuns(1, runs, chars)});
    }
  // Lists of 0 to 9 runs: shorter than a group's load, or a group and a few.
  for (int count = 0; count <= 9; ++count)
    for (int chars = 0; chars <= count; chars += 3)
      cases.push_back({std::to_string(count) + " runs, " + std::to_string(chars) + " of characters",
                       FullWidthRuns(pick(1, 25), mixed(count, 7), chars)});
  // Random lists from every row, of every kind of run, with a data size that
  // is not whole runs and odd character run counts.
  for (int n = 0; n < 400; ++n) {
    const int count = pick(0, 900);
    const int kinds = n % 3 == 0 ? 1 : n % 3 == 1 ? 4 : 7;
    const int chars = n % 10 == 0 ? pick(-30, -1) : n % 10 == 1 ? pick(count, count + 30) : pick(0, count);
    cases.push_back(
        {"random list " + std::to_string(n), FullWidthRuns(pick(1, 25), mixed(count, kinds), chars, pick(0, 2))});
  }
  // More runs than one take holds: the list comes in two pieces, and the
  // character runs end inside the second.
  for (const int chars : {5000, 5461, 5462, 7000}) {
    Runs runs;
    for (int i = 0; i < 9000; ++i) runs.emplace_back(value(), pick(0, 9) == 0 ? 1 : 0);
    cases.push_back({"9000 runs, " + std::to_string(chars) + " of characters", FullWidthRuns(1, runs, chars)});
  }
  for (const Case& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectDecodesAsReference(c.f, c.name));
}

// Run-length frames whose run lists cross a block end, read by ReadFrame
// back and forth through a cache too small for the file: the screen is the reference's,
// and the cache holds the same blocks in the same order of use as when the
// same bytes are read through ReadAt a run at a time.
class CachedDecodeTest : public RunfileTest {};

TEST_F(CachedDecodeTest, RunListsAcrossBlockEndsReadAsRunByRun) {
  std::mt19937 rng(7);
  fw::Section s;
  std::vector<int32_t> at;
  std::vector<Fixture> fixtures;
  for (int i = 0; i < 12; ++i) {
    Fixture f = RandomFixture(rng, 'R');
    // Every other frame starts a little before a block end.
    if (i % 2 == 1) s.PadTo((s.Size() / runfile::kBlockSize + 1) * runfile::kBlockSize - 60 - i * 7, 0xCC);
    fw::Frame frame('T');
    frame.Set("charRunCount", runfile::Get16(f.record, runfile::fr::charRunCount));
    frame.Set("screenDataSize", runfile::Get16(f.record, runfile::fr::screenDataSize));
    frame.SetByte(runfile::fr::screenForm, 'R');
    frame.RawScreen(f.data);
    at.push_back(s.Add(frame));
    fixtures.push_back(f);
  }
  Write("SHOW.!00", s.Data());

  // Two runs over the same file with a small heap, so that blocks are
  // replaced: one through ReadFrame, one reading the same bytes run by run.
  struct CacheState {
    std::vector<std::pair<int, int32_t>> blocks;  // (block, rank of lastUse)
  };
  auto state = [this] {
    CacheState cache;
    std::vector<int32_t> uses;
    for (int i = 1; i <= st.SectionCache.Count(); ++i) uses.push_back(st.SectionCache.Entry(i).lastUse);
    for (int i = 1; i <= st.SectionCache.Count(); ++i) {
      int32_t rank = 0;
      for (int32_t u : uses) rank += u < st.SectionCache.Entry(i).lastUse;
      cache.blocks.emplace_back(st.SectionCache.Entry(i).blockNumber, rank);
    }
    return cache;
  };
  // Back and forth, so that which block was used last decides what goes.
  const std::vector<size_t> order = {0, 6, 1, 8, 0, 10, 3, 11, 0, 5, 2, 9, 0, 7, 4, 1};
  std::vector<Screen> screens;
  CacheState bulk, byRun;
  for (int way = 0; way < 2; ++way) {
    Boot(96);  // room for a few blocks only
    OpenExisting("SHOW.!00");
    bool ok = false;
    PreloadSection(cx, ok);
    ASSERT_TRUE(ok);
    ASSERT_LT(st.SectionCache.Count(), static_cast<int>(s.Size() / runfile::kBlockSize));
    std::memset(cx.FrameScreen.bytes, 0, sizeof cx.FrameScreen.bytes);
    for (size_t i : order) {
      if (way == 0) {
        ReadFrame(cx, at[i]);
        screens.emplace_back();
        std::memcpy(screens.back().data(), cx.FrameScreen.bytes, 4000);
        continue;
      }
      int32_t pos = at[i];
      uint8_t bytes[runfile::kFrameRecordSize + 4];
      ReadAt(cx, pos, bytes, runfile::kFrameRecordSize + 4);
      const int32_t total = runfile::Get16(bytes, runfile::fr::screenDataSize) / 3;
      const int32_t chars = runfile::Get16(bytes, runfile::fr::charRunCount);
      const int32_t runs = std::max(chars, 0) + std::max(total - chars, 0);
      for (int32_t k = 0; k < runs; ++k) {
        uint8_t run[3];
        ReadAt(cx, pos, run, 3);
      }
    }
    (way == 0 ? bulk : byRun) = state();
  }
  EXPECT_EQ(bulk.blocks, byRun.blocks);
  Screen expected{};
  for (size_t n = 0; n < order.size(); ++n) {
    const Reference want = Decode(fixtures[order[n]].record, fixtures[order[n]].data, expected);
    if (!want.damaged) expected = want.screen;
    ASSERT_EQ(screens[n], expected) << "read " << n << ", frame " << order[n];
  }
}

}  // namespace
}  // namespace rftest
