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
  /// Looks at standard output and the locale once: a terminal gets colour
  /// and screen clearing (unless NO_COLOR is set, non-empty); under a UTF-8
  /// locale code page 437 goes out as UTF-8 to a terminal, a pipe or a file
  /// alike, on standard output and the error stream; under any other
  /// locale the bytes go as stored. The locale is left as C afterwards.
  PosixConsole();
  ~PosixConsole() override;

  void clear_screen() override;
  void set_text_colour(int colour) override;
  void set_text_attribute(int attribute) override;
  void write_coloured(std::string_view text) override;
  /// Code page 437 glyphs for the control bytes under a UTF-8 locale, '?'
  /// for them under any other: never a raw control byte.
  void write_shown(std::string_view text) override;
  void write_out(std::string_view text) override;
  void write_plain(std::string_view text) override;
  bool shows_utf8() const override { return utf8_; }
  void write_ready(std::string_view text) override;
  void write_err(std::string_view text) override;
  bool flush() override;
  /// The width the terminal reports (TIOCGWINSZ); 0 off a terminal.
  int columns() override;

 private:
  void put(std::string_view text);
  // Sends out bytes already made fit for standard output.
  void put_ready();
  // Writes to standard output at once; a failure stays in failed_.
  void send(std::string_view text);

  // Into a pipe or a file standard output goes in blocks of this size.
  static constexpr std::size_t OUT_BLOCK = 256 * 1024;

  bool terminal_ = false;
  bool colour_ = false;  // colours and screen clearing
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
  bool make_directory(const std::string& name, std::string* error) override;
  bool remove_directory(const std::string& name, std::string* error) override;
  /// Nothing holds a file here: any name that exists can be renamed.
  bool can_rename(const std::string& name, std::string* error) override;
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  /// A name that cannot be looked at (a directory not searchable) is
  /// `other`, never `none`: the run must not take it for a free name.
  EntryKind entry_kind(const std::string& name) override;
  std::optional<FileInfo> entry_owner(const std::string& name) override;
  void give_new_entries_to(const FileInfo& model) override;
  std::optional<FileIdentity> directory_identity(const std::string& directory) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& directory) override;
  bool directory_writable(const std::string& directory, std::string* error) override;
  /// An advisory lock (flock) on the directory itself, held by a descriptor
  /// kept open until this platform is destroyed or the process ends.
  bool lock_directory(const std::string& directory, std::string* error) override;
  std::string current_directory() override;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { fixed_clock_ = reading; }
  LocalTime read_host_clock() override;
  std::int64_t read_host_clock_utc() override;
  LocalTime local_time_at(std::int64_t utc_seconds) override;
  /// realpath(3).
  std::optional<std::string> real_path(const std::string& name) override;
  /// sigprocmask: the signals are blocked, not handled.
  void hold_stop_signals() override;
  bool stop_signal_waiting() override;
  std::optional<StopSignal> waiting_stop_signal() override;
  void release_stop_signals() override;
  Console& console() override { return console_; }

 private:
  PosixConsole console_;
  std::optional<LocalTime> fixed_clock_;
  std::vector<int> locks_;  // descriptors holding the directory locks
  std::optional<FileInfo> new_owner_;  // given to what the process makes, as root
  /// Gives `fd`, just made, to new_owner_ where the process may.
  bool give_away(int fd);
};
