// A run as a video through FFmpeg's libraries: MP4 (H.264 and AAC) or WebM
// (VP9 and Opus), at a constant frame rate. Every frame is the screen as it
// stood at that frame's moment (video_options.h), drawn in the PC's font
// as the pictures draw it, with the text blink and the cursor at the
// adapter's rates; the sound is the speaker's, rendered as the WAV
// recording renders it, sample for sample.
#pragma once
#include <memory>
#include <string>

#include "hosts/export/video_options.h"
#include "hosts/export/video_recorder.h"

namespace exporthost {

// The recording started at path (written under a temporary name until it
// is finished); nullptr with a message when it cannot be: the options are
// bad, an encoder is missing (the message names those there are), or the
// file cannot be made.
std::unique_ptr<VideoRecorder> OpenVideoRecorder(const std::string& path, const VideoOptions& options,
                                                 std::string& error);

}  // namespace exporthost
