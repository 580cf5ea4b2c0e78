// An in-memory file for the report tests: every block written is appended
// to `bytes`, so a test can flush its OutStream and compare the whole file
// against the bytes a caller's terminal would receive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

class MemoryFile : public File {
 public:
  bool read(void*, std::size_t, std::size_t* got) override {
    *got = 0;
    return true;
  }
  bool write(const void* buffer, std::size_t size) override {
    bytes.append(static_cast<const char*>(buffer), size);
    return true;
  }
  bool seek(std::uint64_t) override { return true; }
  bool sync() override { return true; }
  bool close() override { return true; }
  std::string error() const override { return {}; }

  std::string bytes;
};
