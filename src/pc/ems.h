// The expanded memory manager: logical 16 KB pages held by handles, seen
// through a page frame of four physical pages. It answers through interrupt
// 67h (its vector is set while a manager is present) and shows itself as the
// character device "EMMXXXX0".
//
// Every Ems* call returns the manager's status: 0 on success, otherwise the
// error code the manager puts in AH (0x80 internal error, 0x83 unknown
// handle, 0x87/0x88 not enough pages, 0x8A logical page out of range,
// 0x8B physical page out of range, 0x8D map already saved, 0x8E no saved map).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>
#include "pc/dos_files.h"

namespace pc {

constexpr uint32_t kEmsPageBytes = 16384;
constexpr uint16_t kEmsFrameSegment = 0xD000;  // four physical pages from D000h
constexpr int kEmsPhysicalPages = 4;
constexpr size_t kEmsFrameBytes = size_t{kEmsPageBytes} * kEmsPhysicalPages;
constexpr uint8_t kEmsVector = 0x67;

class Memory;

// Things a test may break on purpose, and counters of what happened.
struct EmsSwitches {
  bool noPageFrame = false;     // function 41h fails
  bool deviceNotReady = false;  // output status reports 0
  int failMapAfter = -1;        // this many more maps succeed, then every one fails; -1 never
};

struct EmsCounters {
  int allocations = 0;  // successful 43h calls
  uint16_t lastAllocatedPages = 0;
  int releases = 0;  // successful 45h calls
  int maps = 0;      // successful 44h calls
  int saves = 0;     // successful 47h calls
  int restores = 0;  // successful 48h calls
};

// The machine's expanded memory manager and its device.
class Ems {
 public:
  // A manager with kb / 16 pages (see InitEms); its vector lies in memory.
  Ems(Memory& memory, uint32_t kb) : memory_(memory) { InitEms(kb); }
  Ems(const Ems&) = delete;
  Ems& operator=(const Ems&) = delete;

  // Function 41h: the page frame segment.
  int EmsGetPageFrame(uint16_t& segment) const;
  // Function 42h: total and free pages.
  int EmsGetPageCounts(uint16_t& freePages, uint16_t& totalPages) const;
  // Function 43h: allocates pages under a new handle; new pages hold E5h in
  // every byte.
  int EmsAllocatePages(uint16_t pages, uint16_t& handle);
  // Function 44h: maps a logical page of the handle into a physical page
  // (0..3). Logical page 0xFFFF unmaps the physical page.
  int EmsMapPage(uint16_t handle, uint16_t logicalPage, uint8_t physicalPage);
  // Function 45h: releases the handle and its pages.
  int EmsReleasePages(uint16_t handle);
  // Functions 47h and 48h: save and restore the whole page mapping under
  // the handle (one saved map per handle).
  int EmsSavePageMap(uint16_t handle);
  int EmsRestorePageMap(uint16_t handle);

  // The page frame's memory: physical page p starts at EmsFrame(segment) +
  // p * kEmsPageBytes. Null unless segment is the manager's frame segment.
  uint8_t* EmsFrame(uint16_t segment);
  // The same as bytes: the whole frame (kEmsPhysicalPages pages), empty
  // unless segment is the manager's frame segment.
  std::span<uint8_t> EmsFrameBytes(uint16_t segment);

  // ---- the device "EMMXXXX0" -------------------------------------------------
  // Character devices are opened by name like files but have handles of
  // their own; only the manager's device exists. Results are 0 or a DOS
  // error code.
  int DosOpenDevice(const std::string& name, OpenMode mode, uint16_t& handle);  // 2: no such device
  int DosDeviceInfo(uint16_t handle, uint16_t& info) const;                     // IOCTL 4400h; bit 7 = a device
  int DosOutputStatus(uint16_t handle, uint8_t& status) const;                  // IOCTL 4407h; FFh = ready
  int DosCloseDevice(uint16_t handle);

  // ---- set-up and test switches ----------------------------------------------
  // A fresh manager with kb / 16 pages (none at all, vector 0:0, no device,
  // when kb is 0).
  void InitEms(uint32_t kb);
  EmsSwitches& EmsTestSwitches() { return switches_; }
  const EmsCounters& EmsCallCounters() const { return counters_; }
  int EmsOpenHandles() const { return static_cast<int>(handles_.size()); }
  // What logical page `page` of `handle` holds (kEmsPageBytes), with any
  // mapping written back first; null for an unknown handle or page.
  const uint8_t* EmsPeekPage(uint16_t handle, uint16_t page);

 private:
  static constexpr uint16_t kUnmapped = 0xFFFF;
  struct Mapping {
    uint16_t handle = 0;
    uint16_t page = kUnmapped;
  };
  struct HandleRecord {
    std::vector<std::vector<uint8_t>> pages;
    bool mapSaved = false;
    std::array<Mapping, kEmsPhysicalPages> savedMap{};
  };

  uint8_t* Frame();
  uint8_t* FramePage(int physical) { return Frame() + static_cast<size_t>(physical) * kEmsPageBytes; }
  void WriteBack(int physical);
  void WriteBackAll();
  void MapInto(int physical, Mapping target);

  Memory& memory_;
  bool present_ = false;
  uint16_t totalPages_ = 0;
  uint16_t freePages_ = 0;
  std::map<uint16_t, HandleRecord> handles_;
  std::array<Mapping, kEmsPhysicalPages> mapped_{};
  // The page frame, made when first looked at: most runs never use it, and
  // 64 KB cleared at every start would cost more than all the rest of it.
  std::vector<uint8_t> frame_;
  std::set<uint16_t> openDevices_;
  uint16_t nextDevice_ = 0;
  EmsSwitches switches_;
  EmsCounters counters_;
};

}  // namespace pc
