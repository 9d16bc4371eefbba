// The player's run state: everything a run of the player keeps between one
// routine and the next, as one value. A fresh RunState is the state before
// start-up; resetting a run is assigning one. The Player owns it and hands
// it down to every routine inside the context it works in (state/context.h).
#pragma once
#include <cstdint>
#include <string>

#include "pc/cp437.h"
#include "pc/dos_files.h"
#include "pc/host.h"
#include "pc/screen_geometry.h"
#include "runfile/section_cache.h"
#include "swapexec/swap_space.h"

// One full text screen: 80 columns by 25 rows, character and attribute per
// cell, in the layout of video memory.
struct ScreenImage {
  uint8_t bytes[pc::kScreenBytes];
};

struct HotKeyEntry {
  uint8_t Key;        // hotKeyChar; 0 = extended key
  uint8_t ScanCode;   // hotKeyScan
  int32_t Target;     // position of the hot-key frame in the first file
  bool IsSubprogram;  // hotKeyKind 'R'
};

using SectionCacheEntry = runfile::CacheEntry;

// The last message box while no frame has been read since it: should the
// run end before the viewer has pressed another key, that box is why.
struct EndBox {
  char code = 0;            // 'C', 'F', 'H', 'S'; 0 = none
  std::string fileName;     // the open (or wanted) section file then
  int32_t framePos = 0;     // the frame being handled then
  std::string openFailure;  // for 'F': why the file did not open
  uint32_t keysTaken = 0;   // the keyboard's KeysTaken() when it was shown
};

struct RunState {
  // ---- start-up and presentation settings ----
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
  uint16_t VideoSegment = 0xB800;
  bool MonoDisplay = false;
  uint8_t StartCursorStart = 6;
  uint8_t StartCursorEnd = 7;

  // Where the first section run's frame loop starts (0 but when the host
  // asks for another frame, as an author previewing one does); taken once.
  int32_t StartFramePos = 0;
  // The section file of the set that position is in (0: the file named);
  // the run opens the named file first for the settings and hot keys, then
  // goes on in that one as a section change would.
  int16_t StartSectionFile = 0;

  // ---- the frame being handled ----
  int32_t CurrentFramePos = 0;
  std::string FrameText;        // at most 80 characters (code page 437 bytes)
  uint8_t ItemPlaces[40] = {};  // 20 pairs (start column, width)
  uint16_t TuneFrequencies[65] = {};
  uint8_t TuneDurations[65] = {};
  bool BarWraps = false;
  bool BarPadded = false;

  // ---- the timed wait ----
  // A key has cut the wait of a timed frame short (or a hot key jumped, or
  // Esc went back to a menu). One flag for the run: a timed frame clears it
  // when it starts waiting and ends its wait once it is set, so that a key
  // that cuts the wait of a timed frame inside a subprogram ends the wait of
  // the timed frame that called it too; a subprogram whose timed frame ran
  // out leaves it clear, and the caller goes on counting.
  bool WaitCut = false;

  // ---- hot keys ----
  // Where the last hot-key jump goes: the outermost frame loop takes it up
  // when the jump (Outcome::kJump) reaches it.
  int32_t HotKeyTarget = -1;
  HotKeyEntry* HotKeyTable = nullptr;  // room for 20, taken from the heap at start-up
  int16_t HotKeyCount = 0;

  // ---- files ----
  std::string RuntimeFileName;
  std::string BranchFileName;
  pc::RecordFile RunFile;  // on the machine's files (Player::Reset)

  // ---- section cache ----
  runfile::SectionCache SectionCache;  // its entries 1..40, count and clock

  // ---- commands ----
  SwapStateRecord SwapState;  // with the DOS result of the last program start

  // ---- how the run ends (for the program's exit code and last line) ----
  EndBox LastEndBox;
  // A failure outside any box that ends the run (the name not found, too
  // many parameters): its exit code and line; 0 and "" when there was none.
  int EndFailureCode = 0;
  std::string EndFailureLine;
  // After the player's main: why the run failed, in one plain line.
  std::string EndLine;

  // The trace's note of each frame, filled in again for every frame: its
  // strings and lists keep their room, so that reading a frame takes
  // nothing from the allocator.
  pc::Note FrameNote{"frame", {{"file", ""}, {"type", ""}}, {{"pos", 0}}};
};

// Upper-casing for comparisons folds 'a'..'z' only.
inline uint8_t UpCase(uint8_t ch) { return pc::UpperAscii(ch); }
std::string UpperCase(const std::string& s);
