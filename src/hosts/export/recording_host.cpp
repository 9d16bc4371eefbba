/*
 * Wraps a host so that what passes through it is also recorded. WithRecordings builds the wrapper
 * and Start opens the outputs asked for. During play each call is forwarded to the inner host, and
 * its clock stamps what the GIF, cast and video recorders are given. EndOfRun finishes the
 * recorders and gathers their failures, which OutputFailures reports afterwards.
 */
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

  // Opens the outputs one after another and stops at the first that fails; those already open are
  // dropped with this object by WithRecordings.
  bool Start(const RecordingOptions& options, std::string& error) {
    if (!options.gifPath.empty()) {
      if (!options.openGif) {
        error = "GIF recordings cannot be made here";
        return false;
      }
      gif_ = options.openGif(options.gifPath, options.picture, error);
      if (!gif_) return false;
    }
    if (!options.frameLogPath.empty() &&
        !frameLog_.Open(options.frameLogPath, pc::OutputKind::kStream, "the frame log", error))
      return false;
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
    return true;
  }

  void ToneOn(uint32_t freqHz) override {
    // The tone carries the time, the frequency and whether it is the bell. It is stamped before
    // the inner host is called, so time spent in that call doesn't delay it.
    if (video_) video_->Tone({Inner().NowMs(), freqHz, false});
    Inner().ToneOn(freqHz);
  }
  void ToneOff() override {
    // Frequency 0 without the bell flag marks the speaker going silent.
    if (video_) video_->Tone({Inner().NowMs(), 0, false});
    Inner().ToneOff();
  }
  void Bell() override {
    if (video_) video_->Tone({Inner().NowMs(), 0, true});
    Inner().Bell();
  }

  void Present(const uint8_t* cells, const pc::CursorState& cursor, uint8_t videoMode) override {
    // The inner host shows the screen first and the clock is read after it, once, so that all the
    // recorders get the same time.
    Inner().Present(cells, cursor, videoMode);
    const int64_t now = Inner().NowMs();
    uint8_t picture[pc::kScreenBytes];
    PictureCells(cells, videoMode, picture);
    if (gif_) gif_->Picture(picture, now);
    if (cast_) cast_->Picture(picture, cursor, now);
    // The attributes are already turned into colour ones here, so the video is told separately
    // that the screen was monochrome.
    if (video_) video_->Picture(picture, cursor, videoMode == kMonoVideoMode, now);
  }
  void Observe(const pc::Note& note) override {
    // Notes of other kinds are only passed on and leave the logged line as it was.
    if ((note.ev == "frame" || note.ev == "resume") && frameLog_.IsOpen()) LogFrame(note);
    Inner().Observe(note);
  }

  // Each output is finished even when another fails, and the failures add up. The end time is
  // taken first, so all of them end at the same moment however long finishing takes, and the inner
  // host hears of the end last.
  void EndOfRun(int exitCode, const std::string& reason) override {
    const int64_t end = Inner().NowMs();
    std::string failure;
    if (gif_ && !gif_->Finish(end)) failures_.push_back(gif_->Failure());
    if (cast_ && !cast_->Finish(end, failure)) failures_.push_back(failure);
    if (video_) FinishVideo(exitCode, reason, end);
    if (frameLog_.IsOpen() && !frameLog_.Finish(failure)) failures_.push_back(failure);
    Inner().EndOfRun(exitCode, reason);
  }
  // Said by the program once the host has given the terminal back.
  std::vector<std::string> OutputFailures() const override {
    // The inner host's failures come first, so nested wrappers keep theirs.
    std::vector<std::string> all = Inner().OutputFailures();
    all.insert(all.end(), failures_.begin(), failures_.end());
    return all;
  }

 private:
  // A run interrupted by a signal (Ctrl-C) keeps no video; any other end,
  // the time limit among them, finishes it.
  void FinishVideo(int exitCode, const std::string& reason, int64_t end) {
    // Both signs are needed: exit code 130 with a reason starting with "signal " drops the video,
    // while 130 with another reason finishes it. The GIF and the cast are finished either way.
    if (exitCode > 128 && reason.rfind("signal ", 0) == 0) {
      video_->Abandon();
      return;
    }
    std::string error;
    int errorNumber = 0;
    if (!video_->Finish(end, error, errorNumber)) failures_.push_back("the video was not written: " + error);
  }

  // A note without a file or a position is logged with an empty name or -1.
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
    // "a.txt 12" has 8 characters and gets 88 blanks; a line of 96 or more is left at its own
    // length.
    if (line.size() < kFrameLogLine) line.resize(kFrameLogLine, ' ');
    frameLog_.WriteAt(0, line + "\n");
  }

  pc::OutputFile frameLog_;
  std::vector<std::string> failures_;
  // Each recorder is null when its output was not asked for, so every use tests the pointer first.
  std::unique_ptr<PictureRecorder> gif_;
  std::unique_ptr<CastRecorder> cast_;
  std::unique_ptr<VideoRecorder> video_;
};

}  // namespace

// Cells are pairs of character and attribute; the character is copied as it is. out must have room
// for pc::kScreenBytes.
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
  // The host has already moved into the wrapper, so on failure it is destroyed too and the caller
  // has none to fall back on.
  if (!recording->Start(options, error)) return nullptr;
  return recording;
}

}  // namespace exporthost
