// Choosing and holding swap space, and giving it back.
#include "swapexec/swap_space.h"

#include "pc/bytes.h"
#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/ems.h"
#include "pc/machine.h"
#include "pc/system.h"

namespace {

// PrepareSwap cuts a longer name down to this many characters instead of refusing it.
constexpr size_t kMaxSwapName = 79;

// Accepts capitals only, so a letter from outside goes through UpperAscii first; 'c' itself would
// fail.
bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

// The order of the tests decides. An alias comes first because its parameter block describes
// another drive, so the remaining fields say nothing about this one.
uint8_t ClassifyDrive(uint8_t ownNumber, uint8_t dpbDriveNumber, uint8_t fatCount, uint8_t fatSize,
                      uint16_t highestCluster, uint8_t mediaId) {
  if (dpbDriveNumber != ownNumber) return kDriveAlias;
  if (fatCount == 1) return kDriveRam;
  if (mediaId == 0xF8) return kDriveFixed;
  // Must precede the 0xF9 test, which would also take 0xFD. With a FAT of 2 sectors, 0xFD falls
  // through and is sized by its clusters: 355 then gives kDrive360.
  if (mediaId == 0xFD && fatSize != 2) return kDriveOtherFd;
  if (mediaId >= 0xF9) {
    // Cluster numbers start at 2, so the highest is the count plus one: 354 clusters end at 355.
    if (highestCluster == 355) return kDrive360;
    if (highestCluster == 714 || highestCluster == 1423) return kDrive720;
    if (highestCluster == 2372) return kDrive12M;
    return kDriveOtherDiskette;
  }
  if (mediaId == 0xF0 && highestCluster == 2848) return kDrive144;
  return kDriveOther;
}

uint8_t DriveKind(pc::Machine& machine, char letter, char& realLetter) {
  letter = pc::UpperAscii(letter);
  realLetter = letter;
  if (!IsDriveLetter(letter)) return kDriveNone;
  const uint8_t own = static_cast<uint8_t>(letter - 'A');
  // These DOS calls count drives from 1, while the parameter block counts from 0: 'C' is own
  // number 2 and is asked for as 3.
  const std::span<const uint8_t> dpb = machine.drives.DosDriveParameterBlock(static_cast<uint8_t>(own + 1));
  if (dpb.empty()) return kDriveNone;
  pc::AllocationInfo info;
  // Without allocation information the media is unknown and matches no row.
  const uint8_t media = machine.drives.DosAllocationInfo(static_cast<uint8_t>(own + 1), info) ? info.mediaId : 0;
  // The FAT's sectors by the low byte of their word.
  const uint8_t kind = ClassifyDrive(own, pc::Get8(dpb, pc::kDpbDrive), pc::Get8(dpb, pc::kDpbFatCount),
                                     pc::Get8(dpb, pc::kDpbFatSectors), pc::GetU16(dpb, pc::kDpbHighestCluster), media);
  // A block number past 25 has no letter and yields '?', which a further DriveKind call reports as
  // kDriveNone.
  if (kind == kDriveAlias) {
    const uint8_t real = pc::Get8(dpb, pc::kDpbDrive);
    realLetter = real < 26 ? static_cast<char>('A' + real) : '?';
  }
  return kind;
}

bool IsFloppyDrive(pc::Machine& machine, char letter) {
  char real = letter;
  uint8_t kind = DriveKind(machine, letter, real);
  // Aliases are followed to the real drive; a chain of aliases that never
  // reaches one (a loop in DOS's tables) is given up after every letter.
  for (int hops = 0; kind == kDriveAlias && hops < 26; ++hops) kind = DriveKind(machine, real, real);
  // Relies on the numbering of the kinds: the diskettes are 0 to 4. An alias loop still stands at
  // 8 here and so counts as no floppy.
  return kind <= kDriveOtherDiskette;
}

bool EmsPresent(pc::Machine& machine) {
  if (machine.memory.GetIntVec(pc::kEmsVector) == 0) return false;
  uint16_t handle = 0;
  if (machine.ems.DosOpenDevice("EMMXXXX0", pc::OpenMode::ReadWrite, handle) != 0) return false;
  uint16_t info = 0;
  uint8_t status = 0;
  // Bit 7 is set for a character device and clear for a disk file, so a file that happens to be
  // called EMMXXXX0 is not taken for the manager.
  const bool isDevice = machine.ems.DosDeviceInfo(handle, info) == 0 && (info & 0x80) != 0;
  const bool ready = isDevice && machine.ems.DosOutputStatus(handle, status) == 0 && status != 0;
  machine.ems.DosCloseDevice(handle);
  return isDevice && ready;
}

bool CreateSwapFile(pc::Machine& machine, SwapStateRecord& swap) {
  // The file is this run's own on the host: no second player swaps into
  // it and no planted name is written through.
  machine.files.KeepPrivate(swap.SwapFileName);
  // A leftover file of an earlier run is hidden and system; normal
  // attributes make it replaceable.
  (void)machine.files.DosSetAttributes(swap.SwapFileName, pc::kAttrNormal);
  uint16_t handle = 0;
  if (machine.files.DosCreate(swap.SwapFileName, pc::kAttrHidden | pc::kAttrSystem, handle) != 0) return false;
  swap.SwapFileHandle = handle;
  return true;
}

void DeleteSwapFile(pc::Machine& machine, SwapStateRecord& swap) {
  (void)machine.files.DosClose(swap.SwapFileHandle);
  (void)machine.files.DosSetAttributes(swap.SwapFileName, pc::kAttrNormal);
  (void)machine.files.DosDelete(swap.SwapFileName);
}

bool PrepareSwap(pc::Machine& machine, SwapStateRecord& swap, pc::Addr lastToSave, const std::string& name) {
  const std::string kept = name.substr(0, kMaxSwapName);
  // A second reservation would overwrite the handle of the first, which could then no longer be
  // released.
  if (swap.EmsHeld || swap.FileHeld) return false;
  // Widened to signed 64 bits before subtracting, so a top below the resident end comes out
  // negative and is refused instead of wrapping.
  const int64_t size = static_cast<int64_t>(lastToSave) - static_cast<int64_t>(machine.memory.Layout().residentEnd);
  swap.SwapSize = size > 0 ? static_cast<int32_t>(size) : 0;
  if (size <= 0) return false;

  if (EmsPresent(machine)) {
    // Rounds up to whole pages: with pages of 16384 bytes, 40000 bytes need (40000 + 16383) /
    // 16384 = 3.
    const uint32_t pages = (static_cast<uint32_t>(swap.SwapSize) + pc::kEmsPageBytes - 1) / pc::kEmsPageBytes;
    uint16_t handle = 0;
    // The count is checked before it is narrowed, since 65536 pages would turn into a request for
    // 0.
    if (pages <= 0xFFFF && machine.ems.EmsAllocatePages(static_cast<uint16_t>(pages), handle) == 0) {
      swap.EmsPagesHandle = handle;
      swap.EmsHeld = true;
      uint16_t segment = 0;
      // Pages are of use only with a frame to map them into; without one they go back and the swap
      // file is tried.
      if (machine.ems.EmsGetPageFrame(segment) == 0) {
        swap.EmsFrameSegment = segment;
        return true;
      }
      (void)machine.ems.EmsReleasePages(handle);
      swap.EmsHeld = false;
    }
  }

  // An empty name rules out only the file; expanded memory has already had its chance.
  if (kept.empty()) return false;
  swap.SwapFileName = kept;
  char drive = static_cast<char>('A' + machine.drives.DosCurrentDrive());
  if (kept.find(':') == 1) drive = pc::UpperAscii(kept[0]);
  if (IsFloppyDrive(machine, drive)) return false;
  // Anything but a letter gives -1, which the next test refuses because SwapSize is positive here.
  const int64_t freeBytes = IsDriveLetter(drive) ? machine.drives.DiskFree(static_cast<uint8_t>(drive - 'A' + 1)) : -1;
  if (freeBytes <= swap.SwapSize) return false;
  swap.FileHeld = CreateSwapFile(machine, swap);
  return swap.FileHeld;
}

void ReleaseSwap(pc::Machine& machine, SwapStateRecord& swap) {
  // Clearing the flag makes a repeated call harmless, such as the exit handler running after a
  // normal release.
  if (swap.EmsHeld) {
    (void)machine.ems.EmsReleasePages(swap.EmsPagesHandle);
    swap.EmsHeld = false;
  } else if (swap.FileHeld) {
    DeleteSwapFile(machine, swap);
    swap.FileHeld = false;
  }
}

// Clears the flags without releasing anything, so it has to run before the first PrepareSwap. The
// handler keeps references, so machine and swap must outlive it.
void InitSwapSpace(pc::Machine& machine, SwapStateRecord& swap) {
  swap.SwapSize = 0;
  swap.EmsHeld = false;
  swap.FileHeld = false;
  swap.ExitHandlerId = machine.system.InstallExitHandler([&machine, &swap] {
    // The chain has already let go of this handler (it runs once); what was
    // installed before it is at the head again.
    swap.ExitHandlerId = 0;
    ReleaseSwap(machine, swap);
  });
}
