// The two contexts every handler runs inside: a section run (one open section
// file with its buffers) and a frame loop (a position and its stop flag).
#pragma once
#include <cstdint>
#include <string>
#include "player/run_state.h"

struct SectionRun {
  std::string* fileName = nullptr;  // RuntimeFileName or BranchFileName
  std::string SectionNumber;        // two characters after ".!"
  bool SectionStop = false;
  bool SectionsReady = false;
  bool* callerFlag = nullptr;
  // Buffers taken from the heap for the run's lifetime (4,231 bytes).
  uint8_t* frameRecord = nullptr;    // 55 bytes
  uint8_t* menuRecord = nullptr;     // 147 bytes
  uint8_t* choiceLetters = nullptr;  // 29 bytes: length byte + up to 28 characters
  uint8_t* workArea = nullptr;       // 4000 bytes
};

// The working values of a frame loop (its LevelBlock).
struct FrameLoop {
  SectionRun* run = nullptr;
  FrameLoop* parent = nullptr;
  int32_t position = 0;
  bool LevelStop = false;
  bool goBack = false;
  bool outermost = false;
  uint8_t* menuCopy = nullptr;    // 147 bytes on the heap
  uint8_t* menuScreen = nullptr;  // a 4000-byte screen copy for 'M' frames, or none
  // Menu handlers keep their working values here.
  int16_t selectedItem = 1;
  int16_t itemCount = 0;
  int16_t commandResult = 0;  // what the last 'R' frame's command gave
};

// The section run and frame loop that are running now (innermost).
extern SectionRun* CurrentRun;
extern FrameLoop* CurrentLoop;
