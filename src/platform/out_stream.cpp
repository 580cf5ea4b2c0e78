// OutStream's buffer: text form's CR LF, whole-buffer writes, the first
// failure kept; what goes into the stream is the reports' and bbsdata's.
#include "platform/out_stream.h"

#include <cstring>

OutStream::OutStream(File& file, Form form, std::size_t buffer_size)
    : file_(file), form_(form), buffer_(buffer_size < 2 ? 2 : buffer_size) {}

bool OutStream::flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  if (!file_.write(buffer_.data(), used_)) {
    failed_ = true;
    error_ = file_.error();
  }
  used_ = 0;
  return !failed_;
}

void OutStream::put_raw(const char* bytes, std::size_t size) {
  while (size > 0 && !failed_) {
    if (used_ == buffer_.size() && !flush()) return;
    std::size_t n = buffer_.size() - used_;
    if (n > size) n = size;
    std::memcpy(buffer_.data() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void OutStream::write_through(const void* bytes, std::size_t size) {
  if (failed_) return;
  const char* p = static_cast<const char*>(bytes);
  if (form_ == Form::binary) {
    put_raw(p, size);
    return;
  }
  // Text: the pieces between line feeds as they are, each line feed as
  // carriage return and line feed.
  const char* end = p + size;
  while (p < end) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = found ? static_cast<const char*>(found) : end;
    put_raw(p, static_cast<std::size_t>(stop - p));
    if (!found) break;
    put_raw("\r\n", 2);
    p = stop + 1;
  }
}
