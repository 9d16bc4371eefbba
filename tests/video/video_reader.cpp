/*
 * Decodes a whole media file with the FFmpeg libraries and measures what came out. ReadVideo opens
 * the container and a decoder for its picture and sound streams, then feeds packets in file order,
 * emptying the decoder after each one and flushing both at the end. It gathers stream facts, frame
 * times counted in frames, and mono float samples, and hands RGB pictures to a callback if there
 * is one. Psnr compares two such pictures; FirstSoundAt and FrequencyHz work on the samples, where
 * an index is a position in time at the stream's sample rate.
 */
#include "video/video_reader.h"

#include <cmath>
#include <limits>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace videotest {
namespace {

// Owns its codec context. An index of -1 means no such stream was found; no packet carries that
// index, so the null context is never fed.
struct Decoder {
  AVCodecContext* context = nullptr;
  int index = -1;
  ~Decoder() { avcodec_free_context(&context); }
};

bool OpenDecoder(AVFormatContext* format, int index, Decoder& decoder, std::string& error) {
  const AVCodecParameters* par = format->streams[index]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) {
    error = "no decoder";
    return false;
  }
  // The context belongs to the caller's Decoder from here on, so the error return below needs no
  // cleanup of its own.
  decoder.context = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder.context, par);
  decoder.context->thread_count = 1;
  decoder.index = index;
  if (avcodec_open2(decoder.context, codec, nullptr) < 0) {
    error = "cannot open the decoder";
    return false;
  }
  return true;
}

}  // namespace

// An empty onFrame skips the RGB conversion. Results are appended to video's lists, so pass a
// fresh one. The picture is a local of the decoding step: copy it to keep it after the callback
// returns.
bool ReadVideo(const std::string& path, VideoFile& video,
               const std::function<void(int64_t index, const exporttest::Picture& rgb)>& onFrame, std::string& error) {
  av_log_set_level(AV_LOG_ERROR);
  AVFormatContext* format = nullptr;
  // On failure avformat_open_input leaves nothing to close, so the closer is set up after this
  // check.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    error = "cannot open " + path;
    return false;
  }
  // Closes the input on every return below. The decoders are declared later and so are freed
  // before it.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closeFormat(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) {
    error = "no stream information";
    return false;
  }
  Decoder vdec, adec;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* par = format->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      video.streamKinds.push_back("video");
      video.videoCodec = avcodec_get_name(par->codec_id);
      if (!OpenDecoder(format, static_cast<int>(i), vdec, error)) return false;
      video.width = par->width;
      video.height = par->height;
      // A zero numerator means the average rate is unknown; the stream's base rate stands in. The
      // rate turns timestamps into frame numbers later.
      const AVRational rate = format->streams[i]->avg_frame_rate.num ? format->streams[i]->avg_frame_rate
                                                                     : format->streams[i]->r_frame_rate;
      video.fpsNum = rate.num;
      video.fpsDen = rate.den;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
      video.streamKinds.push_back("audio");
      video.audioCodec = avcodec_get_name(par->codec_id);
      if (!OpenDecoder(format, static_cast<int>(i), adec, error)) return false;
      video.sampleRate = par->sample_rate;
    } else {
      video.streamKinds.push_back("other");
    }
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  int64_t frames = 0;
  auto takeVideo = [&]() {
    while (avcodec_receive_frame(vdec.context, frame) == 0) {
      const AVRational tb = format->streams[vdec.index]->time_base;
      const int64_t pts = frame->best_effort_timestamp;
      // Rescales from the stream's time base to units of one frame, rounding to the nearest: at 30
      // fps with a millisecond time base, 1033 becomes 30.99 and so frame 31.
      video.framePts.push_back(av_rescale_q(pts, tb, AVRational{video.fpsDen, video.fpsNum}));
      video.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
      if (onFrame) {
        // The converter is reused as long as size and format stay the same. Input and output sizes
        // are equal, so the picture itself is not scaled.
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_RGB24,
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT, nullptr, nullptr,
                                   nullptr);
        // YUV frames need the matrix and range they were coded with, or the colours shift. The
        // current settings are read first so that the output table, brightness, contrast and
        // saturation go back unchanged; the 1 asks for full-range output.
        if (frame->colorspace != AVCOL_SPC_RGB) {
          const int* table = sws_getCoefficients(frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
          int *inv, *tab, srcRange, dstRange, b, c, s;
          sws_getColorspaceDetails(sws, &inv, &srcRange, &tab, &dstRange, &b, &c, &s);
          sws_setColorspaceDetails(sws, table, frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, tab, 1, b, c, s);
        }
        exporttest::Picture rgb{frame->width, frame->height, {}};
        std::vector<uint8_t> bytes(static_cast<size_t>(frame->width) * frame->height * 3);
        uint8_t* dst[1] = {bytes.data()};
        const int stride[1] = {frame->width * 3};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
        rgb.pixels.resize(static_cast<size_t>(frame->width) * frame->height);
        for (size_t i = 0; i < rgb.pixels.size(); ++i) rgb.pixels[i] = {bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]};
        onFrame(frames, rgb);
      }
      ++frames;
    }
  };
  auto takeAudio = [&]() {
    while (avcodec_receive_frame(adec.context, frame) == 0) {
      // Built at the first frame, when the decoded format and layout are known. The rate is the
      // same on both sides, so the sound is mixed to mono floats without changing the sample
      // count's meaning as time.
      if (swr == nullptr) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        swr_init(swr);
      }
      std::vector<float> out(static_cast<size_t>(frame->nb_samples) + 64);
      uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.data())};
      const int n = swr_convert(swr, dst, static_cast<int>(out.size()), const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
      if (n > 0) video.samples.insert(video.samples.end(), out.begin(), out.begin() + n);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == vdec.index) {
      avcodec_send_packet(vdec.context, packet);
      // Taking all finished frames after each packet keeps the decoder ready to accept the next
      // one.
      takeVideo();
    } else if (packet->stream_index == adec.index) {
      avcodec_send_packet(adec.context, packet);
      takeAudio();
    }
    av_packet_unref(packet);
  }
  // A null packet tells the decoder that the input has ended, and it gives out the frames it was
  // holding back. Without it the last ones could be missing.
  if (vdec.context) {
    avcodec_send_packet(vdec.context, nullptr);
    takeVideo();
  }
  if (adec.context) {
    avcodec_send_packet(adec.context, nullptr);
    takeAudio();
  }
  sws_freeContext(sws);
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  return true;
}

// Peak signal-to-noise ratio in dB, higher being closer: if every channel is off by 1, the mean
// square error is 1 and the result about 48.1. Pictures of different sizes give -1.
double Psnr(const exporttest::Picture& a, const exporttest::Picture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      const double d = double(a.pixels[i][c]) - double(b.pixels[i][c]);
      sum += d * d;
    }
  // Identical pictures would divide by zero below; two empty ones end here too.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  const double mse = sum / (double(a.pixels.size()) * 3);
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// Gives the index of the first sample whose magnitude is strictly above level, or -1 if there is
// none. A negative from counts as 0.
int64_t FirstSoundAt(const std::vector<float>& samples, int64_t from, float level) {
  for (int64_t i = std::max<int64_t>(0, from); i < static_cast<int64_t>(samples.size()); ++i)
    if (std::fabs(samples[static_cast<size_t>(i)]) > level) return i;
  return -1;
}

// Counts rising zero crossings and divides whole periods by the time they span: rises at 100, 200
// and 300 at 48,000 Hz are two periods in 200 samples, so 480 Hz. from must not be negative, as
// the sample there is read.
double FrequencyHz(const std::vector<float>& samples, int64_t from, int64_t to, int sampleRate) {
  int64_t first = -1, last = -1, rises = 0;
  for (int64_t i = from + 1; i < to && i < static_cast<int64_t>(samples.size()); ++i) {
    // Zero counts as low, so a stretch of zeros before a rise gives one crossing.
    if (samples[static_cast<size_t>(i - 1)] <= 0 && samples[static_cast<size_t>(i)] > 0) {
      if (first < 0) first = i;
      last = i;
      ++rises;
    }
  }
  // A single rise spans no period and would make the divisor zero; silence ends here as well.
  if (rises < 2) return 0;
  return double(rises - 1) * sampleRate / double(last - first);
}

}  // namespace videotest
