// lessonloom-pictures.so: everything that needs libgd or libansilove.
#include "hosts/export/gif_recorder.h"
#include "hosts/export/screen_png.h"
#include "hosts/modules/media_modules.h"

namespace {

// The recorder is handed out only once its file is open: if Open fails, it is destroyed here and
// the caller gets null.
std::unique_ptr<exporthost::PictureRecorder> OpenGifRecorder(const std::string& path,
                                                             const exporthost::PictureOptions& options,
                                                             std::string& error) {
  auto gif = std::make_unique<exporthost::GifRecorder>();
  if (!gif->Open(path, options, error)) return nullptr;
  return gif;
}

constexpr media::PicturesModule kPicturesModule{media::kModuleVersion, OpenGifRecorder, exporthost::WriteScreenPng};

}  // namespace

// Exported under its plain C name so that dlsym can find it; the table is static, so the pointer
// holds while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const media::PicturesModule* LessonloomPicturesModule() {
  return &kPicturesModule;
}
