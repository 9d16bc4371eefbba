// DOS files on the host's file system. Names are DOS names: "\" and "/" both
// separate directories, a drive letter is accepted, and when the exact name
// does not exist each component is matched without regard to case.
//
// Every call returns 0 or a DOS error code (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, ...).
#pragma once
#include <cstdint>
#include <string>

namespace pc {

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// File attributes as DOS keeps them.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrNormal = 0x00;

int DosOpen(const std::string& name, OpenMode mode, uint16_t& handle);
int DosCreate(const std::string& name, uint8_t attributes, uint16_t& handle);
int DosRead(uint16_t handle, void* buffer, uint32_t count, uint32_t& got);
// Reads at `position` and leaves the file's position where it was: a seek
// and a read in one call.
int DosReadAt(uint16_t handle, int32_t position, void* buffer, uint32_t count, uint32_t& got);
int DosWrite(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written);
int DosSeek(uint16_t handle, int32_t position);  // from the start
int DosTell(uint16_t handle, int32_t& position);
int DosFileSize(uint16_t handle, int32_t& size);
int DosClose(uint16_t handle);
int DosDelete(const std::string& name);
int DosGetAttributes(const std::string& name, uint8_t& attributes);
int DosSetAttributes(const std::string& name, uint8_t attributes);

// Why the last DosOpen or DosCreate that failed could not open its file, in
// plain words ("not found", "permission denied", "is a directory", "not a
// regular file (a FIFO)"), for the program's last line; "" before any.
std::string LastOpenFailure();

// The host path a DOS name resolves to (for messages and tests); empty when
// the name cannot be mapped.
std::string HostPathOf(const std::string& dosName);

// The same for a machine with the default drive C: (the host's root, the
// host's current directory), without one booted: the authoring tools take
// the player's names through it.
std::string HostPathOfName(const std::string& name);

// A file variable of the run time: a name assigned to it, opened as a file of
// 1-byte records. Operations report through the returned error code; an
// operation whose result the caller does not test goes through MustSucceed.
struct RecordFile {
  std::string name;
  uint16_t handle = 0;
  bool open = false;

  void Assign(const std::string& fileName) { name = fileName; }
  int Reset();    // open for reading
  int Rewrite();  // create (truncate)
  int Close();
  int Seek(int32_t position);
  int BlockRead(void* buffer, uint32_t count, uint32_t& got);
  // BlockRead at `position`, the file's position left as it was.
  int BlockReadAt(int32_t position, void* buffer, uint32_t count, uint32_t& got);
  int BlockWrite(const void* buffer, uint32_t count, uint32_t& written);
  bool Eof();
  int32_t FilePos();
  int Erase();
};

// An input/output failure that nobody tests ends the player at once with a
// one-line report naming the error number, which is also the exit code.
void MustSucceed(int dosError);

void InitFiles();

}  // namespace pc
