// The interrupt vectors the run time takes over when the player starts, and
// the exchange of those with the ones that were in force before (so that a
// started program runs with the start-up vectors, not with handlers that lie
// in memory that is swapped out while it runs).
#pragma once
#include <array>
#include <cstdint>

namespace pc {

constexpr uint8_t kCtrlBreakVector = 0x1B;
constexpr uint8_t kCtrlCVector = 0x23;

// The vectors the run time saves at start-up and exchanges.
constexpr uint8_t kRunTimeVectors[] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

class Memory;

// The vectors in the machine's memory as the run time keeps them.
class Vectors {
 public:
  explicit Vectors(Memory& memory) : memory_(memory) { InitVectors(); }
  Vectors(const Vectors&) = delete;
  Vectors& operator=(const Vectors&) = delete;

  // Gives every vector that is still 0:0 the BIOS's do-nothing entry (67h
  // excepted: it belongs to the expanded memory manager), records the
  // start-up vectors and puts the run time's own handlers in place.
  void InitVectors();

  // Exchanges the run time's vectors with the start-up ones; calling it
  // twice puts everything back.
  void SwapVectors();
  // True while the start-up vectors are the ones in force.
  bool StartupVectorsInForce() const { return startupInForce_; }
  // The vector n had when the player started (0 outside kRunTimeVectors).
  uint32_t StartupVector(uint8_t n) const { return startup_[n]; }

 private:
  Memory& memory_;
  std::array<uint32_t, 256> saved_{};    // the vectors not in force, per run-time vector
  std::array<uint32_t, 256> startup_{};  // as found at start-up
  bool startupInForce_ = false;
};

}  // namespace pc
