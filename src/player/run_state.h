// The player's run state: one set of globals shared by every routine of the
// engine, as the player keeps it. Memory only; reset by ResetRunState.
#pragma once
#include <cstdint>
#include <string>
#include "pc/dos_files.h"

// One full text screen: 80 columns by 25 rows, character and attribute per
// cell, in the layout of video memory.
struct ScreenImage {
  uint8_t bytes[4000];
};

struct HotKeyEntry {
  uint8_t Key;        // hotKeyChar; 0 = extended key
  uint8_t ScanCode;   // hotKeyScan
  int32_t Target;     // position of the hot-key frame in the first file
  bool IsSubprogram;  // hotKeyKind 'R'
};

struct SectionCacheEntry {
  std::string sectionNumber;  // "" when cleared
  uint8_t* buffer = nullptr;  // 16,384 bytes on the heap, or none
  int16_t blockNumber = 0;
  int32_t lastUse = 0;
};

// ---- start-up and presentation settings ----
extern bool StopRequested;
extern bool RepeatShow;
extern bool ShowLogo;
extern bool AutoAdvance;
extern uint16_t AutoSeconds;
extern uint8_t ExitKeyChar;
extern uint8_t ExitKeyScan;
extern bool KeyClickOn;
extern bool PageMode;
extern bool EscLeaves;
extern bool EscReturns;
extern uint16_t VideoSegment;
extern bool MonoDisplay;
extern uint8_t StartCursorStart;
extern uint8_t StartCursorEnd;

// Where the first section run's frame loop starts (0 but when the host asks
// for another frame, as an author previewing one does); taken once.
extern int32_t StartFramePos;
// The section file of the set that position is in (0: the file named); the
// run opens the named file first for the settings and hot keys, then goes
// on in that one as a section change would.
extern int16_t StartSectionFile;

// ---- the frame being handled ----
extern int32_t CurrentFramePos;
extern bool FrameDamaged;
extern bool FileLoopStarted;
extern std::string FrameText;   // at most 80 characters (code page 437 bytes)
extern uint8_t ItemPlaces[40];  // 20 pairs (start column, width)
extern uint16_t TuneFrequencies[65];
extern uint8_t TuneDurations[65];
extern bool BarWraps;
extern bool BarPadded;
// The decoded screen of the current frame; lives in the data area of the
// emulated memory (so it is swapped out and back with the player's data).
extern ScreenImage& FrameScreen;

// ---- hot keys, Esc and jumps ----
extern bool HotKeyJumpPending;
extern int32_t HotKeyTarget;
extern bool HotKeyIsSubprogram;
extern bool GoBackPending;
extern std::string GoBackFile;
extern int32_t EscBackTarget;
extern bool WaitCut;
extern HotKeyEntry* HotKeyTable;  // room for 20, taken from the heap at start-up
extern int16_t HotKeyCount;

// ---- files ----
extern std::string RuntimeFileName;
extern std::string BranchFileName;
extern pc::RecordFile RunFile;

// ---- section cache ----
extern SectionCacheEntry SectionCache[41];  // entries 1..40; [0] unused
extern int16_t SectionCount;
extern int32_t SectionClock;

// ---- how the run ends (for the program's exit code and last line) ----
// The last message box while no frame has been read since it: should the
// run end before the viewer has pressed another key, that box is why.
struct EndBox {
  char code = 0;            // 'C', 'F', 'H', 'S'; 0 = none
  std::string fileName;     // the open (or wanted) section file then
  int32_t framePos = 0;     // the frame being handled then
  std::string openFailure;  // for 'F': why the file did not open
  uint32_t keysTaken = 0;   // pc::KeysTaken() when it was shown
};
extern EndBox LastEndBox;
// A failure outside any box that ends the run (the name not found, too
// many parameters): its exit code and line; 0 and "" when there was none.
extern int EndFailureCode;
extern std::string EndFailureLine;

// Puts every variable back to its value before start-up.
void ResetRunState();

// Upper-casing for comparisons folds 'a'..'z' only.
inline uint8_t UpCase(uint8_t ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch; }
std::string UpperCase(const std::string& s);
