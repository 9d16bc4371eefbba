// Drives as DOS reports them: the current drive, drive parameter blocks
// (function 32h), allocation information (function 1Ch) and free space.
// C: is a fixed disk whose root is the host's current directory (or the
// directory given with --drive-c); A: is a 1.44 MB diskette drive.
//
// Drive numbers: DosCurrentDrive gives 0 for A:, 2 for C:; the other calls
// take 0 for the current drive, 1 for A:, 2 for B:, 3 for C: and so on.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pc {

// What a drive looks like to DOS. Tests build odd drives from these.
struct DriveSetup {
  bool present = false;
  uint8_t dpbDriveNumber = 0;      // byte 0 of the parameter block: 0 = A:
  uint8_t fatCount = 2;            // byte 08h
  uint16_t fatSectors = 9;         // word at 0Fh
  uint16_t highestCluster = 2848;  // word at 0Dh
  uint8_t mediaId = 0xF0;          // media descriptor (function 1Ch and byte 17h)
  uint16_t bytesPerSector = 512;
  uint8_t sectorsPerCluster = 1;
  std::string hostRoot;    // the host directory of its root; "" = none
  int64_t freeBytes = -1;  // fixed free space; -1 = ask the host file system
};

DriveSetup FixedDiskDrive(uint8_t driveNumber, const std::string& hostRoot);
DriveSetup Diskette144Drive(uint8_t driveNumber);

// Offsets in a drive parameter block (DOS 4 layout, 33 bytes).
constexpr int kDpbDrive = 0x00;
constexpr int kDpbBytesPerSector = 0x02;
constexpr int kDpbFatCount = 0x08;
constexpr int kDpbHighestCluster = 0x0D;
constexpr int kDpbFatSectors = 0x0F;
constexpr int kDpbMediaId = 0x17;
constexpr int kDpbSize = 33;

// Function 1Ch: allocation information.
struct AllocationInfo {
  uint8_t sectorsPerCluster = 0;
  uint16_t bytesPerSector = 0;
  uint16_t clusters = 0;
  uint8_t mediaId = 0;
};

// The machine's drive table.
class Drives {
 public:
  // Sets up A: and C: (driveC "" = the host's current directory); C: is
  // current.
  explicit Drives(const std::string& driveC) { InitDrives(driveC); }
  Drives(const Drives&) = delete;
  Drives& operator=(const Drives&) = delete;

  void InitDrives(const std::string& driveC);
  // Replaces one drive ('A'..'Z'); a setup with present false removes it.
  void SetDrive(char letter, const DriveSetup& setup);

  // Function 19h: the current drive, 0 = A:.
  uint8_t DosCurrentDrive() const { return current_; }

  // Function 32h: the drive's parameter block (kDpbSize bytes), or no bytes
  // when DOS has none for it (AL = FFh). Valid until the drive table changes.
  std::span<const uint8_t> DosDriveParameterBlock(uint8_t drive);

  // Function 1Ch: false when there is no such drive.
  bool DosAllocationInfo(uint8_t drive, AllocationInfo& info) const;

  // The run time's free disk space query: bytes free, -1 for no such drive.
  int64_t DiskFree(uint8_t drive) const;

 private:
  int IndexOf(uint8_t drive) const;

  std::array<DriveSetup, 26> drives_{};
  uint8_t current_ = 2;  // C:
  std::array<uint8_t, kDpbSize> dpb_{};
};

}  // namespace pc
