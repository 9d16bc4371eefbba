// The command line, the environment, the exit chain and the random numbers.
// The command line and environment are also laid into the image (the PSP's
// command tail and an environment block) where a started program finds them.
#include "pc/system.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr Addr kEnvironmentAddr = 0x0A00;  // segment 00A0h, below the MCB
constexpr uint32_t kEnvironmentBytes = kMcbAddr - kEnvironmentAddr;
constexpr uint32_t kStartSeed = 0;

std::vector<std::pair<int, ExitHandler>> gExitHandlers;
int gNextHandlerId = 1;
uint32_t gSeed = kStartSeed;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

void LayCommandTail() {
  std::string tail;
  for (const auto& arg : Config().args) tail += " " + arg;
  if (tail.size() > 126) tail.resize(126);  // what the PSP holds
  uint8_t* p = At(kPspAddr + 0x80);
  p[0] = static_cast<uint8_t>(tail.size());
  std::copy(tail.begin(), tail.end(), p + 1);
  p[1 + tail.size()] = 13;
}

// NAME=value strings, each ending in a zero byte, a zero byte after the
// last; whatever does not fit the block is left out.
void LayEnvironment() {
  uint8_t* block = At(kEnvironmentAddr);
  uint32_t used = 0;
  for (const auto& [name, value] : Config().environment) {
    const std::string entry = name + "=" + value;
    if (used + entry.size() + 2 > kEnvironmentBytes) break;
    std::copy(entry.begin(), entry.end(), block + used);
    used += static_cast<uint32_t>(entry.size());
    block[used++] = 0;
  }
  block[used] = 0;
  uint8_t* psp = At(kPspAddr);
  psp[0x2C] = static_cast<uint8_t>((kEnvironmentAddr >> 4) & 0xFF);
  psp[0x2D] = static_cast<uint8_t>(kEnvironmentAddr >> 12);
}

}  // namespace

int ParamCount() { return static_cast<int>(Config().args.size()); }

std::string ParamStr(int i) {
  if (i < 1 || i > ParamCount()) return "";
  return Config().args[static_cast<size_t>(i - 1)];
}

// Names are compared without regard to case, as DOS keeps them in capitals.
std::string GetEnv(const std::string& name) {
  for (const auto& [key, value] : Config().environment)
    if (SameNameIgnoringCase(key, name)) return value;
  return "";
}

int InstallExitHandler(ExitHandler handler) {
  const int id = gNextHandlerId++;
  gExitHandlers.emplace_back(id, std::move(handler));
  return id;
}

void RemoveExitHandler(int id) {
  std::erase_if(gExitHandlers, [id](const auto& entry) { return entry.first == id; });
}

// Each handler leaves the chain before it runs, so a handler that ends the
// run itself is not called again.
void RunExitHandlers() {
  while (!gExitHandlers.empty()) {
    ExitHandler handler = std::move(gExitHandlers.back().second);
    gExitHandlers.pop_back();
    if (handler) handler();
  }
}

// A linear congruential generator; the high bits give the range.
uint32_t Random(uint32_t n) {
  gSeed = gSeed * 1664525u + 1013904223u;
  if (n == 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(gSeed) * n) >> 32);
}

void RandSeed(uint32_t seed) { gSeed = seed; }

void InitSystem() {
  gExitHandlers.clear();
  gNextHandlerId = 1;
  gSeed = kStartSeed;
  LayCommandTail();
  LayEnvironment();
}

}  // namespace pc
