// A buffered reader over a File: the BBS files are read one record at a
// time, but from the disk in large sequential blocks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

class InStream {
 public:
  static constexpr std::size_t DEFAULT_BUFFER_SIZE = 64 * 1024;

  explicit InStream(File& file, std::size_t buffer_size = DEFAULT_BUFFER_SIZE);

  /// Reads up to `size` bytes; returns how many were read. Fewer than `size`
  /// means the end of the file or a read error; failed() tells which.
  std::size_t read(void* buffer, std::size_t size) {
    // A record that lies in the buffer is copied out at once: the pass
    // reads three a user.
    if (size <= end_ - start_) {
      std::memcpy(buffer, buffer_.data() + start_, size);
      start_ += size;
      return size;
    }
    return read_through(buffer, size);
  }

  /// The next `size` bytes where they lie in the stream's buffer, valid
  /// until the next read of the stream: a record is looked at and written
  /// from there, never copied out. Null when fewer than `size` bytes are
  /// left (the end of the file, or a read error: failed() tells which).
  /// Copying the companion records out and back took the run at 1,000,000
  /// users from 0.84 s to 0.96 s (bench/README.md).
  const unsigned char* take(std::size_t size) {
    if (size <= end_ - start_) {
      const unsigned char* at = buffer_.data() + start_;
      start_ += size;
      return at;
    }
    return take_through(size);
  }

  /// Up to `most` whole records of `size` bytes where they lie, one after
  /// another, valid until the next read of the stream: as many as the
  /// buffer holds, or, when it holds none, one as take() takes it. `*count`
  /// says how many; 0 (and null) where take() gives null.
  const unsigned char* take_records(std::size_t size, std::size_t most, std::size_t* count) {
    const std::size_t here = std::min(most, (end_ - start_) / size);
    if (here > 0) {
      const unsigned char* at = buffer_.data() + start_;
      start_ += here * size;
      *count = here;
      return at;
    }
    const unsigned char* at = take_through(size);
    *count = at ? 1 : 0;
    return at;
  }

  /// Moves on over `count` records of `size` bytes as take() would take
  /// them one after another, without handing them out, and returns how many
  /// it moved over: fewer than `count` where take() would have given null
  /// (failed() tells why). The file is asked for the blocks take() would ask
  /// for, so an end or a read error falls on the same record; a file that
  /// knows its end from its size only moves on (File::skip). A stream
  /// skipped over is only ever skipped: what its buffer holds is not the
  /// file's.
  std::size_t skip_records(std::size_t size, std::size_t count) {
    std::size_t done = 0;
    for (;;) {
      const std::size_t here = std::min(count - done, (end_ - start_) / size);
      start_ += here * size;
      done += here;
      if (done == count || !skip_through(size)) return done;
      ++done;
    }
  }

  /// Positions the stream at an absolute offset and drops what is buffered.
  [[nodiscard]] bool seek(std::uint64_t offset);

  /// True once a read or seek has failed (not merely reached the end).
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  std::size_t read_through(void* buffer, std::size_t size);
  const unsigned char* take_through(std::size_t size);
  bool skip_through(std::size_t size);
  // Moves what is left of the buffer to its front (by count) and reads, or
  // passes over, until it holds `size` bytes; false at an end or a failure.
  bool fill_to(std::size_t size, bool skipping);
  bool refill();

  File& file_;
  std::vector<unsigned char> buffer_;
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  std::string error_;
};
