/*
 * Decodes audio through FFmpeg, feeding it only through ReadPacket and SeekPacket over the
 * SourceReader. open builds the I/O, demuxer, codec and resampler contexts and works out rate,
 * channel count and length in frames. read copies interleaved float frames out of pending_, which
 * decodeMore refills frame by frame. seek moves the demuxer, clears decoder state and sets
 * seekTarget_ so decodeMore drops samples before the asked frame. The destructor frees whichever
 * contexts open managed to allocate.
 */
#include "platform/audio/FfmpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace mirvanel {

namespace {

// Audio containers only: no playlists or segment lists, which name other
// files or addresses.
constexpr const char* kAudioDemuxers = "wav,w64,ogg,asf,mp3,flac,aac,aiff,au";
constexpr int kIoBufferSize = 32768;

// Bytes pass through and 0 becomes end of file. Any other answer aborts when brokenOff() is true,
// and is an I/O error otherwise.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* reader = static_cast<SourceReader*>(opaque);
  int64_t n = reader->read(buffer, static_cast<size_t>(size));
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return AVERROR_EOF;
  return reader->brokenOff() ? AVERROR_EXIT : AVERROR(EIO);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  auto* reader = static_cast<SourceReader*>(opaque);
  // AVSEEK_SIZE only asks the size; ENOSYS tells FFmpeg it is unknown.
  if (whence & AVSEEK_SIZE) return reader->size() >= 0 ? reader->size() : AVERROR(ENOSYS);
  whence &= ~AVSEEK_FORCE;
  int64_t target = offset;
  // Relative offsets become absolute, and SEEK_END needs a known size. For example, offset -128
  // with size 10000 seeks to 9872.
  if (whence == SEEK_CUR) {
    target += reader->tell();
  } else if (whence == SEEK_END) {
    if (reader->size() < 0) return AVERROR(ENOSYS);
    target += reader->size();
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  return reader->seek(target) ? target : AVERROR(EIO);
}

}  // namespace

FfmpegDecoder::~FfmpegDecoder() {
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&swr_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  // Once attached, the buffer is reached through the I/O context and freed before the context
  // itself.
  if (io_) av_freep(&io_->buffer);
  avio_context_free(&io_);
}

bool FfmpegDecoder::open(AudioError* error) {
  // A damaged or hostile file must not fill the host's error output.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
  *error = AudioError::Memory;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (!buffer) return false;
  io_ = avio_alloc_context(buffer, kIoBufferSize, 0, &reader_, ReadPacket, nullptr, SeekPacket);
  if (!io_) {
    // The buffer is not yet owned by any context, so it is freed here.
    av_free(buffer);
    return false;
  }
  format_ = avformat_alloc_context();
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  // Partial allocations are left for the destructor.
  if (!format_ || !packet_ || !frame_) return false;
  // Without a known size the demuxers must not look for the end (a WAV
  // reader would go looking for chunks after the samples and wait there).
  if (reader_.size() < 0) io_->seekable = 0;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Look no further into a file than its start needs: the rest may not have
  // arrived yet.
  format_->probesize = 64 * 1024;
  format_->max_analyze_duration = AV_TIME_BASE / 2;
  // The empty protocol list and the demuxer list hold FFmpeg to our callbacks and audio formats. A
  // failed duplication counts as out of memory.
  format_->protocol_whitelist = av_strdup("");
  format_->format_whitelist = av_strdup(kAudioDemuxers);
  if (!format_->protocol_whitelist || !format_->format_whitelist) return false;

  *error = AudioError::FileForm;
  if (avformat_open_input(&format_, nullptr, nullptr, nullptr) < 0) {
    format_ = nullptr;  // freed by FFmpeg on failure
    // A reader broken off while probing reports Timeout rather than a bad format.
    if (reader_.brokenOff()) *error = AudioError::Timeout;
    return false;
  }
  // Stream info is only searched for when some audio stream lacks a rate or channel count, since
  // that search reads further into the file.
  bool described = format_->nb_streams > 0;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVCodecParameters* p = format_->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && (p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)) {
      described = false;
    }
  }
  if (!described && avformat_find_stream_info(format_, nullptr) < 0) {
    if (reader_.brokenOff()) *error = AudioError::Timeout;
    return false;
  }
  const AVCodec* codec = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (stream_ < 0 || !codec) return false;
  AVStream* stream = format_->streams[stream_];
  codec_ = avcodec_alloc_context3(codec);
  if (!codec_ || avcodec_parameters_to_context(codec_, stream->codecpar) < 0) return false;
  if (avcodec_open2(codec_, codec, nullptr) < 0) return false;
  if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels < 1) return false;
  rate_ = static_cast<uint32_t>(codec_->sample_rate);
  // At most two channels come out; the resampler mixes wider layouts down.
  channels_ = std::min(codec_->ch_layout.nb_channels, 2);
  if (!resetResampler()) return false;

  // Timestamps are taken relative to the stream's start, so frame 0 is its first sample.
  startTime_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  AVRational perFrame{1, static_cast<int>(rate_)};
  // For example, duration 90000 at time base 1/90000 and rate 44100 gives 44100 frames. With
  // neither duration known, length_ stays -1.
  if (stream->duration > 0) {
    length_ = av_rescale_q(stream->duration, stream->time_base, perFrame);
  } else if (format_->duration > 0) {
    length_ = av_rescale_q(format_->duration, AVRational{1, AV_TIME_BASE}, perFrame);
  }
  *error = AudioError::Ok;
  return true;
}

// Converts to interleaved float at the codec's own rate with channels_ channels. An unspecified
// input layout gets the default for its channel count. seek calls this again to discard samples
// held inside the old converter.
bool FfmpegDecoder::resetResampler() {
  swr_free(&swr_);
  AVChannelLayout in{};
  if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    av_channel_layout_default(&in, codec_->ch_layout.nb_channels);
  } else if (av_channel_layout_copy(&in, &codec_->ch_layout) < 0) {
    return false;
  }
  AVChannelLayout out{};
  av_channel_layout_default(&out, channels_);
  int rc = swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, codec_->sample_rate, &in, codec_->sample_fmt,
                               codec_->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  return rc >= 0 && swr_init(swr_) >= 0;
}

// Alternates between receiving frames and feeding packets: EAGAIN asks for another packet, and
// after the flush packet no more are read.
bool FfmpegDecoder::decodeMore() {
  while (!failed_) {
    int rc = avcodec_receive_frame(codec_, frame_);
    if (rc == 0) {
      // This is an upper bound on output frames; a frame giving no room is discarded.
      int room = swr_get_out_samples(swr_, frame_->nb_samples);
      if (room <= 0) {
        av_frame_unref(frame_);
        continue;
      }
      pending_.assign(static_cast<size_t>(room) * static_cast<size_t>(channels_), 0.0f);
      auto* outData = reinterpret_cast<uint8_t*>(pending_.data());
      int got = swr_convert(swr_, &outData, room, const_cast<const uint8_t**>(frame_->extended_data),
                            frame_->nb_samples);
      int64_t ts = frame_->best_effort_timestamp;
      av_frame_unref(frame_);
      if (got <= 0) continue;
      pending_.resize(static_cast<size_t>(got) * static_cast<size_t>(channels_));
      pendingUsed_ = 0;
      if (seekTarget_ >= 0) {
        // A seek lands on a packet boundary before the target; drop up to it.
        if (ts != AV_NOPTS_VALUE) {
          int64_t first = av_rescale_q(ts - startTime_, format_->streams[stream_]->time_base,
                                       AVRational{1, static_cast<int>(rate_)});
          // For example, target 1000, frame starting at 900, got 256: drop 100 frames, which is
          // 200 floats in stereo. A frame wholly before the target is skipped, and seekTarget_
          // stays set.
          int64_t drop = std::clamp<int64_t>(seekTarget_ - first, 0, got);
          pendingUsed_ = static_cast<size_t>(drop) * static_cast<size_t>(channels_);
          if (drop == got) continue;
        }
        // Dropping ends at the first frame reaching the target, or at one without a timestamp.
        seekTarget_ = -1;
      }
      return true;
    }
    if (rc == AVERROR_EOF) return false;
    if (rc != AVERROR(EAGAIN)) {
      failed_ = true;
      return false;
    }
    if (drained_) return false;
    rc = av_read_frame(format_, packet_);
    // A failed read at end of input with no I/O error counts as the end. The null packet flushes
    // the decoder so its last frames still arrive.
    if (rc == AVERROR_EOF || (rc < 0 && avio_feof(io_) && !io_->error)) {
      drained_ = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (rc < 0) {
      failed_ = true;
      return false;
    }
    if (packet_->stream_index == stream_) {
      // A damaged packet is skipped, as a player would, rather than ending the song.
      avcodec_send_packet(codec_, packet_);
    }
    av_packet_unref(packet_);
  }
  return false;
}

// Counts floats (frames times channels) and answers whole frames. Frames already gathered are
// delivered before a failure; -1 comes only when nothing was copied.
int64_t FfmpegDecoder::read(float* out, size_t frames) {
  size_t want = frames * static_cast<size_t>(channels_);
  size_t done = 0;
  while (done < want) {
    if (pendingUsed_ >= pending_.size() && !decodeMore()) break;
    size_t n = std::min(want - done, pending_.size() - pendingUsed_);
    std::memcpy(out + done, pending_.data() + pendingUsed_, n * sizeof(float));
    pendingUsed_ += n;
    done += n;
  }
  if (done == 0 && failed_) return -1;
  return static_cast<int64_t>(done / static_cast<size_t>(channels_));
}

bool FfmpegDecoder::seek(int64_t frame) {
  AVStream* stream = format_->streams[stream_];
  int64_t ts = av_rescale_q(frame, AVRational{1, static_cast<int>(rate_)}, stream->time_base) + startTime_;
  // Seeks backward to a point at or before the target. If that fails, it falls back to
  // avformat_seek_file with ts as the upper bound.
  if (av_seek_frame(format_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
      avformat_seek_file(format_, stream_, INT64_MIN, ts, ts, 0) < 0) {
    return false;
  }
  // End and failure flags are cleared so decoding resumes after an earlier end.
  avcodec_flush_buffers(codec_);
  pending_.clear();
  pendingUsed_ = 0;
  drained_ = false;
  failed_ = false;
  seekTarget_ = frame;
  return resetResampler();
}

}  // namespace mirvanel
