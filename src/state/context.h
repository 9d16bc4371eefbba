// The context every routine of the engine works in: the run state, the
// machine, the section run (one open section file with its buffers) and the
// frame loop (a position) it runs inside, the menu Esc goes back to, and the
// upper level that plays nested frame loops and section runs. A routine that
// nests makes a new context for what it calls (Context::In, BackTo); its own
// stays as it was, so nothing has to be put back afterwards. How a level
// ends is what its routine returns (state/outcome.h).
#pragma once
#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "runfile/frame_decode.h"
#include "runfile/records.h"
#include "state/heap_block.h"
#include "state/outcome.h"
#include "state/run_state.h"

struct SectionRun {
  std::string* fileName = nullptr;  // RuntimeFileName or BranchFileName
  std::string SectionNumber;        // two characters after ".!"
  bool SectionsReady = false;
  // The first frame loop of the open section file has begun: a loop started
  // while it has not is the file's outermost, which takes up hot-key jumps.
  // A section run begins with it clear (a branch's run too, leaving its
  // caller's as it was); a section change clears it, and a loop nested in
  // a file where one had begun sets it again when it ends (its caller's
  // file is open again by then).
  bool fileLoopStarted = false;
  // A read found no heap for a block of the section cache: the shortage
  // box has been shown, and the run ends (ReadFrame hands back kStopAll).
  // Kept so that a later read of the run does not show it again.
  bool readShortage = false;
  // Buffers taken from the heap for the run's lifetime (4,231 bytes).
  uint8_t* frameRecord = nullptr;    // 55 bytes
  uint8_t* menuRecord = nullptr;     // 147 bytes
  uint8_t* choiceLetters = nullptr;  // 29 bytes: length byte + up to 28 characters
  uint8_t* workArea = nullptr;       // 4000 bytes
  // The parts of the frame last read, kept from frame to frame: decoding
  // clears only what the frame before had, where a fresh record would be
  // cleared whole for every frame.
  runfile::FrameParts frameParts;
};

// The working values of a frame loop (its LevelBlock).
struct FrameLoop {
  int32_t position = 0;
  // Page mode's Backspace was the last key of a waiting frame: play goes
  // back a frame. It outlives the frame: a 'P' or 'R' frame reached this
  // way takes no key and sends play back once more, to its own previous one.
  bool pagingBack = false;
  bool outermost = false;
  // The menu table as the loop's last menu frame read it (147 bytes): the
  // loop's heap test lies in taking it.
  HeapBlock menuCopy;
  // An 'M' frame's screen as the frame shows it, under the bar (4000 bytes):
  // taken by the loop for the frame and given back when the frame is over.
  HeapBlock menuScreen;
  // Menu handlers keep their working values here.
  int16_t selectedItem = 1;
  int16_t itemCount = 0;
  int16_t commandResult = 0;  // what the last 'R' frame's command gave
};

struct Context;

// The upper level, handed down so that the menus and keys, below the player,
// can play frames: a stretch of frames in a nested frame loop, another file
// of the set in a section run of its own.
class Levels {
 public:
  virtual ~Levels() = default;
  // How the loop ended.
  virtual Outcome RunFrameLoop(Context& outer, int32_t startPos) = 0;
  // What the caller must act on (ForCaller of how the run's loop ended).
  virtual Outcome RunSection(Context& outer, std::string& name) = 0;
};

struct Context {
  RunState& s;
  // The decoded screen of the current frame; lives in the data area of the
  // emulated memory (so it is swapped out and back with the player's data).
  ScreenImage& FrameScreen;
  // The emulated PC the run plays on (and through it the host).
  pc::Machine& machine;
  Levels& levels;
  SectionRun* run = nullptr;  // none before the first section run
  FrameLoop* loop = nullptr;  // none outside a frame loop
  // The position of the menu whose choice (or subprogram) is being played,
  // which Esc goes back to; -1 outside every menu.
  int32_t escBackTarget = -1;

  // The context of a routine nested inside this one.
  Context In(SectionRun& inner) const { return Context{s, FrameScreen, machine, levels, &inner, loop, escBackTarget}; }
  Context In(FrameLoop& inner) const { return Context{s, FrameScreen, machine, levels, run, &inner, escBackTarget}; }
  // The context of what a menu at menuPos plays: Esc there goes back to it.
  Context BackTo(int32_t menuPos) const { return Context{s, FrameScreen, machine, levels, run, loop, menuPos}; }
};

// The frame record of the context's section run, read through its view; a
// record of zeros outside a section run (or before its buffers are taken).
inline runfile::FrameRecordView FrameRecordOf(const Context& cx) {
  static constexpr uint8_t kNoRecord[runfile::kFrameRecordSize] = {};
  const bool held = cx.run != nullptr && cx.run->frameRecord != nullptr;
  return runfile::FrameRecordView(held ? cx.run->frameRecord : kNoRecord);
}
