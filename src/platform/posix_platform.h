// The real platform: POSIX files, a rename that never replaces, the local
// clock, and the terminal (or a pipe) as the console.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

class PosixConsole : public Console {
 public:
  /// Looks at standard output once: a terminal gets colour (unless NO_COLOR
  /// is set) and, under a UTF-8 locale, code page 437 shown as Unicode;
  /// anything else gets the plain bytes.
  PosixConsole();
  ~PosixConsole() override;

  void clear_screen() override;
  void set_text_colour(int colour) override;
  void set_text_attribute(int attribute) override;
  void write_coloured(std::string_view text) override;
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;
  bool flush() override;

 private:
  void put(std::string_view text);

  bool terminal_ = false;
  bool colour_ = false;
  bool utf8_ = false;
  bool coloured_anything_ = false;
  bool failed_ = false;
  std::string pending_;
};

class PosixPlatform : public Platform {
 public:
  std::unique_ptr<File> open_read(const std::string& name, std::string* error) override;
  std::unique_ptr<File> create(const std::string& name, std::string* error) override;
  bool rename_noreplace(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { fixed_clock_ = reading; }
  Console& console() override { return console_; }

 private:
  PosixConsole console_;
  std::optional<LocalTime> fixed_clock_;
};
