// A buffered writer over a File, in binary or text form. In text form every
// line feed goes out as carriage return and line feed, as the BBS's DOS
// callers expect of a bulletin. The first failure is kept (like stdio's
// error flag), later writes are dropped, and finish() reports it, so a
// buffered write that failed is never missed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

class OutStream {
 public:
  static constexpr std::size_t DEFAULT_BUFFER_SIZE = 64 * 1024;
  static constexpr std::size_t LARGE_BUFFER_SIZE = 256 * 1024;
  enum class Form { binary, text };

  /// The buffer for a file that will take about `expected_size` bytes. A
  /// large one (the rewritten user files of a big BBS) gets large writes:
  /// the kernel then takes the file into its cache in larger pieces and
  /// spends markedly less time on each byte. A small one keeps the default,
  /// so a small user base takes little memory.
  static std::size_t buffer_size_for(std::uint64_t expected_size) {
    return expected_size >= 4 * LARGE_BUFFER_SIZE ? LARGE_BUFFER_SIZE : DEFAULT_BUFFER_SIZE;
  }

  explicit OutStream(File& file, Form form = Form::binary,
                     std::size_t buffer_size = DEFAULT_BUFFER_SIZE);

  void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
  void write(const void* bytes, std::size_t size) {
    // A record that fits goes straight in: the pass writes three a user.
    if (form_ == Form::binary && !failed_ && size <= buffer_.size() - used_) {
      std::memcpy(buffer_.data() + used_, bytes, size);
      used_ += size;
      return;
    }
    write_through(bytes, size);
  }

  /// Writes out what is buffered. False once any write has failed.
  [[nodiscard]] bool flush();

  /// True while every write so far has gone through.
  bool ok() const { return !failed_; }
  const std::string& error() const { return error_; }

 private:
  void write_through(const void* bytes, std::size_t size);
  void put_raw(const char* bytes, std::size_t size);

  File& file_;
  Form form_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
  std::string error_;
};
