// Recording a playback on any host: a host wrapped so that every screen it
// is handed is also written to an animated GIF, an asciicast file and/or a
// video with the speaker's sound,
// timed by that host's clock (virtual on the headless host, real on the
// terminal).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hosts/export/picture_recorder.h"
#include "hosts/export/screen_png.h"
#include "hosts/export/video_options.h"
#include "hosts/export/video_recorder.h"
#include "pc/host.h"

namespace exporthost {

struct RecordingOptions {
  std::string gifPath;   // "" for none
  std::string castPath;  // "" for none
  // The frame last read (or the menu on view again), as one line "FILE
  // POSITION" written over as play goes on (what loomer's watch reads to
  // restart at the frame showing); "" for none.
  std::string frameLogPath;
  PictureOptions picture;
  // Starts the GIF recording (the picture module's recorder): nullptr with
  // a message when it cannot. Needed when gifPath is given.
  std::function<std::unique_ptr<PictureRecorder>(const std::string& path, const PictureOptions& picture,
                                                 std::string& error)>
      openGif;
  std::string videoPath;  // MP4 or WebM; "" for none
  VideoOptions video;
  // Starts the video recording (the video module's recorder). Needed when
  // videoPath is given.
  std::function<std::unique_ptr<VideoRecorder>(const std::string& path, const VideoOptions& video,
                                               std::string& error)>
      openVideo;
};

// The screen as the pictures show it: on a monochrome adapter (video mode
// 7) each attribute becomes the colour attribute that looks like it.
void PictureCells(const uint8_t* cells, uint8_t videoMode, uint8_t* out);

// Wraps host when options ask for a recording (else gives it back as it
// is). Returns nullptr with a message when a recording cannot be started.
// A recording that cannot be finished is reported on standard error at the
// end of the run.
std::unique_ptr<pc::Host> WithRecordings(std::unique_ptr<pc::Host> host, const RecordingOptions& options,
                                         std::string& error);

}  // namespace exporthost
