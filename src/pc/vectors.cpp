// The run time's interrupt vectors and their exchange.
#include "pc/vectors.h"

#include "pc/ems.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr uint32_t kBiosDummyVector = 0xF000u << 16 | 0xFF53u;  // an IRET in the BIOS
constexpr uint32_t kDosBreakVector = 0x0070u << 16 | 0x0150u;
constexpr uint32_t kDosCriticalVector = 0x0070u << 16 | 0x0190u;
// The run time's own handlers lie in its code, above the resident part.
constexpr uint16_t kRunTimeHandlerSegment = 0x0200;

}  // namespace

void Vectors::InitVectors() {
  saved_ = {};
  startup_ = {};
  startupInForce_ = false;
  for (int n = 0; n < 256; ++n) {
    if (n == kEmsVector || memory_.GetIntVec(static_cast<uint8_t>(n)) != 0) continue;
    uint32_t vec = kBiosDummyVector;
    if (n == kCtrlCVector) vec = kDosBreakVector;
    if (n == 0x24) vec = kDosCriticalVector;
    memory_.SetIntVec(static_cast<uint8_t>(n), vec);
  }
  // The run time keeps the start-up vectors and installs its own handlers.
  uint16_t offset = 0x0010;
  for (uint8_t n : kRunTimeVectors) {
    saved_[n] = memory_.GetIntVec(n);
    startup_[n] = saved_[n];
    memory_.SetIntVec(n, static_cast<uint32_t>(kRunTimeHandlerSegment) << 16 | offset);
    offset = static_cast<uint16_t>(offset + 0x10);
  }
}

void Vectors::SwapVectors() {
  for (uint8_t n : kRunTimeVectors) {
    uint32_t current = memory_.GetIntVec(n);
    memory_.SetIntVec(n, saved_[n]);
    saved_[n] = current;
  }
  startupInForce_ = !startupInForce_;
}

}  // namespace pc
