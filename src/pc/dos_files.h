// DOS files on the host's file system. Names are DOS names: "\" and "/" both
// separate directories, a drive letter is accepted, and when the exact name
// does not exist each component is matched without regard to case.
//
// Every call returns 0 or a DOS error code (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, ...).
#pragma once
#include <cstdint>
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace pc {

struct PathLook;

enum class OpenMode : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

// File attributes as DOS keeps them.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrNormal = 0x00;

// The handle table of the machine's process, with the attributes DOS keeps
// and drive C:'s place on the host. Destroying it closes whatever is open.
class DosFiles {
 public:
  // driveC: the host directory that is C:'s root and current directory;
  // "" = the host's root and current directory.
  explicit DosFiles(const std::string& driveC);
  ~DosFiles() {
    CloseAll();
    RemoveScratch();
  }
  DosFiles(const DosFiles&) = delete;
  DosFiles& operator=(const DosFiles&) = delete;

  int DosOpen(const std::string& name, OpenMode mode, uint16_t& handle);
  int DosCreate(const std::string& name, uint8_t attributes, uint16_t& handle);
  int DosRead(uint16_t handle, void* buffer, uint32_t count, uint32_t& got);
  // Reads at `position` and leaves the file's position where it was: a
  // seek and a read in one call.
  int DosReadAt(uint16_t handle, int32_t position, void* buffer, uint32_t count, uint32_t& got);
  int DosWrite(uint16_t handle, const void* buffer, uint32_t count, uint32_t& written);
  int DosSeek(uint16_t handle, int32_t position);  // from the start
  int DosTell(uint16_t handle, int32_t& position);
  int DosFileSize(uint16_t handle, int32_t& size);
  int DosClose(uint16_t handle);
  int DosDelete(const std::string& name);
  int DosGetAttributes(const std::string& name, uint8_t& attributes);
  int DosSetAttributes(const std::string& name, uint8_t attributes);

  // Makes dosName (as the calls below are given it) one of the run's own
  // scratch files (pc/run_scratch.h): from now on it stands for a file of
  // this run alone, beside where the name leads, created only afresh and
  // removed, if it is still there, when this object goes. Nothing changes
  // when the name is kept already or leads nowhere.
  void KeepPrivate(const std::string& dosName);

  // Why the last DosOpen or DosCreate that failed could not open its file,
  // in plain words ("not found", "permission denied", "is a directory",
  // "not a regular file (a FIFO)"), for the program's last line; "" before
  // any.
  const std::string& LastOpenFailure() const { return lastOpenFailure_; }

  // The host path a DOS name resolves to (for messages and tests); empty
  // when the name cannot be mapped.
  std::string HostPathOf(const std::string& dosName) const;

  // Drive C: on the host: its root, and its current directory as the
  // components below that root.
  struct DriveCPlace {
    std::string root = "/";
    std::vector<std::string> current;
  };

 private:
  struct OpenFile {
    int fd = -1;
    std::string hostPath;
    // The file's position, kept here as every read, write and seek moves it
    // (nothing else uses the descriptor), so that asking for it costs no
    // system call: the section cache asks before every block it preloads.
    int64_t position = 0;
  };
  static constexpr uint16_t kHandleCount = 20;  // a process's handle table

  // A scratch file of the run: where it lies, the name it stands for, and
  // the file this run made there (so that only that file is removed).
  struct ScratchFile {
    std::string dir;
    std::string base;
    std::string hostPath;
    dev_t device = 0;
    ino_t inode = 0;
    bool made = false;
  };

  void CloseAll();
  void RemoveScratch();
  int CreateScratch(ScratchFile& scratch, uint16_t& handle);
  int Resolve(const std::string& dosName, std::string& hostPath, PathLook* look = nullptr) const;
  uint8_t StoredAttributes(const std::string& hostPath) const;
  OpenFile* FileOf(uint16_t handle);
  int FreeHandle(uint16_t& handle) const;
  int OpenHost(const std::string& hostPath, int flags, uint16_t& handle);

  OpenFile handles_[kHandleCount];
  std::string lastOpenFailure_;
  // Attributes set through DOS, by host path; the host keeps no such thing.
  std::map<std::string, uint8_t> attributes_;
  DriveCPlace driveC_;
  std::map<std::string, ScratchFile> scratch_;  // by DOS name
};

// The host path a name resolves to on a machine with the default drive C:
// (the host's root, the host's current directory), without one booted: the
// authoring tools take the player's names through it.
std::string HostPathOfName(const std::string& name);

// A file variable of the run time: a name assigned to it, opened as a file
// of 1-byte records on a machine's files. Operations report through the
// returned error code; an operation whose result the caller does not test
// goes through MustSucceed.
struct RecordFile {
  std::string name;
  uint16_t handle = 0;
  bool open = false;

  // A file variable of no machine yet (it must be given `files` before it
  // is used), or of `files`.
  RecordFile() = default;
  explicit RecordFile(DosFiles& files) : files_(&files) {}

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
  // The file's size now (asked of the host every time).
  int FileSize(int32_t& size);
  int Erase();

 private:
  DosFiles& Files() const { return *files_; }
  DosFiles* files_ = nullptr;
};

// An input/output failure that nobody tests ends the player at once with a
// one-line report naming the error number, which is also the exit code.
void MustSucceed(int dosError);

}  // namespace pc
