// Opening the media modules at run time (see media_modules.h).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/modules/media_modules.h"

#ifndef LL_MODULE_BUILD_DIR
#define LL_MODULE_BUILD_DIR ""
#endif

namespace media {
namespace {

std::string ExePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  return path;
}

template <typename Table>
struct Loaded {
  const Table* table = nullptr;
  std::string error;
};

// The module's table, checked for its version. The module stays loaded to
// the end of the run: the objects it made may live until then.
template <typename Table>
Loaded<Table> Load(const char* file, const char* entry) {
  Loaded<Table> loaded;
  const std::vector<std::string> dirs = ModuleSearchDirs(std::getenv(kModuleDirVariable), ExePath(), LL_MODULE_BUILD_DIR);
  std::string lookedIn;
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + file;
    lookedIn += (lookedIn.empty() ? "" : ", ") + dir;
    if (::access(path.c_str(), F_OK) != 0) continue;
    // A module that is there but cannot be used is a fault to report, not a
    // reason to look further (an older copy elsewhere would be worse).
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      loaded.error = "cannot load " + path + ": " + (why ? why : "unknown error");
      return loaded;
    }
    // Called as exactly the function the module defines.
    using Entry = const Table* (*)();
    auto get = reinterpret_cast<Entry>(::dlsym(handle, entry));
    const Table* table = get ? get() : nullptr;
    if (table == nullptr) {
      loaded.error = path + " is not a lessonloom module (no " + entry + ")";
      return loaded;
    }
    if (table->version != kModuleVersion) {
      loaded.error = path + " belongs to another version of lessonloom";
      return loaded;
    }
    loaded.table = table;
    return loaded;
  }
  loaded.error = std::string("the module ") + file + " is missing (looked in " +
                 (lookedIn.empty() ? std::string("no directory") : lookedIn) + ")";
  return loaded;
}

}  // namespace

std::vector<std::string> ModuleSearchDirs(const char* variableDir, const std::string& exePath,
                                          const std::string& buildDir) {
  if (variableDir != nullptr && *variableDir != '\0') return {variableDir};
  std::vector<std::string> dirs;
  const size_t slash = exePath.rfind('/');
  if (slash != std::string::npos) dirs.push_back(slash == 0 ? "/" : exePath.substr(0, slash));
  if (!buildDir.empty() && (dirs.empty() || dirs[0] != buildDir)) dirs.push_back(buildDir);
  return dirs;
}

const SdlModule* LoadSdlModule(std::string& error) {
  static const Loaded<SdlModule> loaded = Load<SdlModule>(kSdlModuleFile, kSdlModuleEntry);
  error = loaded.error;
  return loaded.table;
}

const PicturesModule* LoadPicturesModule(std::string& error) {
  static const Loaded<PicturesModule> loaded = Load<PicturesModule>(kPicturesModuleFile, kPicturesModuleEntry);
  error = loaded.error;
  return loaded.table;
}

}  // namespace media
