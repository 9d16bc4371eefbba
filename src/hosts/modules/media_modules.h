// The media modules: the pieces of the program that need the large media
// libraries, built as loadable modules beside the program and opened only
// when a run asks for them, so that an everyday run starts without mapping
// those libraries (and the dozens they pull in) at all.
//
//   lessonloom-sdl.so       SDL2: the speaker on the audio device, the window host
//   lessonloom-pictures.so  libgd and libansilove: GIF recordings, PNG snapshots
//   lessonloom-video.so     FFmpeg's libraries: MP4 and WebM recordings
//   lessonloom-handouts.so  cairo: PDF handouts
//
// Each module exports one extern "C" function giving its table. The tables
// hand over C++ objects, so a module is only ever used with the program it
// was built with (the version below guards against a stale one).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosts/export/picture_recorder.h"
#include "hosts/export/handout.h"
#include "hosts/export/screen_png.h"
#include "hosts/export/video_options.h"
#include "hosts/export/video_recorder.h"
#include "hosts/sound/live_output.h"
#include "hosts/window/window_options.h"
#include "pc/host.h"

namespace media {

// Raised whenever a table below, or a type it hands over, changes.
constexpr int kModuleVersion = 1;

struct SdlModule {
  int version;
  // The speaker on the audio device; nullptr when none can be opened.
  std::unique_ptr<sound::LiveOutput> (*openLiveSpeaker)();
  // The window host; nullptr with a message when there is no display or no
  // PC font.
  std::unique_ptr<pc::Host> (*makeWindowHost)(const WindowOptions& options, std::string& error);
};

struct PicturesModule {
  int version;
  // A GIF recording started at path; nullptr with a message when it cannot.
  std::unique_ptr<exporthost::PictureRecorder> (*openGifRecorder)(const std::string& path,
                                                                  const exporthost::PictureOptions& options,
                                                                  std::string& error);
  bool (*writeScreenPng)(const uint8_t* cells, const exporthost::PictureOptions& options, const std::string& path,
                         std::string& error);
};

struct VideoModule {
  int version;
  // A video recording started at path; nullptr with a message when it
  // cannot (an encoder missing: the message names those there are).
  std::unique_ptr<exporthost::VideoRecorder> (*openVideoRecorder)(const std::string& path,
                                                                  const exporthost::VideoOptions& options,
                                                                  std::string& error);
};

struct HandoutsModule {
  int version;
  bool (*writeHandoutPdf)(const std::vector<exporthost::HandoutPage>& pages, const exporthost::HandoutOptions& options,
                          const std::string& path, std::string& error);
};

constexpr char kSdlModuleFile[] = "lessonloom-sdl.so";
constexpr char kSdlModuleEntry[] = "LessonloomSdlModule";
constexpr char kPicturesModuleFile[] = "lessonloom-pictures.so";
constexpr char kPicturesModuleEntry[] = "LessonloomPicturesModule";
constexpr char kVideoModuleFile[] = "lessonloom-video.so";
constexpr char kVideoModuleEntry[] = "LessonloomVideoModule";
constexpr char kHandoutsModuleFile[] = "lessonloom-handouts.so";
constexpr char kHandoutsModuleEntry[] = "LessonloomHandoutsModule";
// Names the one directory to look in, instead of the usual places.
constexpr char kModuleDirVariable[] = "LESSONLOOM_MODULE_DIR";

// Where modules are looked for, in order: the variable's directory alone
// when it is set (not empty); else the program's own directory (exePath's),
// the installed module directory (installRelative from the program's
// directory, e.g. "../lib/lessonloom"), then the directory the build put the
// modules in. Repeats are dropped.
std::vector<std::string> ModuleSearchDirs(const char* variableDir, const std::string& exePath,
                                          const std::string& installRelative, const std::string& buildDir);

// The program's side. The module is opened on the first call and kept for
// the rest of the run; every call gives the same answer. nullptr with a
// message (which file is missing or why it cannot be used).
const SdlModule* LoadSdlModule(std::string& error);
const PicturesModule* LoadPicturesModule(std::string& error);
const VideoModule* LoadVideoModule(std::string& error);
const HandoutsModule* LoadHandoutsModule(std::string& error);

}  // namespace media

extern "C" const media::SdlModule* LessonloomSdlModule();
extern "C" const media::PicturesModule* LessonloomPicturesModule();
extern "C" const media::VideoModule* LessonloomVideoModule();
extern "C" const media::HandoutsModule* LessonloomHandoutsModule();
