/*
 * Implements the limit for bulk and single-character writes alike: every byte passes through
 * xsputn, which refuses a block that would push the total past the limit and stays failed after
 * any refusal or write error.
 */
#include "updater/BoundedSink.h"

namespace mirvanel::updater {

BoundedSink::BoundedSink(std::int64_t limit, Write write) : limit_(limit), write_(std::move(write)) {}

std::streamsize BoundedSink::xsputn(const char* data, std::streamsize size) {
  if (failed_ || size <= 0) return failed_ ? 0 : size;
  // Subtracting keeps the check from overflowing; with limit 10 and 8 already written, a 3-byte
  // block fails and none of it is written.
  if (size > limit_ - size_) {
    overLimit_ = failed_ = true;
    return 0;
  }
  if (!write_(data, static_cast<std::size_t>(size))) {
    failed_ = true;
    return 0;
  }
  size_ += size;
  return size;
}

BoundedSink::int_type BoundedSink::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

}  // namespace mirvanel::updater
