/*
 * Decodes MPEG audio with libmpg123 and feeds it bytes from a SourceReader through read and seek
 * callbacks rather than a file descriptor. open sets up the library once per process and limits
 * its output to signed 16-bit mono or stereo. It then attaches the reader and fixes the stream to
 * the first format found. read turns the 16-bit samples into floats. lengthFrames, read and seek
 * all use handle_, and read divides by channels_, so open must have succeeded first.
 */
#include "platform/audio/Mpg123Decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace mirvanel {

namespace {

mpg123_ssize_t ReadCallback(void* handle, void* buffer, size_t count) {
  return static_cast<mpg123_ssize_t>(static_cast<SourceReader*>(handle)->read(buffer, count));
}

// Turns whence into an absolute offset through the reader's position and size. For example, offset
// -128 from SEEK_END with size 10000 seeks to 9872. SEEK_END fails when the size is unknown
// (negative).
off_t SeekCallback(void* handle, off_t offset, int whence) {
  auto* reader = static_cast<SourceReader*>(handle);
  int64_t target = offset;
  if (whence == SEEK_CUR) {
    target += reader->tell();
  } else if (whence == SEEK_END) {
    int64_t size = reader->size();
    if (size < 0) return -1;
    target += size;
  }
  return reader->seek(target) ? static_cast<off_t>(target) : -1;
}

}  // namespace

Mpg123Decoder::~Mpg123Decoder() {
  if (handle_) {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }
}

bool Mpg123Decoder::open(AudioError* error) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  *error = AudioError::FileForm;
  int err = MPG123_OK;
  handle_ = mpg123_new(nullptr, &err);
  if (!handle_) {
    *error = AudioError::Memory;
    return false;
  }
  // Peeking at the end of a file that is still arriving would wait for all of it.
  mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_PEEK_END | MPG123_FORCE_SEEKABLE, 0);
  mpg123_format_none(handle_);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i) mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  // The null cleanup callback leaves the reader with its owner; the library only borrows it.
  if (mpg123_replace_reader_handle(handle_, ReadCallback, SeekCallback, nullptr) != MPG123_OK) return false;
  if (mpg123_open_handle(handle_, &reader_) != MPG123_OK) return false;
  int64_t size = reader_.size();
  // Given only when known, so an unknown size (-1) is never passed as a length.
  if (size > 0) mpg123_set_filesize(handle_, static_cast<off_t>(size));
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
      channels > 2) {
    // A wait that was broken off is reported as a timeout rather than as a bad format.
    if (reader_.brokenOff()) *error = AudioError::Timeout;
    return false;
  }
  // One format for the whole stream: a later frame with another one is resampled to it.
  mpg123_format_none(handle_);
  mpg123_format(handle_, rate, channels, MPG123_ENC_SIGNED_16);
  rate_ = static_cast<uint32_t>(rate);
  channels_ = channels;
  *error = AudioError::Ok;
  return true;
}

int64_t Mpg123Decoder::lengthFrames() {
  off_t n = mpg123_length(handle_);
  return n < 0 ? -1 : static_cast<int64_t>(n);
}

int64_t Mpg123Decoder::read(float* out, size_t frames) {
  // Sized for one 16-bit value per sample; it is reused from call to call.
  buffer_.resize(frames * static_cast<size_t>(channels_));
  // A decoder that keeps answering "nothing, but fine" is given up on.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    size_t done = 0;
    // The size is given in bytes, two per sample. In stereo, 4096 bytes decoded give 4096 / 2 / 2
    // = 1024 frames.
    int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(buffer_.data()), buffer_.size() * 2, &done);
    size_t got = done / 2 / static_cast<size_t>(channels_);
    // Dividing by 32768 maps -32768..32767 onto -1.0 to just under 1.0.
    for (size_t i = 0; i < got * static_cast<size_t>(channels_); ++i) out[i] = buffer_[i] / 32768.0f;
    if (got > 0) return static_cast<int64_t>(got);
    if (rc == MPG123_DONE) return 0;
    // A format change that brings no data loops again; open fixed one output format, so nothing
    // downstream changes.
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) return -1;
  }
  return -1;
}

bool Mpg123Decoder::seek(int64_t frame) { return mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) >= 0; }

}  // namespace mirvanel
