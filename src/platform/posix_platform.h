// The real platform: POSIX files, a rename that never replaces, the local
// clock, and the terminal (or a pipe) as the console. No name is ever
// written through: files are made anew under their names, links are looked
// at as links, and only regular files are read as the BBS's.
#pragma once

#include <optional>
#include <string>
#include <vector>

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
  /// Code page 437 glyphs for the control bytes under a UTF-8 terminal,
  /// '?' for them anywhere else: never a raw control byte.
  void write_shown(std::string_view text) override;
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;
  bool flush() override;

 private:
  void put(std::string_view text);
  // Sends out bytes already made fit for standard output.
  void put_ready();

  bool terminal_ = false;
  bool colour_ = false;
  bool utf8_ = false;
  bool coloured_anything_ = false;
  bool failed_ = false;
  std::string pending_;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform() = default;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;
  /// Gives up the directory locks taken.
  ~PosixPlatform() override;

  std::unique_ptr<File> open_read(const std::string& name, std::string* error) override;
  std::unique_ptr<File> create(const std::string& name, std::string* error) override;
  bool rename_replacing(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool remove(const std::string& name, std::string* error) override;
  bool rename_noreplace(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  /// A name that cannot be looked at (a directory not searchable) is
  /// `other`, never `none`: the run must not take it for a free name.
  EntryKind entry_kind(const std::string& name) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& directory) override;
  bool directory_writable(const std::string& directory, std::string* error) override;
  /// An advisory lock (flock) on the directory itself, held by a descriptor
  /// kept open until this platform is destroyed or the process ends.
  bool lock_directory(const std::string& directory, std::string* error) override;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { fixed_clock_ = reading; }
  Console& console() override { return console_; }

 private:
  PosixConsole console_;
  std::optional<LocalTime> fixed_clock_;
  std::vector<int> locks_;  // descriptors holding the directory locks
};
