// Arbitrary bytes as a section file, read with ReadFrame through the section
// cache on a small heap (so blocks are replaced), then with the decoder over
// memory into an exactly sized screen. Nothing may crash, hang or write
// outside a buffer; writes into the machine's memory image outside
// FrameScreen and the cache's blocks are caught by comparing the image.
//
// Input: byte 0 picks the heap, byte 1 the position mode and how many linked
// frames to follow, bytes 2..5 a position; the rest is the section file.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "player/contexts.h"
#include "player/run_state.h"
#include "runfile/format.h"
#include "runfile/frame_decode.h"
#include "runfile/frame_reader.h"
#include "runfile/section_cache.h"

namespace {

class QuietHost : public pc::Host {
 public:
  void Present(const uint8_t*, const pc::CursorState&, uint8_t) override {}
  bool KeyReady() override { return false; }
  pc::KeyStroke TakeKey(bool) override { return pc::KeyStroke{27, 0}; }
  int64_t NowMs() override { return nowMs_; }
  void WaitUntil(int64_t deadlineMs) override {
    if (deadlineMs > nowMs_) nowMs_ = deadlineMs;
  }
  void ToneOn(uint32_t) override {}
  void ToneOff() override {}
  void Bell() override {}
  void StepAside() override {}
  void ComeBack() override {}
  void EndOfRun(int, const std::string&) override {}
  void Observe(const pc::Note& note) override {
    if (note.ev == "box") ++boxes;
  }
  int boxes = 0;

 private:
  int64_t nowMs_ = 0;
};

// Small heaps: none to three blocks preloaded, and one too small for a block.
constexpr uint32_t kHeapKb[] = {16, 40, 64, 80, 96, 200};

std::string ScratchDir() {
  static std::string dir = [] {
    char pattern[] = "/tmp/ll_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) abort();
    return std::string(made);
  }();
  return dir;
}

// The image may change only in FrameScreen and in the cache's blocks.
void CheckImage(const std::vector<uint8_t>& before) {
  std::vector<std::pair<pc::Addr, pc::Addr>> allowed;
  const pc::Addr screenStart = static_cast<pc::Addr>(FrameScreen.bytes - pc::Image());
  allowed.emplace_back(screenStart, screenStart + sizeof FrameScreen.bytes);
  for (int i = 1; i <= 40; ++i) {
    const uint8_t* buffer = SectionCache[i].buffer;
    if (buffer == nullptr) continue;
    const pc::Addr start = static_cast<pc::Addr>(buffer - pc::Image());
    allowed.emplace_back(start, start + runfile::kBlockSize);
  }
  std::sort(allowed.begin(), allowed.end());
  pc::Addr from = 0;
  for (const auto& [start, end] : allowed) {
    if (start > from && std::memcmp(pc::Image() + from, before.data() + from, start - from) != 0) abort();
    from = std::max(from, end);
  }
  if (from < pc::kImageSize && std::memcmp(pc::Image() + from, before.data() + from, pc::kImageSize - from) != 0)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t heapKb = kHeapKb[data[0] % std::size(kHeapKb)];
  const uint8_t mode = data[1];
  int32_t position = runfile::Get32(data, 2);
  const uint8_t* file = data + 6;
  const size_t fileSize = size - 6;
  // Mostly positions inside the file; sometimes any 32-bit value at all.
  if ((mode & 1) == 0) position = static_cast<int32_t>(static_cast<uint32_t>(position) % (fileSize + 1));
  const int framesToFollow = 1 + ((mode >> 1) & 3);

  const std::string dir = ScratchDir();
  {
    std::ofstream out(dir + "/FUZZ.!00", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file), static_cast<std::streamsize>(fileSize));
  }

  static QuietHost host;
  ResetRunState();
  pc::MachineConfig config;
  config.heapKb = heapKb;
  config.driveC = dir;
  pc::Boot(host, config);

  // Exactly sized buffers off the image, so that an overrun is caught.
  std::vector<uint8_t> frameRecord(runfile::kFrameRecordSize);
  std::vector<uint8_t> menuRecord(runfile::kMenuRecordSize);
  std::vector<uint8_t> workArea(4000);
  SectionRun run;
  run.SectionNumber = "00";
  run.frameRecord = frameRecord.data();
  run.menuRecord = menuRecord.data();
  run.workArea = workArea.data();
  CurrentRun = &run;

  RunFile.Assign("FUZZ.!00");
  if (RunFile.Reset() == 0) {
    bool ok = false;
    PreloadSection(ok);
    std::vector<uint8_t> image(pc::Image(), pc::Image() + pc::kImageSize);
    int32_t at = position;
    for (int i = 0; i < framesToFollow; ++i) {
      const int boxesBefore = host.boxes;
      ReadFrame(at);
      // A shortage box takes a heap copy of the screen and gives it back;
      // only a read that showed none must leave the rest of memory alone.
      if (host.boxes == boxesBefore) CheckImage(image);
      if (FrameDamaged) break;
      at = runfile::Get32(frameRecord.data(), runfile::fr::nextPos);
      if (at < 0) break;
      image.assign(pc::Image(), pc::Image() + pc::kImageSize);
    }
    RunFile.Close();
  }
  GiveBackSectionCache();

  // The decoder on its own, over memory, into a screen of exactly 4000 bytes.
  std::vector<uint8_t> screen(runfile::kScreenBytes);
  int32_t pos = position;
  const runfile::ByteSource source = runfile::MemorySource(file, fileSize, pos);
  runfile::FrameParts parts;
  const runfile::FrameDecodeResult r = runfile::DecodeFrame(source, parts, screen.data());
  if (r.frameBytes < runfile::kFrameRecordSize || parts.text.size() > runfile::kMaxTextLength) abort();

  pc::PowerOff();
  CurrentRun = nullptr;
  return 0;
}
