// The expanded memory manager. Logical pages live in the manager's own store;
// mapping a page copies it into the page frame and writes the page that was
// there back first, so whatever a program sees through the frame is what the
// pages hold.
#include "pc/ems.h"

#include <array>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "pc/memory.h"

namespace pc {
namespace {

constexpr uint8_t kNewPageFill = 0xE5;  // what a freshly allocated page holds
constexpr uint16_t kUnmapped = 0xFFFF;
constexpr uint16_t kFirstDeviceHandle = 0x100;
// Where the manager's interrupt 67h entry sits (outside conventional memory).
constexpr uint32_t kEmsEntryVector = 0xC000u << 16 | 0x0012u;

struct Mapping {
  uint16_t handle = 0;
  uint16_t page = kUnmapped;
};

struct HandleRecord {
  std::vector<std::vector<uint8_t>> pages;
  bool mapSaved = false;
  std::array<Mapping, kEmsPhysicalPages> savedMap{};
};

struct Manager {
  bool present = false;
  uint16_t totalPages = 0;
  uint16_t freePages = 0;
  std::map<uint16_t, HandleRecord> handles;
  std::array<Mapping, kEmsPhysicalPages> mapped{};
  // The page frame, made when first looked at: most runs never use it, and
  // 64 KB cleared at every start would cost more than all the rest of it.
  std::vector<uint8_t> frame;
  std::set<uint16_t> openDevices;
  uint16_t nextDevice = kFirstDeviceHandle;
  EmsSwitches switches;
  EmsCounters counters;
};

Manager& M() {
  static Manager manager;
  return manager;
}

uint8_t* Frame() {
  std::vector<uint8_t>& frame = M().frame;
  if (frame.empty()) frame.assign(static_cast<size_t>(kEmsPageBytes) * kEmsPhysicalPages, 0);
  return frame.data();
}

uint8_t* FramePage(int physical) { return Frame() + static_cast<size_t>(physical) * kEmsPageBytes; }

// Writes what physical page p shows back to the logical page mapped there.
void WriteBack(int physical) {
  Mapping& m = M().mapped[physical];
  if (m.page == kUnmapped) return;
  auto it = M().handles.find(m.handle);
  if (it == M().handles.end() || m.page >= it->second.pages.size()) return;
  std::memcpy(it->second.pages[m.page].data(), FramePage(physical), kEmsPageBytes);
}

void WriteBackAll() {
  for (int p = 0; p < kEmsPhysicalPages; ++p) WriteBack(p);
}

void MapInto(int physical, Mapping target) {
  WriteBack(physical);
  M().mapped[physical] = target;
  if (target.page == kUnmapped) return;
  std::memcpy(FramePage(physical), M().handles[target.handle].pages[target.page].data(), kEmsPageBytes);
}

std::string DeviceBaseName(const std::string& name) {
  size_t start = name.find_last_of("\\/:");
  std::string base = name.substr(start == std::string::npos ? 0 : start + 1);
  size_t dot = base.find('.');
  if (dot != std::string::npos) base.resize(dot);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return base;
}

}  // namespace

void InitEms(uint32_t kb) {
  M() = Manager{};
  uint32_t pages = kb / 16;
  if (pages > 2048) pages = 2048;  // 32 MB: what a version 3.2 manager can count
  M().present = pages > 0;
  M().totalPages = static_cast<uint16_t>(pages);
  M().freePages = M().totalPages;
  SetIntVec(kEmsVector, M().present ? kEmsEntryVector : 0);
}

int EmsGetPageFrame(uint16_t& segment) {
  if (!M().present) return 0x80;
  if (M().switches.noPageFrame) return 0x80;
  segment = kEmsFrameSegment;
  return 0;
}

int EmsGetPageCounts(uint16_t& freePages, uint16_t& totalPages) {
  if (!M().present) return 0x80;
  freePages = M().freePages;
  totalPages = M().totalPages;
  return 0;
}

int EmsAllocatePages(uint16_t pages, uint16_t& handle) {
  Manager& m = M();
  if (!m.present) return 0x80;
  if (pages == 0) return 0x89;
  if (pages > m.totalPages) return 0x87;
  if (pages > m.freePages) return 0x88;
  uint16_t h = 1;
  while (h < 255 && m.handles.count(h)) ++h;
  if (h >= 255) return 0x85;
  HandleRecord record;
  record.pages.assign(pages, std::vector<uint8_t>(kEmsPageBytes, kNewPageFill));
  m.handles[h] = std::move(record);
  m.freePages = static_cast<uint16_t>(m.freePages - pages);
  handle = h;
  m.counters.allocations++;
  m.counters.lastAllocatedPages = pages;
  return 0;
}

int EmsMapPage(uint16_t handle, uint16_t logicalPage, uint8_t physicalPage) {
  Manager& m = M();
  if (!m.present) return 0x80;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return 0x83;
  if (physicalPage >= kEmsPhysicalPages) return 0x8B;
  if (logicalPage != kUnmapped && logicalPage >= it->second.pages.size()) return 0x8A;
  if (m.switches.failMapAfter == 0) return 0x80;
  if (m.switches.failMapAfter > 0) m.switches.failMapAfter--;
  MapInto(physicalPage, Mapping{handle, logicalPage});
  m.counters.maps++;
  return 0;
}

int EmsReleasePages(uint16_t handle) {
  Manager& m = M();
  if (!m.present) return 0x80;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return 0x83;
  if (it->second.mapSaved) return 0x86;  // a saved map is still held under it
  for (Mapping& mp : m.mapped) {
    if (mp.handle == handle) mp = Mapping{};
  }
  m.freePages = static_cast<uint16_t>(m.freePages + it->second.pages.size());
  m.handles.erase(it);
  m.counters.releases++;
  return 0;
}

int EmsSavePageMap(uint16_t handle) {
  Manager& m = M();
  if (!m.present) return 0x80;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return 0x83;
  if (it->second.mapSaved) return 0x8D;
  it->second.savedMap = m.mapped;
  it->second.mapSaved = true;
  m.counters.saves++;
  return 0;
}

int EmsRestorePageMap(uint16_t handle) {
  Manager& m = M();
  if (!m.present) return 0x80;
  auto it = m.handles.find(handle);
  if (it == m.handles.end()) return 0x83;
  if (!it->second.mapSaved) return 0x8E;
  std::array<Mapping, kEmsPhysicalPages> saved = it->second.savedMap;
  it->second.mapSaved = false;
  for (int p = 0; p < kEmsPhysicalPages; ++p) {
    Mapping target = saved[p];
    // A page whose handle has gone since the save is left unmapped.
    auto owner = m.handles.find(target.handle);
    if (target.page != kUnmapped && (owner == m.handles.end() || target.page >= owner->second.pages.size())) {
      target = Mapping{};
    }
    MapInto(p, target);
  }
  m.counters.restores++;
  return 0;
}

uint8_t* EmsFrame(uint16_t segment) {
  if (!M().present || segment != kEmsFrameSegment) return nullptr;
  return Frame();
}

int DosOpenDevice(const std::string& name, OpenMode mode, uint16_t& handle) {
  (void)mode;
  if (!M().present || DeviceBaseName(name) != "EMMXXXX0") return 2;
  handle = M().nextDevice++;
  M().openDevices.insert(handle);
  return 0;
}

int DosDeviceInfo(uint16_t handle, uint16_t& info) {
  if (!M().openDevices.count(handle)) return 6;
  info = 0x0080 | 0x4000;  // a character device that handles IOCTL
  return 0;
}

int DosOutputStatus(uint16_t handle, uint8_t& status) {
  if (!M().openDevices.count(handle)) return 6;
  status = M().switches.deviceNotReady ? 0x00 : 0xFF;
  return 0;
}

int DosCloseDevice(uint16_t handle) { return M().openDevices.erase(handle) ? 0 : 6; }

EmsSwitches& EmsTestSwitches() { return M().switches; }
const EmsCounters& EmsCallCounters() { return M().counters; }
int EmsOpenHandles() { return static_cast<int>(M().handles.size()); }

const uint8_t* EmsPeekPage(uint16_t handle, uint16_t page) {
  WriteBackAll();
  auto it = M().handles.find(handle);
  if (it == M().handles.end() || page >= it->second.pages.size()) return nullptr;
  return it->second.pages[page].data();
}

}  // namespace pc
