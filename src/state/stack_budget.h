// What each nesting routine charges against the emulated stack (pc::StackUse),
// in one place so that every level of nesting is priced alike. The sizes
// mirror the frames these routines had on the PC's stack: locals, saved
// registers, return addresses and the short strings kept by value.
#pragma once
#include <cstdint>

// A section run: the file name's bookkeeping and its buffer pointers.
constexpr uint32_t kSectionRunStackBytes = 320;
// A frame loop: its position, flags and the call down to a handler.
constexpr uint32_t kFrameLoopStackBytes = 256;
// A subprogram call: the key handler's frame and the call's own locals (its
// save record lives on the heap).
constexpr uint32_t kSubprogramStackBytes = 192;
// A menu choice: the handler's copies of both records and its saved cursor.
constexpr uint32_t kChoiceStackBytes = 512;

// Choices and subprograms are refused when this much stack or less remains.
constexpr uint32_t kNestingStackFloorBytes = 3000;
