// Opening the media modules at run time (see media_modules.h).
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/modules/install_dirs.h"
#include "hosts/modules/media_modules.h"

#ifndef LL_MODULE_BUILD_DIR
#define LL_MODULE_BUILD_DIR ""
#endif
#ifndef LL_MODULE_INSTALL_DIR
#define LL_MODULE_INSTALL_DIR ""
#endif

namespace media {
namespace {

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
  const std::vector<std::string> dirs =
      ModuleSearchDirs(std::getenv(kModuleDirVariable), ProgramPath(), LL_MODULE_INSTALL_DIR, LL_MODULE_BUILD_DIR);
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
                                          const std::string& installRelative, const std::string& buildDir) {
  if (variableDir != nullptr && *variableDir != '\0') return {variableDir};
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& dir) {
    if (dir.empty()) return;
    for (const std::string& d : dirs)
      if (d == dir) return;
    dirs.push_back(dir);
  };
  add(InstalledDir(exePath, "."));
  add(InstalledDir(exePath, installRelative));
  add(buildDir);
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

const VideoModule* LoadVideoModule(std::string& error) {
  static const Loaded<VideoModule> loaded = Load<VideoModule>(kVideoModuleFile, kVideoModuleEntry);
  error = loaded.error;
  return loaded.table;
}

const HandoutsModule* LoadHandoutsModule(std::string& error) {
  static const Loaded<HandoutsModule> loaded = Load<HandoutsModule>(kHandoutsModuleFile, kHandoutsModuleEntry);
  error = loaded.error;
  return loaded.table;
}

}  // namespace media
