// Where built section files go: kept in memory, or written as they are
// built into a run folder of the build's own beside the output and moved
// in only when the whole set is done (safe_output.h), so that a failed or
// interrupted build leaves the output folder as it was.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loomer/runtime/built_section.h"
#include "loomer/runtime/safe_output.h"

namespace loomer {

class SectionSink {
 public:
  virtual ~SectionSink() = default;
  // A new section file; the following bytes are its.
  virtual void Begin(int number) = 0;
  virtual void Append(std::span<const uint8_t> bytes) = 0;
  // Writes over bytes of the section begun as the index-th.
  virtual void Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) = 0;
};

class MemorySink final : public SectionSink {
 public:
  explicit MemorySink(std::vector<BuiltSection>& sections) : sections_(sections) {}
  void Begin(int number) override;
  void Append(std::span<const uint8_t> bytes) override;
  void Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) override;

 private:
  std::vector<BuiltSection>& sections_;
};

// NAME.!NN in dir (made when missing). The first fault (a name the player
// cannot take, a folder that cannot be made, a write that fails) is kept
// and everything after it is skipped; Commit then gives it. Durable files
// are flushed to the disk (fsync) before they are moved in.
class SectionFiles final : public SectionSink {
 public:
  SectionFiles(const std::string& dir, const std::string& name, bool durable = false);
  ~SectionFiles() override;  // takes back what was written unless committed
  SectionFiles(const SectionFiles&) = delete;
  SectionFiles& operator=(const SectionFiles&) = delete;

  void Begin(int number) override;
  void Append(std::span<const uint8_t> bytes) override;
  void Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) override;
  // Moves the files in under their names, holding the output folder's lock
  // (a second build into the folder waits): "" or why not (then the folder
  // is as it was).
  std::string Commit();
  // Number and size of each file begun.
  std::vector<BuiltSection> Written() const;
  // Removes what was written and the folders made for it.
  void Abandon();

 private:
  struct File {
    std::string name;  // NAME.!NN
    int fd = -1;
    int number = 0;
    size_t size = 0;
    size_t written = 0;          // bytes on the disk; the rest is in `pending`
    std::vector<uint8_t> pending;
  };
  void Failed(const std::string& message);
  void WriteFailed(const File& file);
  bool Flush(File& file);
  void CloseAll();

  std::string name_;
  std::filesystem::path base_;
  bool durable_ = false;
  std::vector<std::filesystem::path> made_;
  RunFolder staging_;
  std::vector<File> files_;
  std::string error_;
  bool committed_ = false;
};

}  // namespace loomer
