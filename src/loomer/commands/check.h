// Finding what would make the player stop or misbehave in a runtime file set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "loomer/runtime/runtime_set.h"

namespace loomer {

enum class FindingKind {
  kDamagedScreen,           // screen data breaks the format's limits
  kCellsOffScreen,          // screen data places cells outside 80 x 25
  kTruncatedFrame,          // the frame runs past the end of its file
  kNoFrameAtPosition,       // a position leads to no frame record
  kMissingSection,          // nextFile or an 'F' choice names a file that is not there
  kHotKeyChainLoop,         // the hot-key chain comes back to a frame it passed
  kTooManyHotKeys,          // more than 20 hot keys in the chain
  kTextTooLong,             // textLength above 80
  kMenuTooManyRows,         // a vertical menu with more than 23 rows
  kMenuOffScreen,           // menu rows or columns outside the screen
  kBarMenuNoItems,          // a horizontal menu with no items
  kTuneTooLong,             // a tune with more than 65 notes
  kBarEntryUnplaced,        // a horizontal menu's choice 21..23, which has no item place
  kHotKeyOutsideFirstFile,  // hot keys in a section file other than 00
  kUnreachableKey,          // a wait key, default item or choice key that cannot be had
  kNoFirstFrame,            // the file is empty or too short to hold a frame record
  kUnknownFrameType,        // a capital letter that is no frame type: shown and passed at once
};

struct Finding {
  FindingKind kind;
  std::string file;      // the section file
  int32_t position = 0;  // of the frame the finding is about
  std::string message;
  std::string Text() const;  // "FILE @ POSITION: message"
};

struct SetFiles;

// Checks the set's files, reading them frame by frame; `frames` counts the
// frames read. False with a message when a file cannot be read.
bool CheckSet(const SetFiles& set, std::vector<Finding>& findings, size_t& frames, std::string& error);
// The same for a set read into memory (its files are read again).
std::vector<Finding> CheckRuntimeSet(const RuntimeSet& set);

// Why a section file of this size has no first frame to play ("" when it
// has one): empty, or shorter than a frame record.
std::string NoFirstFrame(int64_t sizeBytes);

}  // namespace loomer
