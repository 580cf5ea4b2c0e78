// InStream's buffer: refilled in large sequential blocks, read through for
// large reads, and seeking; what the records mean is bbsdata's.
#include "platform/in_stream.h"

#include <cstring>

InStream::InStream(File& file, std::size_t buffer_size)
    : file_(file), buffer_(buffer_size == 0 ? 1 : buffer_size) {}

bool InStream::refill() {
  if (at_end_ || failed_) return false;
  std::size_t got = 0;
  if (!file_.read(buffer_.data(), buffer_.size(), &got)) {
    failed_ = true;
    error_ = file_.error();
    return false;
  }
  start_ = 0;
  end_ = got;
  if (got == 0) at_end_ = true;
  return got > 0;
}

std::size_t InStream::read_through(void* buffer, std::size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    if (start_ == end_ && !refill()) break;
    std::size_t n = end_ - start_;
    if (n > size - done) n = size - done;
    std::memcpy(out + done, buffer_.data() + start_, n);
    start_ += n;
    done += n;
  }
  return done;
}

const unsigned char* InStream::take_through(std::size_t size) {
  // What is left of the buffer moves to its front, and the file fills in
  // behind it until the record is whole.
  if (size > buffer_.size()) buffer_.resize(size);
  const std::size_t left = end_ - start_;
  std::memmove(buffer_.data(), buffer_.data() + start_, left);
  return fill_to(size, false) ? buffer_.data() : nullptr;
}

bool InStream::skip_through(std::size_t size) {
  // As take_through, with what is left counted as moved to the front and
  // the file moving on behind it.
  if (size > buffer_.size()) buffer_.resize(size);
  return fill_to(size, true);
}

bool InStream::fill_to(std::size_t size, bool skipping) {
  end_ -= start_;
  start_ = 0;
  while (end_ < size) {
    if (at_end_ || failed_) return false;
    std::size_t got = 0;
    unsigned char* const room = buffer_.data() + end_;
    const std::size_t wanted = buffer_.size() - end_;
    if (!(skipping ? file_.skip(room, wanted, &got) : file_.read(room, wanted, &got))) {
      failed_ = true;
      error_ = file_.error();
      return false;
    }
    if (got == 0) at_end_ = true;
    end_ += got;
  }
  start_ = size;
  return true;
}

bool InStream::seek(std::uint64_t offset) {
  start_ = end_ = 0;
  at_end_ = false;
  if (failed_) return false;
  if (!file_.seek(offset)) {
    failed_ = true;
    error_ = file_.error();
    return false;
  }
  return true;
}
