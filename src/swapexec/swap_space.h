// Swap space for one command run: expanded memory pages when a manager is
// present and has them, otherwise a hidden swap file on a disk that is
// neither a diskette nor too full.
#pragma once
#include <cstdint>
#include <string>

#include "pc/memory.h"

namespace pc {
class Machine;
}

struct SwapStateRecord {
  int32_t SwapSize = 0;  // bytes from the end of the resident core to the top saved
  bool EmsHeld = false;
  bool FileHeld = false;
  uint16_t EmsPagesHandle = 0;
  uint16_t EmsFrameSegment = 0;
  uint16_t SwapFileHandle = 0;
  std::string SwapFileName;  // at most 79 characters
  int ExitHandlerId = 0;     // the swap exit handler's place in the chain; 0 = none
  // The run time's DOS result variable: what the last program start gave.
  int16_t DosResult = 0;
};

// Drive kinds as DriveKind reports them.
enum : uint8_t {
  kDrive360 = 0,
  kDrive720 = 1,
  kDrive12M = 2,
  kDrive144 = 3,
  kDriveOtherDiskette = 4,
  kDriveOtherFd = 5,
  kDriveFixed = 6,
  kDriveRam = 7,
  kDriveAlias = 8,
  kDriveOther = 9,
  kDriveNone = 10,
};

// The kind of a drive from what DOS reports for it (pure, for the table of
// cases): its own number (0 = A:) and its parameter block's fields.
uint8_t ClassifyDrive(uint8_t ownNumber, uint8_t dpbDriveNumber, uint8_t fatCount, uint8_t fatSize,
                      uint16_t highestCluster, uint8_t mediaId);

// The kind of the drive with this letter; for kind 8, realLetter is the
// letter of the drive whose parameter block it has.
uint8_t DriveKind(pc::Machine& machine, char letter, char& realLetter);
bool IsFloppyDrive(pc::Machine& machine, char letter);
bool EmsPresent(pc::Machine& machine);

bool CreateSwapFile(pc::Machine& machine, SwapStateRecord& swap);
void DeleteSwapFile(pc::Machine& machine, SwapStateRecord& swap);

// Reserves room for the memory from the resident end up to lastToSave.
bool PrepareSwap(pc::Machine& machine, SwapStateRecord& swap, pc::Addr lastToSave, const std::string& name);
void ReleaseSwap(pc::Machine& machine, SwapStateRecord& swap);

// Start-up step, before the main program: nothing held, and the swap exit
// handler at the head of the chain of exit handlers.
void InitSwapSpace(pc::Machine& machine, SwapStateRecord& swap);
