// lessonloom-sdl.so: everything that needs SDL2.
#include "hosts/modules/media_modules.h"
#include "hosts/sound/live_speaker.h"
#include "hosts/window/window_host.h"

namespace {

std::unique_ptr<sound::LiveOutput> OpenLiveSpeaker() { return sound::LiveSpeaker::Open(); }

// The loader compares the version before it hands the table out, so neither function is reached
// through a table whose version differs.
constexpr media::SdlModule kSdlModule{media::kModuleVersion, OpenLiveSpeaker, MakeWindowHost};

}  // namespace

extern "C" __attribute__((visibility("default"))) const media::SdlModule* LessonloomSdlModule() { return &kSdlModule; }
