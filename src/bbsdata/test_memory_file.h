// A File that keeps its bytes in a string, for tests of the stream readers
// and writers without a platform.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

// Serves reads from a string at a position that reads and seeks move, while writes append at the
// end whatever that position is.
class StringFile : public File {
 public:
  explicit StringFile(std::string bytes = {}) : bytes(std::move(bytes)) {}

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    // Keeps the unsigned subtraction from wrapping after a seek past the end: 10 bytes with
    // position 12 leave 0.
    std::size_t left = position < bytes.size() ? bytes.size() - position : 0;
    *got = std::min(size, left);
    std::memcpy(buffer, bytes.data() + position, *got);
    position += *got;
    ++reads;
    return true;
  }
  bool write(const void* buffer, std::size_t size) override {
    // Counted before the failure check, so a refused write counts too, though it leaves the bytes
    // as they were.
    ++writes;
    if (fail_writes) return false;
    bytes.append(static_cast<const char*>(buffer), size);
    return true;
  }
  bool seek(std::uint64_t offset) override {
    position = static_cast<std::size_t>(offset);
    return true;
  }
  bool sync() override { return true; }
  bool close() override { return true; }
  std::string error() const override { return "No space left on device"; }

  std::string bytes;
  std::size_t position = 0;
  int reads = 0;
  int writes = 0;
  bool fail_writes = false;
};
