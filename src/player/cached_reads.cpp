#include "player/cached_reads.h"

#include "screen/boxes.h"
#include "state/context.h"

namespace {

// The cache's view of the run: made for each read, over the context.
class RunCacheHost final : public runfile::CacheHost {
 public:
  explicit RunCacheHost(Context& cx) : cx_(cx) {}
  pc::RecordFile& File() override { return cx_.s.RunFile; }
  pc::Memory& Heap() override { return cx_.machine.memory; }
  const std::string& RunningSection() override {
    static const std::string kNone;
    return cx_.run != nullptr ? cx_.run->SectionNumber : kNone;
  }
  // Told once: the run stops (ReadFrame hands back kStopAll), and later
  // reads of the section run say nothing.
  void ShortageOnRead() override {
    if (cx_.run != nullptr && cx_.run->readShortage) return;
    ShowShortageBox(cx_, 'H');
    if (cx_.run != nullptr) cx_.run->readShortage = true;
  }
  void ShortageOnPreload() override { ShowShortageBox(cx_, 'H'); }

 private:
  Context& cx_;
};

}  // namespace

void ReadAt(Context& cx, int32_t& position, uint8_t* destination, int16_t count) {
  RunCacheHost host(cx);
  cx.s.SectionCache.ReadAt(host, position, destination, count);
}

const uint8_t* ViewAt(Context& cx, int32_t& position, uint8_t* scratch, int16_t count) {
  RunCacheHost host(cx);
  return cx.s.SectionCache.ViewAt(host, position, scratch, count);
}

int FindBlock(Context& cx, int32_t position) {
  RunCacheHost host(cx);
  return cx.s.SectionCache.FindBlock(host, position);
}

void PreloadSection(Context& cx, bool& ok) {
  RunCacheHost host(cx);
  ok = cx.s.SectionCache.Preload(host);
}

void EmptySectionCache(RunState& s) { s.SectionCache.Empty(); }

void GiveBackSectionCache(Context& cx) { cx.s.SectionCache.GiveBack(cx.machine.memory); }
