// Arbitrary bytes as a section file, read with ReadFrame through the section
// cache on a small heap (so blocks are replaced), then with the decoder over
// memory into an exactly sized screen. Nothing may crash, hang or write
// outside a buffer. While ReadFrame runs, the machine's memory image is
// poisoned for AddressSanitizer everywhere but FrameScreen, the BIOS data
// (the console keeps its cursor there) and the heap (the cache's blocks and
// a shortage box's screen copy), so a stray read or write is reported where
// it happens.
//
// Input: byte 0 picks the heap, byte 1 the position mode and how many linked
// frames to follow, bytes 2..5 a position; the rest is the section file.
//
// The section file lives in memory (an anonymous memory file, opened through
// /proc/self/fd as drive C:), the machine is built once and every buffer is
// kept from one input to the next: an input costs the read itself and
// little else.
#include <fcntl.h>
#include <sanitizer/asan_interface.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "pc/dos_files.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "player/player.h"
#include "runfile/format.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"
#include "player/frame_reader.h"
#include "player/cached_reads.h"
#include "support/fake_host.h"

namespace {

// The shared fake host: no keys (a key read finds Esc), virtual time,
// nothing kept from input to input.
class QuietHost : public testsupport::FakeHost {
 public:
  QuietHost() {
    keyWhenOut = pc::KeyStroke{27, 0};
    keepLog = false;
  }
};

// Small heaps: none to three blocks preloaded, and one too small for a block.
constexpr uint32_t kHeapKb[] = {16, 40, 64, 80, 96, 200};
constexpr pc::Addr kBiosDataStart = 0x400;
constexpr pc::Addr kBiosDataEnd = 0x500;

// The section file: a memory file whose descriptor number is its DOS name
// on drive C: (/proc/self/fd).
struct MemoryFile {
  int fd = -1;
  std::string dosName;
};

const MemoryFile& SectionFile() {
  static const MemoryFile file = [] {
    MemoryFile f;
    f.fd = memfd_create("FUZZ.!00", MFD_CLOEXEC);
    if (f.fd < 0) abort();
    f.dosName = std::to_string(f.fd);
    return f;
  }();
  return file;
}

void Fill(const MemoryFile& file, const uint8_t* data, size_t size) {
  if (ftruncate(file.fd, 0) != 0) abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
}

void Poison(pc::Memory& memory, pc::Addr from, pc::Addr to) {
  if (to > from) ASAN_POISON_MEMORY_REGION(memory.Image() + from, to - from);
}

// Everything of the image that a read of a frame has no business with.
void PoisonImage(pc::Memory& memory, const ScreenImage& frameScreen) {
  const pc::Addr screenStart = static_cast<pc::Addr>(frameScreen.bytes - memory.Image());
  const pc::Addr screenEnd = screenStart + sizeof frameScreen.bytes;
  const pc::MemoryLayout& layout = memory.Layout();
  Poison(memory, 0, kBiosDataStart);
  Poison(memory, kBiosDataEnd, screenStart);
  Poison(memory, screenEnd, layout.heapOrg);
  Poison(memory, layout.heapEnd, pc::kImageSize);
}

void UnpoisonImage(pc::Memory& memory) { ASAN_UNPOISON_MEMORY_REGION(memory.Image(), pc::kImageSize); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint32_t heapKb = kHeapKb[data[0] % std::size(kHeapKb)];
  const uint8_t mode = data[1];
  int32_t position = runfile::Get32(std::span<const uint8_t>(data, size), 2);
  const uint8_t* file = data + 6;
  const size_t fileSize = size - 6;
  // Mostly positions inside the file; sometimes any 32-bit value at all.
  if ((mode & 1) == 0) position = static_cast<int32_t>(static_cast<uint32_t>(position) % (fileSize + 1));
  const int framesToFollow = 1 + ((mode >> 1) & 3);

  const MemoryFile& section = SectionFile();
  Fill(section, file, fileSize);

  // The machine is built once; an input changes only its memory (the heap
  // and FrameScreen), which is made anew for each one.
  static QuietHost host;
  static pc::Machine& machine = *[] {
    pc::MachineConfig config;
    config.emsKb = 0;  // nothing here swaps
    config.driveC = "/proc/self/fd";
    return new pc::Machine(host, config);  // for the whole process
  }();
  // A fresh player for each input: its run state and a cleared FrameScreen.
  Player player(machine);
  Context cx = player.Top();
  RunState& st = player.state;
  machine.memory.InitMemory(heapKb);

  // Exactly sized buffers off the image, so that an overrun is caught; kept
  // from one input to the next.
  static uint8_t* const frameRecord = new uint8_t[runfile::kFrameRecordSize];
  static uint8_t* const menuRecord = new uint8_t[runfile::kMenuRecordSize];
  static uint8_t* const workArea = new uint8_t[runfile::kScreenBytes];
  static uint8_t* const screen = new uint8_t[runfile::kScreenBytes];
  SectionRun run;
  run.SectionNumber = "00";
  run.frameRecord = frameRecord;
  run.menuRecord = menuRecord;
  run.workArea = workArea;
  cx.run = &run;

  st.RunFile.Assign(section.dosName);
  if (st.RunFile.Reset() == 0) {
    bool ok = false;
    PreloadSection(cx, ok);
    int32_t at = position;
    for (int i = 0; i < framesToFollow; ++i) {
      PoisonImage(machine.memory, cx.FrameScreen);
      const FrameRead read = ReadFrame(cx, at);
      UnpoisonImage(machine.memory);
      if (read != FrameRead::kRead) break;
      at = runfile::FrameRecordView(frameRecord).nextPos();
      if (at < 0) break;
    }
    st.RunFile.Close();
  }
  GiveBackSectionCache(cx);

  // The decoder on its own, over memory, into a screen of exactly 4000 bytes.
  int32_t pos = position;
  const runfile::ByteSource source = runfile::MemorySource(file, fileSize, pos);
  runfile::FrameParts parts;
  const runfile::FrameDecodeResult r = runfile::DecodeFrame(source, parts, screen);
  if (r.frameBytes < runfile::kFrameRecordSize || parts.text.size() > runfile::kMaxTextLength) abort();

  return 0;
}
