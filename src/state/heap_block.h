// Blocks of the emulated heap held as handles: a block is given back where
// the player gives it back, and in any case when its holder goes, so that a
// run ended by exception (the host's end, a halt) leaves the heap as it was.
#pragma once
#include <cstdint>
#include <utility>

#include "pc/memory.h"

class HeapBlock {
 public:
  HeapBlock() = default;
  // Takes the block from memory's heap; none when the heap cannot supply it.
  HeapBlock(pc::Memory& memory, uint32_t bytes) : memory_(&memory), bytes_(bytes), addr_(memory.GetMem(bytes)) {}
  ~HeapBlock() { GiveBack(); }
  HeapBlock(HeapBlock&& other) noexcept
      : memory_(other.memory_), bytes_(other.bytes_), addr_(std::exchange(other.addr_, 0)) {}
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
      GiveBack();
      memory_ = other.memory_;
      bytes_ = other.bytes_;
      addr_ = std::exchange(other.addr_, 0);
    }
    return *this;
  }
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;

  bool Held() const { return addr_ != 0; }
  pc::Addr Addr() const { return addr_; }
  uint8_t* Bytes() const { return addr_ != 0 ? memory_->At(addr_) : nullptr; }
  // Gives the block back now (nothing when none is held).
  void GiveBack() {
    if (addr_ != 0) memory_->FreeMem(std::exchange(addr_, 0), bytes_);
  }

 private:
  pc::Memory* memory_ = nullptr;
  uint32_t bytes_ = 0;
  pc::Addr addr_ = 0;
};

// Runs `done` when the scope ends, however it ends: for what a routine hands
// to a record of raw places (a section run's cache, a loop's screen copy)
// and must give back on every way out.
template <class Done>
class AtScopeEnd {
 public:
  explicit AtScopeEnd(Done done) : done_(std::move(done)) {}
  ~AtScopeEnd() { done_(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  Done done_;
};
