// The files the user asks the player to write (the trace, the screen dump,
// the snapshots, the frame log, the recordings), written so that a failure
// is never silent and no planted name is written through.
//
// A whole-file result (OutputKind::kWhole) is written into a temporary
// beside its name, made afresh under a name of the run's own (never
// through a link, never over a file that is there), and renamed onto the
// name once it is complete (flushed to the disk first when it replaces a
// file): the name holds the whole result, or what it held before. A stream
// (OutputKind::kStream: the trace, the frame log, read while play goes on)
// is written at its name as the run goes; a symbolic link or a file of
// more than one link at the name is refused rather than written through.
// A name that is a device or a FIFO (/dev/null, /dev/stdout, a pipe) is
// written into as it is, either way; a folder is refused.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

enum class OutputKind : uint8_t { kWhole, kStream };

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Abandon(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with `error` ("cannot write the trace t.jsonl: is a directory")
  // when it cannot be made; `what` names the output in that message.
  bool Open(const std::string& path, OutputKind kind, const std::string& what, std::string& error);
  bool IsOpen() const { return fd_ >= 0; }

  // Each false once anything written so far has failed (the first failure
  // is kept for Finish to tell).
  bool Write(std::string_view bytes);
  bool WriteAt(uint64_t offset, std::string_view bytes);
  // The file as a stdio stream for a library that writes through one;
  // owned here, closed by Finish.
  FILE* Stdio();

  // Everything written, closed (and renamed into place): false with
  // `error` ("the trace t.jsonl could not be written: No space left on
  // device") when any of it failed; a whole-file result is then not put
  // in place.
  bool Finish(std::string& error);
  // Drops the output: the temporary goes, a stream stays as far as it got.
  void Abandon();
  // The errno of the first failure (of Open, a write or Finish), or 0.
  int ErrorNumber() const { return err_; }

 private:
  void Fail(int err);

  int fd_ = -1;
  FILE* stdio_ = nullptr;
  OutputKind kind_ = OutputKind::kWhole;
  bool inPlace_ = false;
  bool replaces_ = false;  // a file of the name is there
  int err_ = 0;
  std::string path_;
  std::string temp_;
  std::string what_;
};

// A whole-file result in one go: "" or the failure in words.
std::string WriteOutputFile(const std::string& path, std::string_view bytes, const std::string& what);

// Why a name cannot take an output, found before the run (a folder, a
// folder that is not there): "" when it can.
std::string OutputNameProblem(const std::string& path);

}  // namespace pc
