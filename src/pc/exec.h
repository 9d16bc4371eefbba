// Program start (function 4B00h) with the DOS services a program that starts
// another one needs around it: file control block parsing (29h), the block
// resize (4Ah) and the child's exit code (4Dh).
//
// On this host the program is a host program started as a child process.
// Its name is a DOS name (drive letters, "\" or "/", matched as the file
// layer matches names) or an absolute host path beginning with "/". The
// command tail is split once: its first word (leading blanks skipped) is the
// first argument and everything after the blank that ends it is the second,
// unsplit, so "/C dir a b" reaches the program as "/C" and "dir a b". The
// tail's characters are code page 437 and are passed on as UTF-8. While the
// program runs, the memory above the player's block is given to it: it is
// overwritten, as a real program would overwrite it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc/bytes.h"
#include "pc/host.h"
#include "pc/memory.h"

namespace pc {

// The program-start parameter block (14 bytes), far pointers as offset then
// segment.
constexpr int kExecEnvSegment = 0;  // word: environment segment, 0 = the parent's
constexpr int kExecTailPtr = 2;     // far pointer: length byte, characters, 13
constexpr int kExecFcb1Ptr = 6;
constexpr int kExecFcb2Ptr = 10;
constexpr int kExecBlockSize = 14;
constexpr int kFcbSize = 16;  // the part of an unopened FCB that is parsed into

// The parameter block where it lies in memory: the starting program writes
// it, program start reads it.
template <class Byte>
class BasicExecParamBlock : public FieldBytes<Byte, kExecBlockSize> {
  using Base = FieldBytes<Byte, kExecBlockSize>;

 public:
  using Base::Base;
  uint16_t environmentSegment() const { return this->U16(kExecEnvSegment); }
  uint32_t tailPointer() const { return this->U32(kExecTailPtr); }
  uint32_t fcb1Pointer() const { return this->U32(kExecFcb1Ptr); }
  uint32_t fcb2Pointer() const { return this->U32(kExecFcb2Ptr); }
  void SetEnvironmentSegment(uint16_t segment) const { this->Set16(kExecEnvSegment, segment); }
  void SetTailPointer(uint32_t far) const { this->SetU32(kExecTailPtr, far); }
  void SetFcb1Pointer(uint32_t far) const { this->SetU32(kExecFcb1Ptr, far); }
  void SetFcb2Pointer(uint32_t far) const { this->SetU32(kExecFcb2Ptr, far); }
};
using ExecParamBlockView = BasicExecParamBlock<const uint8_t>;
using ExecParamBlockEdit = BasicExecParamBlock<uint8_t>;

// A segment:offset pair in the form a far pointer holds it, and back.
inline uint32_t FarPointer(Addr a) { return (a >> 4) << 16 | (a & 0xF); }
inline Addr LinearAddr(uint32_t far) { return ((far >> 16) << 4) + (far & 0xFFFF); }

class DosFiles;
class Drives;
class System;
class Vectors;
class Video;

struct ExecSwitches {
  int failSetBlockAfter = -1;     // this many more 4Ah calls succeed, then every one fails (8)
  std::function<void()> atStart;  // called when the program is about to run
};

struct ExecRecord {
  int starts = 0;                      // 4B00h calls, successful or not
  std::string programName;             // the DOS name as given
  std::string hostPath;                // what it resolved to ("" when it did not)
  std::vector<std::string> arguments;  // after the program itself
  std::string tail;                    // the tail's characters as stored
  uint16_t environmentSegment = 0;
  uint8_t fcb1[kFcbSize] = {};
  uint8_t fcb2[kFcbSize] = {};
  uint16_t blockParagraphs = 0;  // the player's block while the program ran
  uint32_t ctrlBreakVector = 0;  // 1Bh and 23h at the start
  uint32_t ctrlCVector = 0;
  bool startupVectors = false;  // the run time's vectors were exchanged
  int result = -1;
};

// The services that start a program, and what the last start saw.
class Exec {
 public:
  struct Services {
    Host& host;
    Memory& memory;
    Video& video;
    DosFiles& files;
    Drives& drives;
    Vectors& vectors;
    System& system;
  };
  // driveC: the directory given as drive C: ("" = the current directory),
  // where a started program runs.
  Exec(const Services& services, std::string driveC) : s_(services), driveC_(std::move(driveC)) {}
  Exec(const Exec&) = delete;
  Exec& operator=(const Exec&) = delete;

  // Function 4B00h: starts the program whose zero-terminated name is at
  // programName with the parameter block at paramBlock, and waits for it.
  // 0 when it started (whatever its own exit code), else a DOS error code:
  // 2 not found or an empty name, 3 no such directory, 5 not a program
  // that may be run, 8 not enough memory, 11 not a program at all.
  int DosExec(Addr programName, Addr paramBlock);

  // Function 4Dh: the exit code of the program started last.
  uint16_t DosChildExitCode() const { return childExitCode_; }

  // Function 29h: parses a file name at text into the FCB at fcb (drive, 8
  // name and 3 extension characters, blank filled). Bit 0 of flags skips
  // leading separators. Returns where parsing stopped; result is 0 (no
  // wildcards), 1 (wildcards) or FFh (an invalid drive letter).
  Addr DosParseFcb(Addr text, Addr fcb, uint8_t flags, uint8_t& result);

  // Function 4Ah on the player's block, as a program that starts others
  // calls it (the test switch below can make it refuse).
  int DosSetBlock(uint16_t paragraphs);

  ExecSwitches& ExecTestSwitches() { return switches_; }
  const ExecRecord& LastExec() const { return last_; }

 private:
  std::string ReadAsciiz(Addr a, size_t maxLen) const;
  void GiveMemoryToChild();
  int ResolveProgram(const std::string& name, std::string& hostPath) const;
  std::vector<std::string> ChildEnvironment() const;
  int RunChild(const std::string& hostPath, const std::vector<std::string>& arguments);

  Services s_;
  std::string driveC_;
  ExecSwitches switches_;
  ExecRecord last_;
  uint16_t childExitCode_ = 0;
  uint32_t fillSeed_ = 0x2F6B1D37u;
};

}  // namespace pc
