// The expanded memory manager. Logical pages live in the manager's own store;
// mapping a page copies it into the page frame and writes the page that was
// there back first, so whatever a program sees through the frame is what the
// pages hold.
#include "pc/ems.h"

#include <cstring>

#include "pc/cp437.h"
#include "pc/memory.h"

namespace pc {
namespace {

constexpr uint8_t kNewPageFill = 0xE5;  // what a freshly allocated page holds
constexpr uint16_t kFirstDeviceHandle = 0x100;
// Where the manager's interrupt 67h entry sits (outside conventional memory).
constexpr uint32_t kEmsEntryVector = 0xC000u << 16 | 0x0012u;

// Reduces a device name to what DOS compares: directories, drive, extension and trailing blanks
// go, and letters become capitals, so "C:\emmxxxx0.sys" gives "EMMXXXX0".
std::string DeviceBaseName(const std::string& name) {
  size_t start = name.find_last_of("\\/:");
  std::string base = name.substr(start == std::string::npos ? 0 : start + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = UpperAscii(c);
  return base;
}

}  // namespace

uint8_t* Ems::Frame() {
  if (frame_.empty()) frame_.assign(kEmsFrameBytes, 0);
  return frame_.data();
}

// Writes what physical page p shows back to the logical page mapped there.
void Ems::WriteBack(int physical) {
  // Nothing is copied for an unmapped page or one whose handle or page no longer exists, so
  // callers need not check first.
  Mapping& m = mapped_[physical];
  if (m.page == kUnmapped) return;
  auto it = handles_.find(m.handle);
  if (it == handles_.end() || m.page >= it->second.pages.size()) return;
  std::memcpy(it->second.pages[m.page].data(), FramePage(physical), kEmsPageBytes);
}

void Ems::WriteBackAll() {
  for (int p = 0; p < kEmsPhysicalPages; ++p) WriteBack(p);
}

// The old page must be written back before mapped_ changes, or edits made through the frame would
// be lost; this also makes remapping the same page harmless. Callers check the target beforehand,
// since handles_[] would create a record for an unknown handle. Unmapping leaves the old bytes in
// the frame.
void Ems::MapInto(int physical, Mapping target) {
  WriteBack(physical);
  mapped_[physical] = target;
  if (target.page == kUnmapped) return;
  std::memcpy(FramePage(physical), handles_[target.handle].pages[target.page].data(), kEmsPageBytes);
}

void Ems::InitEms(uint32_t kb) {
  present_ = false;
  handles_.clear();
  mapped_ = {};
  frame_.clear();
  frame_.shrink_to_fit();
  openDevices_.clear();
  nextDevice_ = kFirstDeviceHandle;
  switches_ = EmsSwitches{};
  counters_ = EmsCounters{};
  // Rounds down to whole 16 KB pages: 100 KB gives 6, and less than 16 KB gives none, which leaves
  // the manager absent.
  uint32_t pages = kb / 16;
  if (pages > 2048) pages = 2048;  // 32 MB: what a version 3.2 manager can count
  present_ = pages > 0;
  totalPages_ = static_cast<uint16_t>(pages);
  freePages_ = totalPages_;
  memory_.SetIntVec(kEmsVector, present_ ? kEmsEntryVector : 0);
}

int Ems::EmsGetPageFrame(uint16_t& segment) const {
  if (!present_) return 0x80;
  if (switches_.noPageFrame) return 0x80;
  segment = kEmsFrameSegment;
  return 0;
}

int Ems::EmsGetPageCounts(uint16_t& freePages, uint16_t& totalPages) const {
  if (!present_) return 0x80;
  freePages = freePages_;
  totalPages = totalPages_;
  return 0;
}

int Ems::EmsAllocatePages(uint16_t pages, uint16_t& handle) {
  if (!present_) return 0x80;
  if (pages == 0) return 0x89;
  // More pages than exist at all is told apart from more than are free just now.
  if (pages > totalPages_) return 0x87;
  if (pages > freePages_) return 0x88;
  // Takes the lowest unused number from 1 to 254, so released numbers are given out again.
  uint16_t h = 1;
  while (h < 255 && handles_.count(h)) ++h;
  if (h >= 255) return 0x85;
  HandleRecord record;
  record.pages.assign(pages, std::vector<uint8_t>(kEmsPageBytes, kNewPageFill));
  handles_[h] = std::move(record);
  freePages_ = static_cast<uint16_t>(freePages_ - pages);
  handle = h;
  counters_.allocations++;
  counters_.lastAllocatedPages = pages;
  return 0;
}

int Ems::EmsMapPage(uint16_t handle, uint16_t logicalPage, uint8_t physicalPage) {
  if (!present_) return 0x80;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0x83;
  if (physicalPage >= kEmsPhysicalPages) return 0x8B;
  if (logicalPage != kUnmapped && logicalPage >= it->second.pages.size()) return 0x8A;
  // With the switch at 2, two maps succeed and count it down to 0, where it stays and fails the
  // rest. A negative value skips both tests. Bad arguments are rejected earlier and use up no
  // count.
  if (switches_.failMapAfter == 0) return 0x80;
  if (switches_.failMapAfter > 0) switches_.failMapAfter--;
  MapInto(physicalPage, Mapping{handle, logicalPage});
  counters_.maps++;
  return 0;
}

int Ems::EmsReleasePages(uint16_t handle) {
  if (!present_) return 0x80;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0x83;
  if (it->second.mapSaved) return 0x86;  // a saved map is still held under it
  // Frame contents are not written back, as the pages they belong to are about to go. Maps saved
  // under other handles may still name this one; EmsRestorePageMap checks for that.
  for (Mapping& mp : mapped_) {
    if (mp.handle == handle) mp = Mapping{};
  }
  freePages_ = static_cast<uint16_t>(freePages_ + it->second.pages.size());
  handles_.erase(it);
  counters_.releases++;
  return 0;
}

int Ems::EmsSavePageMap(uint16_t handle) {
  if (!present_) return 0x80;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0x83;
  if (it->second.mapSaved) return 0x8D;
  // Only the mapping of all four physical pages is kept, whichever handles they belong to; page
  // contents are not part of it.
  it->second.savedMap = mapped_;
  it->second.mapSaved = true;
  counters_.saves++;
  return 0;
}

int Ems::EmsRestorePageMap(uint16_t handle) {
  if (!present_) return 0x80;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0x83;
  if (!it->second.mapSaved) return 0x8E;
  // Restoring uses up the saved map, so the handle can then be released or save again.
  std::array<Mapping, kEmsPhysicalPages> saved = it->second.savedMap;
  it->second.mapSaved = false;
  for (int p = 0; p < kEmsPhysicalPages; ++p) {
    Mapping target = saved[p];
    // A page whose handle has gone since the save is left unmapped.
    auto owner = handles_.find(target.handle);
    if (target.page != kUnmapped && (owner == handles_.end() || target.page >= owner->second.pages.size())) {
      target = Mapping{};
    }
    // Going through MapInto keeps what was written to the pages now in the frame before they are
    // replaced.
    MapInto(p, target);
  }
  counters_.restores++;
  return 0;
}

uint8_t* Ems::EmsFrame(uint16_t segment) { return EmsFrameBytes(segment).data(); }

// The frame is allocated on the first valid request and then stays in place until InitEms, which
// ends the life of pointers into it.
std::span<uint8_t> Ems::EmsFrameBytes(uint16_t segment) {
  if (!present_ || segment != kEmsFrameSegment) return {};
  return {Frame(), kEmsFrameBytes};
}

int Ems::DosOpenDevice(const std::string& name, OpenMode mode, uint16_t& handle) {
  (void)mode;
  if (!present_ || DeviceBaseName(name) != "EMMXXXX0") return 2;
  // Each open gets a number of its own, from 0x100 up, well above the 20 entries of the DosFiles
  // handle table.
  handle = nextDevice_++;
  openDevices_.insert(handle);
  return 0;
}

int Ems::DosDeviceInfo(uint16_t handle, uint16_t& info) const {
  if (!openDevices_.count(handle)) return 6;
  info = 0x0080 | 0x4000;  // a character device that handles IOCTL
  return 0;
}

int Ems::DosOutputStatus(uint16_t handle, uint8_t& status) const {
  if (!openDevices_.count(handle)) return 6;
  status = switches_.deviceNotReady ? 0x00 : 0xFF;
  return 0;
}

// erase returns how many entries it removed, so a handle that is not open, or is closed twice,
// gives 6 (invalid handle).
int Ems::DosCloseDevice(uint16_t handle) { return openDevices_.erase(handle) ? 0 : 6; }

// The result points into the page store, not the frame: later writes through the frame show up
// there only after another write-back, and releasing the handle frees it.
const uint8_t* Ems::EmsPeekPage(uint16_t handle, uint16_t page) {
  WriteBackAll();
  auto it = handles_.find(handle);
  if (it == handles_.end() || page >= it->second.pages.size()) return nullptr;
  return it->second.pages[page].data();
}

}  // namespace pc
