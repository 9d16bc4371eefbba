// The whole player on arbitrary input: a key script, a command line, a
// machine and the bytes of up to three section files, played by a fresh
// Player on the headless host in-process, in virtual time. Nothing may
// crash, trip a sanitizer or hang; the run must end with a defined exit
// code, give back its stack and every block of its heap but the hot-key table
// however it ended (by itself, the keys used up, a budget), and leave no scratch file behind.
//
// Input:
//   byte 0  machine: bits 0-2 the heap, bit 3 a monochrome adapter, bit 4 no
//           expanded memory, bits 5-6 what COMSPEC names
//   byte 1  command line: bits 0-1 the name given (3: none, the player asks),
//           bit 2 "R", bit 3 the logo panel shown (no "L"), bit 4 a number,
//           bit 5 one parameter too many, bit 6 "C:\" before the name
//   byte 2  the number (0..255; above 99 it is ignored by the player)
//   byte 3  how many keys follow (up to 48), 2 bytes each: the key (a table
//           index, or the character itself past the table) and when it is
//           pressed (below 160: when the player waits for it; else
//           (t - 160) * 100 ms after the key before)
//   rest    FUZZ.!00; the marker "LLSEC" and one byte n start FUZZ.!nn
//           (n mod 100); at most three files
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "hosts/common/forwarding_host.h"
#include "hosts/headless/headless_host.h"
#include "pc/bytes.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/system.h"
#include "player/end_report.h"
#include "player/player.h"
#include "runfile/format.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMaxVirtualMs = 180000;
// Frames that lead round and round without a wait only creep through
// virtual time; a budget of frames and key polls ends them sooner.
constexpr int kMaxFrames = 100;
constexpr int kMaxPolls = 200000;
constexpr int kMaxKeys = 48;
constexpr char kMarker[] = "LLSEC";
constexpr size_t kMarkerSize = sizeof kMarker - 1;
constexpr char kSwapFileName[] = "@!@#$^%.%()";
constexpr char kTouchFileName[] = "!@$%^.()";

constexpr uint32_t kHeapKb[] = {480, 480, 560, 200, 96, 64, 40, 24};

const pc::KeyStroke kKeys[] = {
    {13, 0},  {27, 0},  {32, 0},  {8, 0},   {9, 0},   {'1', 0}, {'2', 0}, {'3', 0}, {'4', 0}, {'5', 0},
    {'6', 0}, {'7', 0}, {'8', 0}, {'9', 0}, {'0', 0}, {'A', 0}, {'E', 0}, {'F', 0}, {'K', 0}, {'N', 0},
    {'Q', 0}, {'X', 0}, {'Y', 0}, {'a', 0}, {'y', 0}, {0, 59},  {0, 60},  {0, 61},  {0, 62},  {0, 63},
    {0, 64},  {0, 65},  {0, 66},  {0, 67},  {0, 68},  {0, 72},  {0, 80},  {0, 75},  {0, 77},  {0, 71},
    {0, 79},  {0, 73},  {0, 81},  {0, 82},  {0, 83},  {0, 133}, {0, 134}, {0, 0},   {3, 0},   {0, 15},
};

// The headless host with a step budget on top.
class BudgetHost : public hostcommon::ForwardingHost<HeadlessHost> {
 public:
  explicit BudgetHost(HeadlessOptions options) : ForwardingHost(std::make_unique<HeadlessHost>(std::move(options))) {}
  bool KeyReady() override {
    if (++polls_ > kMaxPolls) OverBudget();
    return Inner().KeyReady();
  }
  void Observe(const pc::Note& note) override {
    if (note.ev == "frame" && ++frames_ > kMaxFrames) OverBudget();
    Inner().Observe(note);
  }

 private:
  [[noreturn]] static void OverBudget() { throw pc::RunEnded{kExitTimeLimit, "step budget", true}; }

 public:
  int frames_ = 0;
  int polls_ = 0;
};

const std::string& ScratchDir() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/ll_play_fuzz_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) abort();
    // Gone again when libFuzzer ends normally (a crash leaves it to look
    // at). Its name is copied where no destructor reaches it before then.
    static char kept[sizeof pattern];
    std::memcpy(kept, pattern, sizeof pattern);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(kept, ec);
    });
    return std::string(made);
  }();
  return dir;
}

void Fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "play_fuzz: %s %s\n", what, detail.c_str());
  abort();
}

void EmptyDir(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) names.insert(entry.path().filename().string());
  return names;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Splits the file part at the markers: (section number, bytes).
std::vector<std::pair<int, std::vector<uint8_t>>> SplitSections(const uint8_t* data, size_t size) {
  std::vector<std::pair<int, std::vector<uint8_t>>> files;
  int number = 0;
  size_t from = 0;
  for (;;) {
    const uint8_t* end = data + size;
    const uint8_t* hit = files.size() < 2 ? std::search(data + from, end, kMarker, kMarker + kMarkerSize) : end;
    if (hit == end || hit + kMarkerSize >= end) {
      files.emplace_back(number, std::vector<uint8_t>(data + from, end));
      return files;
    }
    files.emplace_back(number, std::vector<uint8_t>(data + from, hit));
    number = hit[kMarkerSize] % 100;
    from = static_cast<size_t>(hit - data) + kMarkerSize + 1;
  }
}

// The heap's free-block list lies in the image above the used heap; a write
// past the top of a block, or a block given back twice or with the wrong
// size, shows here as an entry out of place.
void CheckFreeList(const pc::Memory& memory) {
  const pc::MemoryLayout& layout = memory.Layout();
  const pc::Addr top = memory.HeapPtr();
  if (top < layout.heapOrg || memory.FreePtr() < top || memory.FreePtr() > layout.heapEnd) Fail("heap bounds broken");
  std::vector<std::pair<uint32_t, uint32_t>> blocks;
  const std::span<const uint8_t> list = memory.FreeList();
  for (size_t e = 0; e + 8 <= list.size(); e += 8) {
    const uint32_t start = pc::GetU32(list, static_cast<int>(e));
    const uint32_t end = pc::GetU32(list, static_cast<int>(e + 4));
    if (start < layout.heapOrg || end <= start || end > top || (start - layout.heapOrg) % 8 != 0)
      Fail("free list entry out of place", std::to_string(start) + ".." + std::to_string(end));
    blocks.emplace_back(start, end);
  }
  std::sort(blocks.begin(), blocks.end());
  for (size_t i = 1; i < blocks.size(); ++i)
    if (blocks[i].first < blocks[i - 1].second) Fail("free blocks overlap");
}

std::string SectionName(int number) {
  return std::string("FUZZ.!") + static_cast<char>('0' + number / 10) + static_cast<char>('0' + number % 10);
}

}  // namespace

// The pc layer keeps a few records (the last program start and the like)
// from one input to the next, so most inputs allocate more than they give
// back and libFuzzer would run each one again to look for a leak: a quarter
// of the time, for memory that is still reachable. Its leak check is off
// here unless the command line asks for it; the sanitizers still check every
// access.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  bool asked = false;
  for (int i = 0; i < *argc; ++i) {
    args.push_back((*argv)[i]);
    if (std::strncmp((*argv)[i], "-detect_leaks=", 14) == 0) asked = true;
  }
  static char noLeakCheck[] = "-detect_leaks=0";
  if (!asked) args.insert(args.begin() + 1, noLeakCheck);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t machineByte = data[0];
  const uint8_t lineByte = data[1];
  const uint8_t number = data[2];
  const int keyCount = std::min<int>(data[3] % (kMaxKeys + 1), static_cast<int>((size - 4) / 2));
  const uint8_t* keyBytes = data + 4;
  const size_t fileStart = 4 + static_cast<size_t>(keyCount) * 2;

  const std::string& dir = ScratchDir();
  EmptyDir(dir);
  std::set<std::string> written;
  for (const auto& [section, bytes] : SplitSections(data + fileStart, size - fileStart)) {
    const std::string name = SectionName(section);
    WriteBytes(dir + "/" + name, bytes.data(), bytes.size());
    written.insert(name);
  }

  HeadlessOptions options;
  options.maxTimeMs = kMaxVirtualMs;
  options.keepTrace = false;  // nothing here reads it
  for (int i = 0; i < keyCount; ++i) {
    const uint8_t k = keyBytes[2 * i];
    const uint8_t t = keyBytes[2 * i + 1];
    ScriptKey key;
    key.key = k < std::size(kKeys) ? kKeys[k] : pc::KeyStroke{k, 0};
    key.afterMs = t < 160 ? -1 : static_cast<int64_t>(t - 160) * 100;
    options.keys.push_back(key);
  }

  pc::MachineConfig config;
  config.heapKb = kHeapKb[machineByte & 7];
  config.mono = (machineByte & 8) != 0;
  config.emsKb = (machineByte & 16) ? 0 : 4096;
  config.driveC = dir;
  // Never a real interpreter: a command frame's text must not reach a shell.
  switch ((machineByte >> 5) & 3) {
    case 0: config.environment.emplace_back("COMSPEC", "/bin/true"); break;
    case 1: break;
    case 2: config.environment.emplace_back("COMSPEC", "C:\\NOSUCH.COM"); break;
    case 3: config.environment.emplace_back("COMSPEC", "C:\\"); break;
  }
  // The name as given, with a drive in front or not; or no parameter at
  // all, so that the player asks for the name (the keys then type it).
  static const char* const kNames[] = {"FUZZ", "FUZZ.!00", "fuzz.!01", nullptr};
  if (const char* name = kNames[lineByte & 3]) {
    config.args.push_back(std::string(lineByte & 64 ? "C:\\" : "") + name);
    if (lineByte & 4) config.args.push_back("R");
    if (!(lineByte & 8)) config.args.push_back("L");
    if (lineByte & 16) config.args.push_back(std::to_string(number));
    if (lineByte & 32) config.args.insert(config.args.end(), {"x", "y", "z"});
  }

  BudgetHost host(std::move(options));
  pc::Machine machine(host, config);
  // A fresh player for each input: nothing of an earlier run is left.
  Player player(machine);
  const uint32_t stackAtStart = machine.memory.StackRemaining();

  int exitCode = 0;
  std::string reason = "end";
  bool returned = false;
  try {
    try {
      exitCode = player.Main();
      returned = true;
      machine.system.RunExitHandlers();
    } catch (const pc::RunEnded& ended) {
      exitCode = ended.exitCode;
      reason = ended.reason;
      if (ended.runExitHandlers) machine.system.RunExitHandlers();
    }
  } catch (const pc::RunEnded& again) {
    exitCode = again.exitCode;
    reason = again.reason;
  } catch (const std::exception& failure) {
    Fail("exception:", failure.what());
  }

  // LL_PLAY_FUZZ_VERBOSE=1 tells how each input ended, for triage.
  static const bool verbose = getenv("LL_PLAY_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "play_fuzz: exit %d (%s)%s, %d frames\n", exitCode, reason.c_str(),
                 returned ? " returned" : "", host.frames_);

  // Exit codes: 0, 3 keys used up, 4 time or step budget; 1 only when the
  // player could not take its memory back after a command; the player's
  // own failures (a file not there, damaged, too little memory) only when
  // it came back by itself.
  const bool ownFailure = exitCode == kExitCannotOpen || exitCode == kExitDamaged ||
                          exitCode == kExitTooManyParameters || exitCode == kExitShortage;
  if (exitCode != 0 && exitCode != kExitKeysUsedUp && exitCode != kExitTimeLimit && exitCode != 1 &&
      !(returned && ownFailure))
    Fail("exit code", std::to_string(exitCode) + " " + reason);
  if (machine.memory.StackRemaining() != stackAtStart) Fail("stack budget not given back");
  CheckFreeList(machine.memory);
  // Every block of the heap is back but the hot-key table, which lives for
  // the whole run, however the run ended; but for a player that could not
  // take its memory back after a command, whose heap is gone with it.
  const pc::MemoryLayout& layout = machine.memory.Layout();
  const uint32_t tableBytes = player.state.HotKeyTable ? (sizeof(HotKeyEntry) * runfile::kMaxHotKeys + 7u) & ~7u : 0u;
  if (exitCode != 1 &&
      (machine.memory.HeapPtr() != layout.heapOrg + tableBytes || machine.memory.FreePtr() != layout.heapEnd))
    Fail("heap not given back", std::to_string(machine.memory.HeapPtr() - layout.heapOrg));
  // Nor a scratch file in the host's current directory: every name the
  // player writes goes through drive C.
  for (const char* scratch : {kSwapFileName, kTouchFileName})
    if (fs::exists(scratch)) Fail("left in the current directory:", scratch);
  for (const std::string& name : Listing(dir)) {
    if (written.count(name)) continue;
    // A failed return from a command leaves through DOS with the swap file.
    if (name == kSwapFileName && exitCode == 1) continue;
    Fail("left behind:", name);
  }

  return 0;
}
