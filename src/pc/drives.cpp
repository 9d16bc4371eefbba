// The drive table. A drive's parameter block is rebuilt from its setup on each
// request, as DOS refreshes it when it is asked.
#include "pc/drives.h"
#include "pc/bytes.h"
#include "pc/cp437.h"

#include <sys/statvfs.h>

#include <array>

namespace pc {
namespace {

// Counts the blocks open to unprivileged users, in f_frsize units as statvfs states them. An empty
// root or a failed query gives -1, which DiskFree passes on unchanged.
int64_t HostFreeBytes(const std::string& root) {
  struct statvfs fs {};
  if (root.empty() || statvfs(root.c_str(), &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

}  // namespace

// 1-based drive number with 0 = current, to a table index; -1 when invalid.
int Drives::IndexOf(uint8_t drive) const {
  // Drive 3 gives index 2 (C:); 0 gives current_, which must still pass the presence test below.
  int index = drive == 0 ? current_ : drive - 1;
  if (index < 0 || index >= 26 || !drives_[index].present) return -1;
  return index;
}

// freeBytes stays at -1 here, so DiskFree asks the host about hostRoot. The geometry comes to
// 65523 clusters of 32768 bytes, just under 2 GB.
DriveSetup FixedDiskDrive(uint8_t driveNumber, const std::string& hostRoot) {
  DriveSetup d;
  d.present = true;
  d.dpbDriveNumber = driveNumber;
  d.fatCount = 2;
  d.fatSectors = 256;
  d.highestCluster = 65524;
  d.mediaId = 0xF8;
  d.sectorsPerCluster = 64;
  d.hostRoot = hostRoot;
  return d;
}

DriveSetup Diskette144Drive(uint8_t driveNumber) {
  DriveSetup d;
  d.present = true;
  d.dpbDriveNumber = driveNumber;
  d.fatCount = 2;
  d.fatSectors = 9;
  d.highestCluster = 2848;
  d.mediaId = 0xF0;
  d.sectorsPerCluster = 1;
  d.freeBytes = 2847LL * 512;  // an empty diskette
  return d;
}

void Drives::InitDrives(const std::string& driveC) {
  drives_ = {};
  dpb_ = {};
  drives_[0] = Diskette144Drive(0);
  // HostFreeBytes takes an empty root as a failure, so the default directory has to be spelled
  // out.
  drives_[2] = FixedDiskDrive(2, driveC.empty() ? "." : driveC);
  current_ = 2;
}

void Drives::SetDrive(char letter, const DriveSetup& setup) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return;
  drives_[letter - 'A'] = setup;
}

// The returned span points into dpb_, which each successful call refills: a caller that needs two
// drives' blocks must copy the first before asking for the second.
std::span<const uint8_t> Drives::DosDriveParameterBlock(uint8_t drive) {
  int index = IndexOf(drive);
  if (index < 0) return {};
  const DriveSetup& d = drives_[index];
  const std::span<uint8_t, kDpbSize> p = dpb_;
  dpb_.fill(0);
  Put8(p, kDpbDrive, d.dpbDriveNumber);
  Put8(p, 0x01, 0);  // unit within its driver
  Put16(p, kDpbBytesPerSector, d.bytesPerSector);
  // Stored as the count less one: 64 becomes 63.
  Put8(p, 0x04, static_cast<uint8_t>(d.sectorsPerCluster - 1));
  Put8(p, kDpbFatCount, d.fatCount);
  Put16(p, kDpbHighestCluster, d.highestCluster);
  Put16(p, kDpbFatSectors, d.fatSectors);
  Put8(p, kDpbMediaId, d.mediaId);
  Put8(p, 0x18, 0);  // accessed
  return p;
}

bool Drives::DosAllocationInfo(uint8_t drive, AllocationInfo& info) const {
  int index = IndexOf(drive);
  if (index < 0) return false;
  const DriveSetup& d = drives_[index];
  info.sectorsPerCluster = d.sectorsPerCluster;
  info.bytesPerSector = d.bytesPerSector;
  // Cluster numbers start at 2, so a highest cluster of 2848 means 2847 clusters. Zero is kept
  // apart because subtracting from it would wrap to 65535.
  info.clusters = d.highestCluster > 0 ? static_cast<uint16_t>(d.highestCluster - 1) : 0;
  info.mediaId = d.mediaId;
  return true;
}

int64_t Drives::DiskFree(uint8_t drive) const {
  int index = IndexOf(drive);
  if (index < 0) return -1;
  const DriveSetup& d = drives_[index];
  // Zero is a valid fixed amount, a full disk.
  if (d.freeBytes >= 0) return d.freeBytes;
  return HostFreeBytes(d.hostRoot);
}

}  // namespace pc
