// The command line, the environment, the exit chain and the random numbers.
// The command line and environment are also laid into the image (the PSP's
// command tail and an environment block) where a started program finds them.
#include "pc/system.h"

#include <algorithm>

#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr Addr kEnvironmentAddr = 0x0A00;  // segment 00A0h, below the MCB
constexpr uint32_t kEnvironmentBytes = kMcbAddr - kEnvironmentAddr;

}  // namespace

System::System(Memory& memory, std::vector<std::string> args, EnvironmentVariables environment)
    : memory_(memory), args_(std::move(args)), environment_(std::move(environment)) {
  LayCommandTail();
  LayEnvironment();
}

void System::LayCommandTail() {
  std::string tail;
  for (const auto& arg : args_) tail += " " + arg;
  if (tail.size() > 126) tail.resize(126);  // what the PSP holds
  const std::span<uint8_t> p = Slice(std::span<uint8_t>(memory_.Psp()), kPspCommandTail, kPspCommandTailSize);
  Put8(p, 0, static_cast<uint8_t>(tail.size()));
  std::copy(tail.begin(), tail.end(), Slice(p, 1, tail.size()).begin());
  Put8(p, static_cast<int>(1 + tail.size()), 13);
}

// NAME=value strings, each ending in a zero byte, a zero byte after the
// last; whatever does not fit the block is left out.
void System::LayEnvironment() {
  const std::span<uint8_t> block = memory_.Region(kEnvironmentAddr, kEnvironmentBytes);
  uint32_t used = 0;
  for (const auto& [name, value] : environment_) {
    const std::string entry = name + "=" + value;
    if (used + entry.size() + 2 > kEnvironmentBytes) break;
    std::copy(entry.begin(), entry.end(), Slice(block, used, entry.size()).begin());
    used += static_cast<uint32_t>(entry.size());
    Put8(block, static_cast<int>(used++), 0);
  }
  Put8(block, static_cast<int>(used), 0);
  Put16(memory_.Psp(), kPspEnvironmentSegment, static_cast<uint16_t>(kEnvironmentAddr >> 4));
}

std::string System::ParamStr(int i) const {
  if (i < 1 || i > ParamCount()) return "";
  return args_[static_cast<size_t>(i - 1)];
}

// Names are compared without regard to case, as DOS keeps them in capitals.
std::string System::GetEnv(const std::string& name) const {
  for (const auto& [key, value] : environment_)
    if (SameIgnoringAsciiCase(key, name)) return value;
  return "";
}

int System::InstallExitHandler(ExitHandler handler) {
  const int id = nextHandlerId_++;
  exitHandlers_.emplace_back(id, std::move(handler));
  return id;
}

void System::RemoveExitHandler(int id) {
  std::erase_if(exitHandlers_, [id](const auto& entry) { return entry.first == id; });
}

// Each handler leaves the chain before it runs, so a handler that ends the
// run itself is not called again.
void System::RunExitHandlers() {
  while (!exitHandlers_.empty()) {
    ExitHandler handler = std::move(exitHandlers_.back().second);
    exitHandlers_.pop_back();
    if (handler) handler();
  }
}

// A linear congruential generator; the high bits give the range.
uint32_t System::Random(uint32_t n) {
  seed_ = seed_ * 1664525u + 1013904223u;
  if (n == 0) return 0;
  return static_cast<uint32_t>((static_cast<uint64_t>(seed_) * n) >> 32);
}

}  // namespace pc
