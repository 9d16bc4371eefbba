// The run time's interrupt vectors and their exchange.
#include "pc/vectors.h"

#include <array>

#include "pc/ems.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr uint32_t kBiosDummyVector = 0xF000u << 16 | 0xFF53u;  // an IRET in the BIOS
constexpr uint32_t kDosBreakVector = 0x0070u << 16 | 0x0150u;
constexpr uint32_t kDosCriticalVector = 0x0070u << 16 | 0x0190u;
// The run time's own handlers lie in its code, above the resident part.
constexpr uint16_t kRunTimeHandlerSegment = 0x0200;

struct VectorState {
  std::array<uint32_t, 256> saved{};    // the vectors not in force, per run-time vector
  std::array<uint32_t, 256> startup{};  // as found at start-up
  bool startupInForce = false;
};

VectorState& V() {
  static VectorState state;
  return state;
}

}  // namespace

void InitVectors() {
  V() = VectorState{};
  for (int n = 0; n < 256; ++n) {
    if (n == kEmsVector || GetIntVec(static_cast<uint8_t>(n)) != 0) continue;
    uint32_t vec = kBiosDummyVector;
    if (n == kCtrlCVector) vec = kDosBreakVector;
    if (n == 0x24) vec = kDosCriticalVector;
    SetIntVec(static_cast<uint8_t>(n), vec);
  }
  // The run time keeps the start-up vectors and installs its own handlers.
  uint16_t offset = 0x0010;
  for (uint8_t n : kRunTimeVectors) {
    V().saved[n] = GetIntVec(n);
    V().startup[n] = V().saved[n];
    SetIntVec(n, static_cast<uint32_t>(kRunTimeHandlerSegment) << 16 | offset);
    offset = static_cast<uint16_t>(offset + 0x10);
  }
}

void SwapVectors() {
  for (uint8_t n : kRunTimeVectors) {
    uint32_t current = GetIntVec(n);
    SetIntVec(n, V().saved[n]);
    V().saved[n] = current;
  }
  V().startupInForce = !V().startupInForce;
}

bool StartupVectorsInForce() { return V().startupInForce; }

uint32_t StartupVector(uint8_t n) { return V().startup[n]; }

}  // namespace pc
