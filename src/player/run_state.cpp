/*
 * Defines the globals through which the engine's routines share one run's state, and the function
 * that puts them back. Each starting value stands twice, in its definition and in ResetRunState,
 * so a changed default or a new variable needs both places. FrameScreen is the exception in kind:
 * a reference bound during static initialization to bytes in the emulated memory, so a reset can
 * clear its contents but not rebind it.
 */
#include "player/run_state.h"
#include "pc/memory.h"
#include "player/contexts.h"

bool StopRequested = false;
bool RepeatShow = false;
bool ShowLogo = true;
bool AutoAdvance = false;
uint16_t AutoSeconds = 0;
uint8_t ExitKeyChar = 0;
uint8_t ExitKeyScan = 0;
bool KeyClickOn = false;
bool PageMode = false;
bool EscLeaves = false;
bool EscReturns = false;
// 0xB800 is the colour text segment (mono is 0xB000), so it has to agree with MonoDisplay being
// false.
uint16_t VideoSegment = 0xB800;
bool MonoDisplay = false;
uint8_t StartCursorStart = 6;
uint8_t StartCursorEnd = 7;

int32_t StartFramePos = 0;
int16_t StartSectionFile = 0;
int32_t CurrentFramePos = 0;
bool FrameDamaged = false;
bool FileLoopStarted = false;
std::string FrameText;
uint8_t ItemPlaces[40] = {};
uint16_t TuneFrequencies[65] = {};
uint8_t TuneDurations[65] = {};
bool BarWraps = false;
bool BarPadded = false;
// FrameScreen is the first thing in the data area of the emulated memory.
ScreenImage& FrameScreen = *reinterpret_cast<ScreenImage*>(pc::DataArea());

bool HotKeyJumpPending = false;
// Position 0 is a real frame, so -1 marks the absence of a target.
int32_t HotKeyTarget = -1;
bool HotKeyIsSubprogram = false;
bool GoBackPending = false;
std::string GoBackFile;
int32_t EscBackTarget = -1;
bool WaitCut = false;
HotKeyEntry* HotKeyTable = nullptr;
int16_t HotKeyCount = 0;

std::string RuntimeFileName;
std::string BranchFileName;
pc::RecordFile RunFile;

SectionCacheEntry SectionCache[41];
int16_t SectionCount = 0;
int32_t SectionClock = 1;

SectionRun* CurrentRun = nullptr;
FrameLoop* CurrentLoop = nullptr;

EndBox LastEndBox;
int EndFailureCode = 0;
std::string EndFailureLine;

void ResetRunState() {
  StopRequested = false;
  RepeatShow = false;
  ShowLogo = true;
  AutoAdvance = false;
  AutoSeconds = 0;
  ExitKeyChar = 0;
  ExitKeyScan = 0;
  KeyClickOn = false;
  PageMode = false;
  EscLeaves = false;
  EscReturns = false;
  VideoSegment = 0xB800;
  MonoDisplay = false;
  StartCursorStart = 6;
  StartCursorEnd = 7;
  StartFramePos = 0;
  StartSectionFile = 0;
  CurrentFramePos = 0;
  FrameDamaged = false;
  FileLoopStarted = false;
  FrameText.clear();
  for (auto& b : ItemPlaces) b = 0;
  for (auto& f : TuneFrequencies) f = 0;
  for (auto& d : TuneDurations) d = 0;
  BarWraps = false;
  BarPadded = false;
  // Writes 4,000 zero bytes into the emulated data area, not into storage of this module.
  for (auto& b : FrameScreen.bytes) b = 0;
  HotKeyJumpPending = false;
  HotKeyTarget = -1;
  HotKeyIsSubprogram = false;
  GoBackPending = false;
  GoBackFile.clear();
  EscBackTarget = -1;
  WaitCut = false;
  // Only the pointer is dropped here; the block is not handed back to the heap.
  HotKeyTable = nullptr;
  HotKeyCount = 0;
  RuntimeFileName.clear();
  BranchFileName.clear();
  RunFile = pc::RecordFile{};
  // Covers all 41 entries, the unused [0] included, and forgets buffer pointers without freeing
  // them.
  for (auto& e : SectionCache) e = SectionCacheEntry{};
  SectionCount = 0;
  SectionClock = 1;
  CurrentRun = nullptr;
  CurrentLoop = nullptr;
  LastEndBox = EndBox{};
  EndFailureCode = 0;
  EndFailureLine.clear();
}

// Works on a copy of the same length; bytes outside 'a'..'z' pass unchanged, so "a1" gives "A1"
// and byte 0x82 stays 0x82.
std::string UpperCase(const std::string& s) {
  std::string out = s;
  for (auto& c : out) c = static_cast<char>(UpCase(static_cast<uint8_t>(c)));
  return out;
}
