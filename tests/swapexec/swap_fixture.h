// A machine booted in-process with drive C: in a temporary directory, a test
// command interpreter there, and pictures of the player's memory to compare
// before and after a command run.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "pc/exec.h"
#include "pc/memory.h"
#include "support/machine_fixture.h"
#include "support/player_run.h"
#include "swapexec/swap_space.h"

constexpr const char* kSwapName = "\\@!@#$^%.%()";
constexpr const char* kSwapBase = "@!@#$^%.%()";  // the name on the host, before the run's own part

// The interpreter every test uses unless it needs another: it writes its
// arguments and what it sees of the swap file ($LL_SWAPFILE, a pattern) to
// $LL_REPORT, and ends with $LL_EXIT.
constexpr const char* kReportingInterpreter =
    "{ printf 'argc=%s\\n' \"$#\"\n"
    "  for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done\n"
    "  for f in $LL_SWAPFILE; do :; done\n"
    "  if [ -f \"$f\" ]; then printf 'swap=%s\\n' \"$(wc -c < \"$f\" | tr -d ' ')\";\n"
    "  else echo swap=none; fi\n"
    "} >> \"$LL_REPORT\"\n"
    "exit ${LL_EXIT:-0}\n";

// What a test compares: the heap's pointers, its free blocks (as a set: the
// order of the list's entries is the heap's own business) and the bytes of
// everything in use in the swapped range (free blocks hold nothing).
struct MemoryPicture {
  pc::Addr heapPtr = 0;
  pc::Addr freePtr = 0;
  uint32_t maxAvail = 0;
  uint32_t memAvail = 0;
  std::vector<std::pair<pc::Addr, pc::Addr>> freeBlocks;
  uint64_t inUse = 0;     // checksum of the resident end .. HeapPtr, free blocks left out
  uint64_t resident = 0;  // checksum of the PSP .. the core's data area
  bool operator==(const MemoryPicture&) const = default;
};

inline uint32_t Get32(pc::Memory& memory, pc::Addr a) {
  const uint8_t* p = memory.At(a);
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t Checksum(pc::Memory& memory, pc::Addr from, pc::Addr to,
                         const std::vector<std::pair<pc::Addr, pc::Addr>>& skip = {}) {
  uint64_t h = 1469598103934665603ull;
  for (pc::Addr a = from; a < to; ++a) {
    bool skipped = false;
    for (const auto& [start, end] : skip) skipped = skipped || (a >= start && a < end);
    if (skipped) continue;
    h ^= memory.Image()[a];
    h *= 1099511628211ull;
  }
  return h;
}

inline MemoryPicture PictureOfMemory(pc::Memory& memory) {
  MemoryPicture p;
  p.heapPtr = memory.HeapPtr();
  p.freePtr = memory.FreePtr();
  p.maxAvail = memory.MaxAvail();
  p.memAvail = memory.MemAvail();
  for (pc::Addr e = memory.FreePtr(); e + 8 <= memory.Layout().heapEnd; e += 8)
    p.freeBlocks.push_back({Get32(memory, e), Get32(memory, e + 4)});
  std::sort(p.freeBlocks.begin(), p.freeBlocks.end());
  p.inUse = Checksum(memory, memory.Layout().residentEnd, memory.HeapPtr(), p.freeBlocks);
  p.resident = Checksum(memory, pc::kPspAddr, pc::kCoreDataAddr);
  return p;
}

inline std::ostream& operator<<(std::ostream& os, const MemoryPicture& p) {
  os << "{heapPtr " << p.heapPtr << ", freePtr " << p.freePtr << ", maxAvail " << p.maxAvail << ", in use " << p.inUse
     << ", free";
  for (const auto& [start, end] : p.freeBlocks) os << " " << start << ".." << end;
  return os << "}";
}

struct SwapSetup {
  uint32_t emsKb = 4096;
  uint32_t heapKb = 480;
  bool withComspec = true;
  std::string comspec;  // "" = the reporting interpreter in the directory
  std::vector<std::pair<std::string, std::string>> environment{};
};

class SwapFixture : public MachineFixture {
 protected:
  TempDir dir;

  std::string ReportPath() const { return dir.File("report.txt"); }
  // A pattern for the shell (used unquoted) that matches the run's swap
  // file: its name on the host has the run's own part after the DOS name.
  std::string SwapFilePattern() const { return dir.File(std::string(kSwapBase) + ".*"); }
  // Whether a swap file of the DOS name (or the name itself) is there.
  bool SwapFileThere() const { return !dir.ScratchFiles(kSwapBase).empty(); }
  std::string InterpreterPath() const { return dir.File("interp.sh"); }

  // Writes an executable shell script and gives its path.
  std::string WriteScript(const std::string& name, const std::string& body) const {
    dir.Write(name, "#!/bin/sh\n" + body);
    chmod(dir.File(name).c_str(), 0755);
    return dir.File(name);
  }

  void BootSwap(const SwapSetup& s = SwapSetup{}) {
    WriteScript("interp.sh", kReportingInterpreter);
    MachineSetup m;
    m.heapKb = s.heapKb;
    m.emsKb = s.emsKb;
    m.driveC = dir.Path();
    if (s.withComspec) m.environment.push_back({"COMSPEC", s.comspec.empty() ? InterpreterPath() : s.comspec});
    m.environment.push_back({"LL_REPORT", ReportPath()});
    m.environment.push_back({"LL_SWAPFILE", SwapFilePattern()});
    for (const auto& e : s.environment) m.environment.push_back(e);
    BootMachine(m);
    st.SwapState = SwapStateRecord{};  // the player's data starts afresh with each run
  }

  // Takes blocks of several sizes filled with patterns and gives some in
  // the middle back, so the heap has a free-block list and the range
  // (42,000 bytes or so) ends inside a page and inside a file chunk.
  void FillHeap() {
    const uint32_t sizes[] = {1000, 24, 3000, 136, 2500, 64, 1200, 8, 2040};
    for (uint32_t size : sizes) {
      pc::Addr a = Machine().memory.GetMem(size);
      ASSERT_NE(a, 0u);
      for (uint32_t i = 0; i < size; ++i) Machine().memory.Image()[a + i] = static_cast<uint8_t>(a * 7 + i * 13);
      blocks_.push_back({a, size});
    }
    for (size_t i = 1; i < blocks_.size(); i += 2) Machine().memory.FreeMem(blocks_[i].first, blocks_[i].second);
    // The engine's data area and stack are in the range too.
    for (pc::Addr a = pc::kDataStart; a < pc::kHeapOrg; ++a)
      Machine().memory.Image()[a] = static_cast<uint8_t>(a ^ (a >> 8));
    ASSERT_GT(Machine().memory.FreeListBytes(), 0u);
  }

  std::vector<std::string> ReportLines() const {
    std::vector<std::string> lines;
    std::string text = dir.Read("report.txt");
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

 private:
  std::vector<std::pair<pc::Addr, uint32_t>> blocks_;
};
