#include "hosts/export/recording_host.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "hosts/common/ansi_screen.h"
#include "hosts/common/forwarding_host.h"
#include "hosts/export/cast_writer.h"
#include "pc/screen_geometry.h"

namespace exporthost {
namespace {

constexpr uint8_t kMonoVideoMode = 7;
constexpr size_t kFrameLogLine = 96;  // blanks after a shorter line cover a longer one before it

class RecordingHost : public hostcommon::ForwardingHost<> {
 public:
  explicit RecordingHost(std::unique_ptr<pc::Host> inner) : ForwardingHost(std::move(inner)) {}

  bool Start(const RecordingOptions& options, std::string& error) {
    if (!options.gifPath.empty()) {
      if (!options.openGif) {
        error = "GIF recordings cannot be made here";
        return false;
      }
      gif_ = options.openGif(options.gifPath, options.picture, error);
      if (!gif_) return false;
    }
    if (!options.frameLogPath.empty()) {
      frameLog_.open(options.frameLogPath, std::ios::binary | std::ios::trunc);
      if (!frameLog_) {
        error = "cannot write the frame log " + options.frameLogPath;
        return false;
      }
    }
    if (!options.castPath.empty()) {
      cast_ = std::make_unique<CastRecorder>();
      if (!cast_->Open(options.castPath, error)) return false;
    }
    if (!options.videoPath.empty()) {
      if (!options.openVideo) {
        error = "video recordings cannot be made here";
        return false;
      }
      video_ = options.openVideo(options.videoPath, options.video, error);
      if (!video_) return false;
    }
    failedErrno_ = options.failedErrno;
    return true;
  }

  void ToneOn(uint32_t freqHz) override {
    if (video_) video_->Tone({Inner().NowMs(), freqHz, false});
    Inner().ToneOn(freqHz);
  }
  void ToneOff() override {
    if (video_) video_->Tone({Inner().NowMs(), 0, false});
    Inner().ToneOff();
  }
  void Bell() override {
    if (video_) video_->Tone({Inner().NowMs(), 0, true});
    Inner().Bell();
  }

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    Inner().Present(cells, cursor, videoMode);
    const int64_t now = Inner().NowMs();
    uint8_t picture[pc::kScreenBytes];
    PictureCells(cells, videoMode, picture);
    if (gif_) gif_->Picture(picture, now);
    if (cast_) cast_->Picture(picture, cursor, now);
    if (video_) video_->Picture(picture, cursor, videoMode == kMonoVideoMode, now);
  }
  void Observe(const pc::Note& note) override {
    if ((note.ev == "frame" || note.ev == "resume") && frameLog_.is_open()) LogFrame(note);
    Inner().Observe(note);
  }

  void EndOfRun(int exitCode, const std::string& reason) override {
    const int64_t end = Inner().NowMs();
    std::string failures;
    if (gif_ && !gif_->Finish(end)) failures += "lessonloom: the GIF recording could not be written\n";
    if (cast_ && !cast_->Finish(end)) failures += "lessonloom: the terminal recording could not be written\n";
    if (video_) FinishVideo(exitCode, reason, end, failures);
    Inner().EndOfRun(exitCode, reason);
    // After the host has given the terminal back.
    if (!failures.empty()) std::fwrite(failures.data(), 1, failures.size(), stderr);
  }

 private:
  // A run interrupted by a signal (Ctrl-C) keeps no video; any other end,
  // the time limit among them, finishes it.
  void FinishVideo(int exitCode, const std::string& reason, int64_t end, std::string& failures) {
    if (exitCode > 128 && reason.rfind("signal ", 0) == 0) {
      video_->Abandon();
      return;
    }
    std::string error;
    int errorNumber = 0;
    if (!video_->Finish(end, error, errorNumber)) {
      failures += "lessonloom: the video was not written: " + error + "\n";
      if (failedErrno_ != nullptr) *failedErrno_ = errorNumber != 0 ? errorNumber : 1;
    }
  }

  void LogFrame(const pc::Note& note) {
    std::string file;
    int64_t pos = -1;
    for (const auto& [key, value] : note.text)
      if (key == "file") file = value;
    for (const auto& [key, value] : note.numbers)
      if (key == "pos") pos = value;
    // One line, written over in place and flushed at once: the reader looks
    // while play goes on, and frames that go round fast never grow the file.
    std::string line = file + " " + std::to_string(pos);
    if (line.size() < kFrameLogLine) line.resize(kFrameLogLine, ' ');
    frameLog_.seekp(0);
    frameLog_ << line << "\n" << std::flush;
  }

  std::ofstream frameLog_;
  std::unique_ptr<PictureRecorder> gif_;
  std::unique_ptr<CastRecorder> cast_;
  std::unique_ptr<VideoRecorder> video_;
  int* failedErrno_ = nullptr;
};

}  // namespace

void PictureCells(const uint8_t* cells, uint8_t videoMode, uint8_t* out) {
  for (int i = 0; i < pc::kScreenBytes; i += pc::kCellBytes) {
    out[i] = cells[i];
    out[i + 1] = videoMode == kMonoVideoMode ? ansiscreen::MonoAsColour(cells[i + 1]) : cells[i + 1];
  }
}

std::unique_ptr<pc::Host> WithRecordings(std::unique_ptr<pc::Host> host, const RecordingOptions& options,
                                         std::string& error) {
  if (options.gifPath.empty() && options.castPath.empty() && options.frameLogPath.empty() &&
      options.videoPath.empty())
    return host;
  auto recording = std::make_unique<RecordingHost>(std::move(host));
  if (!recording->Start(options, error)) return nullptr;
  return recording;
}

}  // namespace exporthost
