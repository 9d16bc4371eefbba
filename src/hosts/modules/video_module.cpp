// lessonloom-video.so: everything that needs FFmpeg's libraries.
#include "hosts/export/video_encoder.h"
#include "hosts/modules/media_modules.h"

namespace {

// Pairs the video recorder's opener with the version the loader checks; constant, so the pointer
// handed out stays valid while loaded.
constexpr media::VideoModule kVideoModule{media::kModuleVersion, exporthost::OpenVideoRecorder};

}  // namespace

extern "C" __attribute__((visibility("default"))) const media::VideoModule* LessonloomVideoModule() {
  return &kVideoModule;
}
