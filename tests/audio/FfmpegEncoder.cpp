/*
 * Encodes interleaved 16-bit PCM into a file with an FFmpeg encoder and muxer chosen by name.
 * EncodeWithFfmpeg builds the output context, stream, codec context and a resampler, then writes
 * the header. It feeds the samples in frame-sized chunks through the resampler into frames and
 * drains each frame's packets to the muxer. Last it flushes the encoder and writes the trailer.
 * Encoder owns every FFmpeg object, so any early return frees whatever was built so far.
 */
#include "tests/audio/FfmpegEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace mirvanel::test {

namespace {

struct Encoder {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* swr = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVStream* stream = nullptr;

  // The FFmpeg free calls take the pointer's address and skip null, so a half-built Encoder tears
  // down too. avformat_free_context leaves the I/O context open, so pb is closed first, and only
  // when avio_open set it.
  ~Encoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&swr);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends one frame, or nullptr to flush, then writes packets until the encoder wants more input
  // (EAGAIN) or is fully flushed (EOF). Timestamps are rescaled because avformat_write_header may
  // change the stream's time base. Index 0 is the only stream.
  bool drain(AVFrame* input) {
    if (avcodec_send_frame(codec, input) < 0) return false;
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = 0;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

}  // namespace

bool EncodeWithFfmpeg(const Pcm& pcm, const std::string& path, const char* container, const char* encoder) {
  Encoder e;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  if (!codec || avformat_alloc_output_context2(&e.format, nullptr, container, path.c_str()) < 0) return false;
  e.stream = avformat_new_stream(e.format, nullptr);
  e.codec = avcodec_alloc_context3(codec);
  e.frame = av_frame_alloc();
  e.packet = av_packet_alloc();
  if (!e.stream || !e.codec || !e.frame || !e.packet) return false;
  e.codec->sample_rate = static_cast<int>(pcm.rate);
  av_channel_layout_default(&e.codec->ch_layout, pcm.channels);
  // The encoder's first listed sample format is used, or S16 if it lists none; the resampler
  // converts to it.
  e.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  e.codec->bit_rate = 128000;
  e.codec->time_base = AVRational{1, static_cast<int>(pcm.rate)};
  // This lets encoders that FFmpeg marks experimental open.
  e.codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.codec, codec, nullptr) < 0) return false;
  if (avcodec_parameters_from_context(e.stream->codecpar, e.codec) < 0) return false;
  // The time base is set before the header is written, and drain() rescales against whatever the
  // muxer leaves there.
  e.stream->time_base = e.codec->time_base;
  // Only the sample format changes here: input and output share layout and rate, and the input is
  // interleaved S16.
  if (swr_alloc_set_opts2(&e.swr, &e.codec->ch_layout, e.codec->sample_fmt, e.codec->sample_rate,
                          &e.codec->ch_layout, AV_SAMPLE_FMT_S16, e.codec->sample_rate, 0, nullptr) < 0 ||
      swr_init(e.swr) < 0) {
    return false;
  }
  if (avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return false;
  if (avformat_write_header(e.format, nullptr) < 0) return false;

  // A frame_size of 0 means the encoder takes any frame length, so 1024 is used. For 44100 frames
  // that gives 43 full frames and a last one of 68.
  int frameSize = e.codec->frame_size > 0 ? e.codec->frame_size : 1024;
  size_t total = pcm.frames();
  for (size_t at = 0; at < total; at += static_cast<size_t>(frameSize)) {
    int n = static_cast<int>(std::min(total - at, static_cast<size_t>(frameSize)));
    // The frame is unreferenced each time, so av_frame_get_buffer gets a bare frame and the
    // encoder may keep the previous buffer.
    av_frame_unref(e.frame);
    e.frame->nb_samples = n;
    e.frame->format = e.codec->sample_fmt;
    e.frame->sample_rate = e.codec->sample_rate;
    if (av_channel_layout_copy(&e.frame->ch_layout, &e.codec->ch_layout) < 0) return false;
    if (av_frame_get_buffer(e.frame, 0) < 0) return false;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(pcm.samples.data() + at * static_cast<size_t>(pcm.channels));
    if (swr_convert(e.swr, e.frame->data, n, &in, n) != n) return false;
    // pts counts samples, matching the 1/rate time base.
    e.frame->pts = static_cast<int64_t>(at);
    if (!e.drain(e.frame)) return false;
  }
  if (!e.drain(nullptr)) return false;
  return av_write_trailer(e.format) >= 0;
}

}  // namespace mirvanel::test
