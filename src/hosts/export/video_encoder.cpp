#include "hosts/export/video_encoder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "hosts/common/cell_look.h"
#include "hosts/export/output_file.h"
#include "hosts/export/screen_raster.h"
#include "hosts/sound/tone_stream.h"
#include "pc/screen_geometry.h"

namespace exporthost {
namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kH264Qp = 20;
constexpr int kVp9Crf = 24;
constexpr int kAacBitRate = 96000;
constexpr int kOpusBitRate = 64000;
constexpr int kProgressEveryFrames = 15;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The encoders of a kind that these libraries hold, for a message.
std::string EncodersOf(AVCodecID id) {
  std::string names;
  void* it = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&it)) {
    if (codec->id != id || !av_codec_is_encoder(codec)) continue;
    names += (names.empty() ? "" : ", ") + std::string(codec->name);
  }
  return names.empty() ? "none" : names;
}

struct Plan {
  const char* muxer;
  const char* videoEncoder;
  AVCodecID videoId;
  const char* videoKind;
  const char* audioEncoder;
  AVCodecID audioId;
  const char* audioKind;
};

Plan PlanFor(VideoContainer container) {
  if (container == VideoContainer::kWebm)
    return {"webm", "libvpx-vp9", AV_CODEC_ID_VP9, "VP9", "libopus", AV_CODEC_ID_OPUS, "Opus"};
  return {"mp4", "libx264", AV_CODEC_ID_H264, "H.264", "aac", AV_CODEC_ID_AAC, "AAC"};
}

// What the cursor adds to a picture: the rows it covers at a cell, or none.
struct CursorMark {
  bool drawn = false;
  int col = 0;
  int row = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const CursorMark&) const = default;
};

CursorMark MarkAt(const pc::CursorState& cursor, bool mono, bool cursorVisible) {
  const hostcommon::CursorRows rows = hostcommon::CursorRowsFor(cursor.startLine, cursor.endLine, mono);
  if (!rows.shown || !cursorVisible || !pc::OnScreen(cursor.col, cursor.row)) return {};
  return {true, cursor.col, cursor.row, rows.top, rows.bottom};
}

class FfmpegVideoRecorder : public VideoRecorder {
 public:
  FfmpegVideoRecorder() : tones_(kVideoSampleRateHz) {
    // The libraries' own chatter stays quiet; their failures come back as
    // the recorder's messages.
    av_log_set_level(AV_LOG_ERROR);
  }
  ~FfmpegVideoRecorder() override { Release(); }

  bool Open(const std::string& path, const VideoOptions& options, std::string& error) {
    options_ = options;
    error = CheckVideoOptions(path, options);
    if (!error.empty()) return false;
    const Plan plan = PlanFor(VideoContainerOf(path));
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(plan.videoEncoder);
    if (videoCodec == nullptr) {
      error = std::string("these FFmpeg libraries have no ") + plan.videoEncoder + " encoder for " + plan.videoKind +
              " video (" + plan.videoKind + " encoders there: " + EncodersOf(plan.videoId) + ")";
      return false;
    }
    const AVCodec* audioCodec = avcodec_find_encoder_by_name(plan.audioEncoder);
    if (audioCodec == nullptr) {
      error = std::string("these FFmpeg libraries have no ") + plan.audioEncoder + " encoder for " + plan.audioKind +
              " sound (" + plan.audioKind + " encoders there: " + EncodersOf(plan.audioId) + ")";
      return false;
    }
    PictureOptions picture;
    picture.cellWidth = kVideoCellWidth;
    picture.scale = options.scale;
    if (!MakeGlyphAtlas(picture, atlas_, error)) return false;
    width_ = PictureWidth(picture);
    height_ = PictureHeight(picture);
    if (!file_.Create(path, error)) return false;
    if (avformat_alloc_output_context2(&format_, nullptr, plan.muxer, file_.TemporaryPath().c_str()) < 0 ||
        format_ == nullptr) {
      error = std::string("these FFmpeg libraries cannot write ") + plan.muxer + " files";
      return false;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    io_ = avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, &WritePacket, &Seek);
    if (io_ == nullptr) {
      av_free(buffer);
      error = "no memory for the video";
      return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (!OpenVideo(videoCodec, error) || !OpenAudio(audioCodec, error)) return false;
    AVDictionary* muxOptions = nullptr;
    // The index at the front, so that the video plays while it downloads.
    if (VideoContainerOf(path) == VideoContainer::kMp4) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    const int written = avformat_write_header(format_, &muxOptions);
    av_dict_free(&muxOptions);
    if (written < 0) {
      error = "cannot write " + path + ": " + WriteFailure(written);
      return false;
    }
    packet_ = av_packet_alloc();
    if (packet_ == nullptr) {
      error = "no memory for the video";
      return false;
    }
    for (int i = 0; i < pc::kScreenBytes; i += 2) {
      cells_[i] = ' ';
      cells_[i + 1] = 0x07;
    }
    cursor_.startLine = 0x20;  // hidden until a screen says otherwise
    started_ = std::chrono::steady_clock::now();
    path_ = path;
    return true;
  }

  void Picture(const uint8_t* cells, const pc::CursorState& cursor, bool mono, int64_t atMs) override {
    Advance(atMs);
    std::copy(cells, cells + pc::kScreenBytes, cells_.begin());
    cursor_ = cursor;
    mono_ = mono;
  }

  void Tone(const sound::ToneEvent& event) override {
    Advance(event.atMs);
    tones_.Add(event);
  }

  bool Finish(int64_t endMs, std::string& error, int& errorNumber) override {
    errorNumber = 0;
    if (finished_) {
      error = "the video was finished already";
      return false;
    }
    finished_ = true;
    const int64_t frames = FramesOfRun(endMs, options_.fps);
    while (ok() && framesDone_ < frames) EncodeFrame(framesDone_);
    // The sound to the end of the run, the fall of a last tone after it,
    // then silence to the end of the last frame.
    auto sink = [this](const int16_t* samples, size_t n) { return QueueAudio(samples, n); };
    if (ok()) tones_.Finish(tones_.SampleAt(endMs), sink);
    const int64_t videoEnd = FrameStartSample(frames, options_.fps, kVideoSampleRateHz);
    const int64_t rendered = tones_.Rendered();
    if (ok() && rendered < videoEnd) {
      std::vector<int16_t> silence(static_cast<size_t>(videoEnd - rendered), 0);
      QueueAudio(silence.data(), silence.size());
    }
    if (ok()) FlushAudio();
    if (ok()) Drain(video_, true);
    if (ok()) Drain(audio_, true);
    if (ok()) {
      const int trailer = av_write_trailer(format_);
      if (trailer < 0) Fail("cannot write " + path_ + ": " + WriteFailure(trailer));
      else if (avio_flush(io_), io_->error < 0) Fail("cannot write " + path_ + ": " + WriteFailure(io_->error));
    }
    ClearProgress();
    if (ok()) {
      std::string commitError;
      if (!file_.Commit(commitError)) {
        errno_ = errno;
        Fail(commitError);
      }
    }
    if (!ok()) {
      file_.Abandon();
      error = error_;
      errorNumber = errno_;
      return false;
    }
    return true;
  }

  void Abandon() override {
    finished_ = true;
    ClearProgress();
    file_.Abandon();
  }

 private:
  struct Encoder {
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;
  };

  bool ok() const { return error_.empty(); }

  void Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
  }

  // A failure of the muxer's writing: the system's reason when it was the
  // file that refused (a full disk), else the library's.
  std::string WriteFailure(int code) {
    if (errno_ != 0) return std::strerror(errno_);
    return AvError(code);
  }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int WritePacket(void* opaque, const uint8_t* data, int size) {
#else
  static int WritePacket(void* opaque, uint8_t* data, int size) {
#endif
    auto* self = static_cast<FfmpegVideoRecorder*>(opaque);
    if (self->errno_ != 0) return AVERROR(self->errno_);
    if (!self->file_.WriteAll(data, static_cast<size_t>(size))) {
      self->errno_ = errno != 0 ? errno : EIO;
      return AVERROR(self->errno_);
    }
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<FfmpegVideoRecorder*>(opaque);
    const int fd = self->file_.Fd();
    if (whence & AVSEEK_SIZE) {
      struct stat st{};
      return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
  }

  bool OpenVideo(const AVCodec* codec, std::string& error) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    video_.context = c;
    if (c == nullptr) {
      error = "no memory for the video";
      return false;
    }
    c->width = width_;
    c->height = height_;
    c->time_base = AVRational{1, options_.fps};
    c->framerate = AVRational{options_.fps, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->thread_count = options_.threads;
    const bool vp9 = codec->id == AV_CODEC_ID_VP9;
    if (options_.lossless) {
      // The picture's own red, green and blue, stored without loss as the
      // three full planes (the colour matrix says so), so that every pixel
      // decodes to exactly what was drawn.
      c->pix_fmt = vp9 ? AV_PIX_FMT_GBRP : AV_PIX_FMT_YUV444P;
      c->colorspace = AVCOL_SPC_RGB;
      c->color_range = AVCOL_RANGE_JPEG;
    } else {
      // 4:2:0 for every player; the font is scaled by a whole number first,
      // so at twice the size and more each cell's colours fill whole
      // blocks of the halved colour planes.
      c->pix_fmt = AV_PIX_FMT_YUV420P;
      c->colorspace = AVCOL_SPC_BT709;
      c->color_range = AVCOL_RANGE_MPEG;
    }
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (vp9) {
      av_dict_set(&opts, "deadline", "realtime", 0);
      av_dict_set(&opts, "cpu-used", "8", 0);
      av_dict_set(&opts, "row-mt", "1", 0);
      if (options_.lossless) {
        av_dict_set(&opts, "lossless", "1", 0);
      } else {
        c->bit_rate = 0;
        av_dict_set_int(&opts, "crf", kVp9Crf, 0);
      }
    } else {
      // The quickest analysis (a screen mostly stands still, and what
      // changes is sharp text), with the arithmetic coder kept for its
      // size, a constant quantiser (no look-ahead to rate the pictures) and
      // key frames at a steady interval rather than at every new screen.
      av_dict_set(&opts, "preset", "ultrafast", 0);
      av_dict_set(&opts, "x264-params", "cabac=1:scenecut=0", 0);
      av_dict_set_int(&opts, "qp", options_.lossless ? 0 : kH264Qp, 0);
    }
    const int opened = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
      error = std::string("the ") + codec->name + " encoder cannot start: " + AvError(opened);
      return false;
    }
    video_.stream = avformat_new_stream(format_, nullptr);
    if (video_.stream == nullptr || avcodec_parameters_from_context(video_.stream->codecpar, c) < 0) {
      error = "no memory for the video";
      return false;
    }
    video_.stream->time_base = c->time_base;
    video_.stream->avg_frame_rate = c->framerate;
    frame_ = av_frame_alloc();
    if (frame_ == nullptr) {
      error = "no memory for the video";
      return false;
    }
    frame_->format = c->pix_fmt;
    frame_->width = width_;
    frame_->height = height_;
    frame_->color_range = c->color_range;
    frame_->colorspace = c->colorspace;
    if (av_frame_get_buffer(frame_, 0) < 0) {
      error = "no memory for the video";
      return false;
    }
    return MakeColourTable(error);
  }

  // Each of the sixteen colours as the encoder's three planes take it. The
  // 4:2:0 values come from the scaler, from a picture of the sixteen
  // colours; every pixel is then one look-up.
  bool MakeColourTable(std::string& error) {
    if (options_.lossless) {
      for (int i = 0; i < 16; ++i) colour_[i] = {atlas_.rgb[i][1], atlas_.rgb[i][2], atlas_.rgb[i][0]};
      return true;
    }
    constexpr int kW = 32, kH = 2;  // each colour a 2 x 2 block
    uint8_t rgb[kW * kH * 3];
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        std::memcpy(&rgb[(y * kW + x) * 3], atlas_.rgb[x / 2].data(), 3);
    SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_RGB24, kW, kH, AV_PIX_FMT_YUV420P,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (sws == nullptr) {
      error = "the colour converter cannot start";
      return false;
    }
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    int* inTable = nullptr;
    int* outTable = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(sws, &inTable, &srcRange, &outTable, &dstRange, &brightness, &contrast, &saturation);
    sws_setColorspaceDetails(sws, coefficients, 1, coefficients, 0, brightness, contrast, saturation);
    uint8_t y[kW * kH], u[kW / 2], v[kW / 2];
    const uint8_t* src[1] = {rgb};
    const int srcStride[1] = {kW * 3};
    uint8_t* dst[3] = {y, u, v};
    const int dstStride[3] = {kW, kW / 2, kW / 2};
    sws_scale(sws, src, srcStride, 0, kH, dst, dstStride);
    sws_freeContext(sws);
    for (int i = 0; i < 16; ++i) colour_[i] = {y[i * 2], u[i], v[i]};
    return true;
  }

  bool OpenAudio(const AVCodec* codec, std::string& error) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    audio_.context = c;
    if (c == nullptr) {
      error = "no memory for the sound";
      return false;
    }
    c->sample_rate = kVideoSampleRateHz;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&c->ch_layout, &mono);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    c->bit_rate = codec->id == AV_CODEC_ID_OPUS ? kOpusBitRate : kAacBitRate;
    c->time_base = AVRational{1, kVideoSampleRateHz};
    c->thread_count = 1;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(c, codec, nullptr);
    if (opened < 0) {
      error = std::string("the ") + codec->name + " encoder cannot start: " + AvError(opened);
      return false;
    }
    audio_.stream = avformat_new_stream(format_, nullptr);
    if (audio_.stream == nullptr || avcodec_parameters_from_context(audio_.stream->codecpar, c) < 0) {
      error = "no memory for the sound";
      return false;
    }
    audio_.stream->time_base = c->time_base;
    audioFrameSamples_ = c->frame_size > 0 ? c->frame_size : 1024;
    if (swr_alloc_set_opts2(&resampler_, &c->ch_layout, c->sample_fmt, kVideoSampleRateHz, &mono, AV_SAMPLE_FMT_S16,
                            kVideoSampleRateHz, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
      error = "the sound converter cannot start";
      return false;
    }
    audioFrame_ = av_frame_alloc();
    if (audioFrame_ == nullptr) {
      error = "no memory for the sound";
      return false;
    }
    return true;
  }

  // Every frame that stands before atMs, with the screen as it is now; the
  // sound with them, as far as it is known (to atMs).
  void Advance(int64_t atMs) {
    if (!ok() || finished_) return;
    const int64_t due = FramesBefore(atMs, options_.fps);
    const int64_t knownSample = tones_.SampleAt(atMs);
    auto sink = [this](const int16_t* samples, size_t n) { return QueueAudio(samples, n); };
    while (ok() && framesDone_ < due) {
      EncodeFrame(framesDone_);
      tones_.RenderTo(std::min(knownSample, FrameStartSample(framesDone_, options_.fps, kVideoSampleRateHz)), sink);
    }
    if (ok()) tones_.RenderTo(knownSample, sink);
  }

  void EncodeFrame(int64_t frame) {
    const hostcommon::BlinkPhase phase = hostcommon::BlinkAt(FrameTimeMs(frame, options_.fps));
    std::array<uint8_t, pc::kScreenBytes> shown;
    BlinkedCells(cells_.data(), phase.textVisible, shown.data());
    const CursorMark mark = MarkAt(cursor_, mono_, phase.cursorVisible);
    if (!drawnOnce_ || shown != drawnCells_ || !(mark == drawnCursor_)) {
      Draw(shown.data(), mark);
      drawnCells_ = shown;
      drawnCursor_ = mark;
      drawnOnce_ = true;
    }
    frame_->pts = frame;
    const int sent = avcodec_send_frame(video_.context, frame_);
    if (sent < 0) {
      Fail("the video encoder failed: " + AvError(sent));
      return;
    }
    ++framesDone_;
    Drain(video_, false);
    ShowProgress();
  }

  // The picture as palette indices, the cursor over it, then the planes of
  // the cells that changed since the picture before (all of them the first
  // time): most frames change a few cells, or the cursor's alone.
  void Draw(const uint8_t* cells, const CursorMark& mark) {
    const int s = options_.scale;
    const int cellW = kVideoCellWidth * s;
    const int cellH = hostcommon::kCellLines * s;
    pixels_.resize(static_cast<size_t>(width_) * height_);
    const int cursorNow = mark.drawn ? pc::CellIndex(mark.col, mark.row) : -1;
    const int cursorBefore = drawnCursor_.drawn ? pc::CellIndex(drawnCursor_.col, drawnCursor_.row) : -1;
    for (int cell = 0; cell < pc::kScreenCells; ++cell) {
      const bool changed = !drawnOnce_ || cells[cell * 2] != drawnCells_[static_cast<size_t>(cell * 2)] ||
                           cells[cell * 2 + 1] != drawnCells_[static_cast<size_t>(cell * 2 + 1)] ||
                           cell == cursorNow || cell == cursorBefore;
      changed_[static_cast<size_t>(cell)] = changed;
      if (changed) RasterCell(atlas_, cells, cell, pixels_.data());
    }
    if (mark.drawn) {
      const uint8_t colour = cells[pc::CellOffset(mark.col, mark.row) + 1] & 15;
      for (int line = mark.top * s; line < (mark.bottom + 1) * s; ++line) {
        uint8_t* row =
            &pixels_[static_cast<size_t>((mark.row - 1) * cellH + line) * width_ + static_cast<size_t>((mark.col - 1) * cellW)];
        std::fill(row, row + cellW, colour);
      }
    }
    if (av_frame_make_writable(frame_) < 0) {
      Fail("no memory for the video");
      return;
    }
    for (int cell = 0; cell < pc::kScreenCells; ++cell)
      if (changed_[static_cast<size_t>(cell)])
        ConvertBlock((cell % pc::kScreenCols) * cellW, (cell / pc::kScreenCols) * cellH, cellW, cellH);
  }

  // Pixels x0.. x0+w, y0 .. y0+h (even numbers) into the encoder's planes.
  void ConvertBlock(int x0, int y0, int w, int h) {
    for (int plane = 0; plane < 3; ++plane) {
      const bool half = !options_.lossless && plane > 0;
      if (!half) {
        for (int y = y0; y < y0 + h; ++y) {
          uint8_t* out = frame_->data[plane] + static_cast<ptrdiff_t>(y) * frame_->linesize[plane];
          const uint8_t* in = &pixels_[static_cast<size_t>(y) * width_];
          for (int x = x0; x < x0 + w; ++x) out[x] = colour_[in[x]][plane];
        }
        continue;
      }
      // The mean of the 2 x 2 pixels a chroma sample covers.
      for (int y = y0 / 2; y < (y0 + h) / 2; ++y) {
        uint8_t* out = frame_->data[plane] + static_cast<ptrdiff_t>(y) * frame_->linesize[plane];
        const uint8_t* top = &pixels_[static_cast<size_t>(2 * y) * width_];
        const uint8_t* bottom = top + width_;
        for (int x = x0 / 2; x < (x0 + w) / 2; ++x) {
          const int sum = colour_[top[2 * x]][plane] + colour_[top[2 * x + 1]][plane] +
                          colour_[bottom[2 * x]][plane] + colour_[bottom[2 * x + 1]][plane];
          out[x] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    }
  }

  bool QueueAudio(const int16_t* samples, size_t n) {
    if (!ok()) return false;
    audioQueue_.insert(audioQueue_.end(), samples, samples + n);
    size_t at = 0;
    while (ok() && audioQueue_.size() - at >= static_cast<size_t>(audioFrameSamples_)) {
      EncodeAudio(&audioQueue_[at], audioFrameSamples_);
      at += static_cast<size_t>(audioFrameSamples_);
    }
    audioQueue_.erase(audioQueue_.begin(), audioQueue_.begin() + static_cast<ptrdiff_t>(at));
    return ok();
  }

  // The last, short block, filled out with silence.
  void FlushAudio() {
    if (audioQueue_.empty()) return;
    audioQueue_.resize(static_cast<size_t>(audioFrameSamples_), 0);
    EncodeAudio(audioQueue_.data(), audioFrameSamples_);
    audioQueue_.clear();
  }

  void EncodeAudio(const int16_t* samples, int n) {
    AVCodecContext* c = audio_.context;
    av_frame_unref(audioFrame_);
    audioFrame_->nb_samples = n;
    audioFrame_->format = c->sample_fmt;
    audioFrame_->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&audioFrame_->ch_layout, &c->ch_layout) < 0 ||
        av_frame_get_buffer(audioFrame_, 0) < 0) {
      Fail("no memory for the sound");
      return;
    }
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
    if (swr_convert(resampler_, audioFrame_->data, n, in, n) != n) {
      Fail("the sound converter failed");
      return;
    }
    audioFrame_->pts = audioQueued_;
    audioQueued_ += n;
    const int sent = avcodec_send_frame(c, audioFrame_);
    if (sent < 0) {
      Fail("the sound encoder failed: " + AvError(sent));
      return;
    }
    Drain(audio_, false);
  }

  // The packets the encoder has ready, into the file; at the end (last)
  // everything it still holds.
  void Drain(Encoder& encoder, bool last) {
    if (last) avcodec_send_frame(encoder.context, nullptr);
    for (;;) {
      const int got = avcodec_receive_packet(encoder.context, packet_);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      if (got < 0) {
        Fail("the encoder failed: " + AvError(got));
        return;
      }
      av_packet_rescale_ts(packet_, encoder.context->time_base, encoder.stream->time_base);
      packet_->stream_index = encoder.stream->index;
      const int written = av_interleaved_write_frame(format_, packet_);
      if (written < 0) {
        Fail("cannot write " + path_ + ": " + WriteFailure(written));
        return;
      }
    }
  }

  void ShowProgress() {
    if (!options_.progress || framesDone_ % kProgressEveryFrames != 0) return;
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const int64_t total = options_.expectMs >= 0 ? FramesOfRun(options_.expectMs, options_.fps) : -1;
    double left = -1;
    if (total > 0 && framesDone_ > 0 && framesDone_ < total)
      left = elapsed * static_cast<double>(total - framesDone_) / static_cast<double>(framesDone_);
    else if (total > 0 && framesDone_ >= total)
      left = 0;
    const std::string line = "\r" + ProgressLine(framesDone_, total, options_.fps, left, 80) + "\x1b[K";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    progressShown_ = true;
  }

  void ClearProgress() {
    if (!progressShown_) return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
  }

  void Release() {
    if (format_ != nullptr) {
      if (!finished_) file_.Abandon();
    }
    for (Encoder* e : {&video_, &audio_}) avcodec_free_context(&e->context);
    av_frame_free(&frame_);
    av_frame_free(&audioFrame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    if (io_ != nullptr) {
      av_freep(&io_->buffer);
      avio_context_free(&io_);
    }
    if (format_ != nullptr) {
      format_->pb = nullptr;
      avformat_free_context(format_);
      format_ = nullptr;
    }
    file_.Abandon();
  }

  VideoOptions options_;
  std::string path_;
  OutputFile file_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  Encoder video_;
  Encoder audio_;
  AVFrame* frame_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int audioFrameSamples_ = 1024;
  std::vector<int16_t> audioQueue_;
  int64_t audioQueued_ = 0;  // samples handed to the encoder
  sound::ToneStream tones_;

  GlyphAtlas atlas_;
  int width_ = 0;
  int height_ = 0;
  std::array<std::array<uint8_t, 3>, 16> colour_{};
  std::vector<uint8_t> pixels_;
  std::array<bool, pc::kScreenCells> changed_{};

  std::array<uint8_t, pc::kScreenBytes> cells_{};
  pc::CursorState cursor_;
  bool mono_ = false;
  std::array<uint8_t, pc::kScreenBytes> drawnCells_{};
  CursorMark drawnCursor_;
  bool drawnOnce_ = false;
  int64_t framesDone_ = 0;

  std::string error_;
  int errno_ = 0;
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;
  bool progressShown_ = false;
};

}  // namespace

std::unique_ptr<VideoRecorder> OpenVideoRecorder(const std::string& path, const VideoOptions& options,
                                                 std::string& error) {
  auto recorder = std::make_unique<FfmpegVideoRecorder>();
  if (!recorder->Open(path, options, error)) return nullptr;
  return recorder;
}

}  // namespace exporthost
