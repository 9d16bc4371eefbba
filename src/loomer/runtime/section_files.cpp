#include "loomer/runtime/section_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "loomer/model/names.h"
#include "runfile/format.h"

namespace loomer {
namespace {

// The reason the last call failed, never "Success".
std::string Reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

void MemorySink::Begin(int number) {
  sections_.push_back(BuiltSection{});
  sections_.back().number = number;
}

void MemorySink::Append(std::span<const uint8_t> bytes) {
  sections_.back().bytes.insert(sections_.back().bytes.end(), bytes.begin(), bytes.end());
  sections_.back().size += bytes.size();
}

void MemorySink::Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(), sections_[section].bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

SectionFiles::SectionFiles(const std::string& dir, const std::string& name) : name_(name) {
  namespace fs = std::filesystem;
  if (const std::string problem = PresentationNameProblem(name); !problem.empty()) {
    Failed("cannot name the files \"" + NameSource(name) + "\": " + problem);
    return;
  }
  std::error_code ec;
  base_ = dir.empty() ? fs::path(".") : fs::path(dir);
  // The folders made for this build go again when it fails, so that the
  // output folder is left as it was.
  for (fs::path p = base_; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    made_.push_back(p);
    if (p == p.parent_path()) break;
  }
  if (!dir.empty()) fs::create_directories(dir, ec);
  if (!fs::is_directory(base_, ec))
    Failed("cannot make the folder " + base_.string() + (ec ? ": " + ec.message() : ""));
}

SectionFiles::~SectionFiles() {
  if (!committed_) Abandon();
}

void SectionFiles::Failed(const std::string& message) {
  if (error_.empty()) error_ = message;
}

void SectionFiles::Begin(int number) {
  namespace fs = std::filesystem;
  if (!error_.empty()) return;
  std::error_code ec;
  const fs::path final = base_ / runfile::SectionFileNameFor(name_, number);
  // A name the player would read as another file's is a fault to tell,
  // never a file to write over the first one.
  for (const File& w : files_)
    if (w.final == final) return Failed("two section files would both be " + final.string());
  if (fs::is_directory(final, ec) || (fs::exists(final, ec) && !fs::is_regular_file(final, ec)))
    return Failed("cannot write " + final.string() + ": it is there and not a file");
  File file;
  file.tmp = base_ / (final.filename().string() + ".part");
  file.final = final;
  file.number = number;
  errno = 0;
  file.f = std::fopen(file.tmp.c_str(), "w+b");
  if (file.f == nullptr) return Failed("cannot write " + file.tmp.string() + ": " + Reason(errno));
  files_.push_back(file);
}

void SectionFiles::Append(std::span<const uint8_t> bytes) {
  if (!error_.empty() || bytes.empty()) return;
  File& file = files_.back();
  file.size += bytes.size();
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.f) != bytes.size())
    Failed("cannot write " + file.tmp.string() + ": " + Reason(errno != 0 ? errno : EIO));
}

void SectionFiles::Patch(size_t section, uint32_t offset, std::span<const uint8_t> bytes) {
  if (!error_.empty()) return;
  File& file = files_[section];
  errno = 0;
  if (std::fseek(file.f, static_cast<long>(offset), SEEK_SET) != 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), file.f) != bytes.size() || std::fseek(file.f, 0, SEEK_END) != 0)
    Failed("cannot write " + file.tmp.string() + ": " + Reason(errno != 0 ? errno : EIO));
}

std::vector<BuiltSection> SectionFiles::Written() const {
  std::vector<BuiltSection> out;
  for (const File& file : files_) {
    out.push_back(BuiltSection{});
    out.back().number = file.number;
    out.back().size = file.size;
  }
  return out;
}

void SectionFiles::CloseAll() {
  for (File& file : files_) {
    if (file.f == nullptr) continue;
    errno = 0;
    if (std::fclose(file.f) != 0) Failed("cannot write " + file.tmp.string() + ": " + Reason(errno));
    file.f = nullptr;
  }
}

std::string SectionFiles::Commit() {
  CloseAll();
  std::error_code ec;
  if (error_.empty())
    for (const File& file : files_) {
      std::filesystem::rename(file.tmp, file.final, ec);
      if (ec) {
        Failed("cannot write " + file.final.string() + ": " + ec.message());
        break;
      }
    }
  if (!error_.empty()) {
    Abandon();
    return error_;
  }
  committed_ = true;
  return "";
}

void SectionFiles::Abandon() {
  for (File& file : files_)
    if (file.f != nullptr) {
      std::fclose(file.f);
      file.f = nullptr;
    }
  std::error_code ec;
  for (const File& file : files_) std::filesystem::remove(file.tmp, ec);
  for (const std::filesystem::path& p : made_) std::filesystem::remove(p, ec);  // only when empty
  files_.clear();
  made_.clear();
}

}  // namespace loomer
