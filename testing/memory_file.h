// A File that keeps its bytes in a string, for tests of the stream readers
// and writers, the records and the reports without a platform: reads come
// from `bytes`, and every block written is appended to it, so a test can
// flush its OutStream and compare the whole file against the bytes a
// caller's terminal would receive.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/platform.h"

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::string bytes = {}) : bytes(std::move(bytes)) {}

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    std::size_t left = position < bytes.size() ? bytes.size() - position : 0;
    *got = std::min(size, left);
    std::memcpy(buffer, bytes.data() + position, *got);
    position += *got;
    ++reads;
    return true;
  }
  bool write(const void* buffer, std::size_t size) override {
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
  bool info(FileInfo* out) override {
    *out = FileInfo{true, bytes.size(), 0644, 1000, 1000};
    return true;
  }
  bool take_owner_and_mode(const FileInfo&) override { return true; }
  bool close() override { return true; }
  std::string error() const override { return "No space left on device"; }

  std::string bytes;
  std::size_t position = 0;
  int reads = 0;
  int writes = 0;
  bool fail_writes = false;
};
