// The program's own folders (see install_dirs.h).
#include "hosts/modules/install_dirs.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef LL_TOUR_INSTALL_DIR
#define LL_TOUR_INSTALL_DIR ""
#endif
#ifndef LL_TOUR_BUILD_DIR
#define LL_TOUR_BUILD_DIR ""
#endif
#ifndef LL_PROGRAM_BUILD_DIR
#define LL_PROGRAM_BUILD_DIR ""
#endif

namespace media {

std::string ProgramPath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return "";
  path.resize(static_cast<size_t>(n));
  return path;
}

std::string InstalledDir(const std::string& exePath, const std::string& relative) {
  if (relative.empty()) return "";
  const size_t slash = exePath.rfind('/');
  if (slash == std::string::npos) return "";
  const std::filesystem::path dir(slash == 0 ? std::string("/") : exePath.substr(0, slash));
  std::string tidy = (dir / relative).lexically_normal().string();
  // "a/b/" names the same folder as "a/b"; keep the shorter spelling.
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

std::string TourDir() {
  const std::string first = std::string("/") + kTourName + ".!00";
  const std::string exePath = ProgramPath();
  std::vector<std::string> dirs = {InstalledDir(exePath, LL_TOUR_INSTALL_DIR)};
  // Only the program in the build folder plays the build's tour: an
  // installed one never reaches into a build folder.
  if (*LL_PROGRAM_BUILD_DIR != '\0' && InstalledDir(exePath, ".") == LL_PROGRAM_BUILD_DIR)
    dirs.push_back(LL_TOUR_BUILD_DIR);
  for (const std::string& dir : dirs) {
    if (!dir.empty() && ::access((dir + first).c_str(), R_OK) == 0) return dir;
  }
  return "";
}

}  // namespace media
