// The real platform on Windows: Win32 files made anew and never through a
// reparse point, the non-replacing rename of MoveFileExW, a lock file that
// dies with the process, the local clock, and the console window (or a
// file or pipe) as the console. Calls that another program can make fail
// for a moment (a virus scanner or an indexer holding a file just written)
// are tried again a few times before their failure stands.
//
// Each file operation the program needs is one method here over one Win32
// call or a few; a new one takes its place beside them, built and tested
// under wine with the rest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows/windows_console.h"

/// The name of the lock file that one run keeps open in its directory.
constexpr const char* WINDOWS_LOCK_NAME = "MAINT.LCK";

class WindowsPlatform : public Platform {
 public:
  WindowsPlatform() = default;
  WindowsPlatform(const WindowsPlatform&) = delete;
  WindowsPlatform& operator=(const WindowsPlatform&) = delete;
  /// Closes the lock files, which Windows then deletes.
  ~WindowsPlatform() override;

  /// Shares reading, writing and deleting, so that the BBS in its emulator
  /// is never kept from its own file by the run's reading of it.
  std::unique_ptr<File> open_read(const std::string& name, std::string* error) override;
  /// CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT, after the old name is
  /// deleted: a symbolic link or a junction is removed as a name and never
  /// followed, and anything that takes the name again in between makes the
  /// create fail rather than write through it.
  std::unique_ptr<File> create(const std::string& name, std::string* error) override;
  /// MoveFileExW with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH.
  bool rename_replacing(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool remove(const std::string& name, std::string* error) override;
  /// MoveFileExW with MOVEFILE_WRITE_THROUGH and without
  /// MOVEFILE_REPLACE_EXISTING: Windows itself refuses an existing target.
  bool rename_noreplace(const std::string& from, const std::string& to,
                        std::string* error) override;
  /// CreateDirectoryW: the new directory takes its access rights from its
  /// parent. Fails on any name that stands already.
  bool make_directory(const std::string& name, std::string* error) override;
  /// RemoveDirectoryW of an empty directory, never of a link.
  bool remove_directory(const std::string& name, std::string* error) override;
  /// Opens the name for delete access, sharing everything, as a rename
  /// needs it: a file another program has open without sharing its
  /// deletion cannot be renamed, and this sees it first.
  bool can_rename(const std::string& name, std::string* error) override;
  /// Windows has no sync of a directory's names: MOVEFILE_WRITE_THROUGH
  /// makes each rename durable when it returns. Succeeds, doing nothing.
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  /// Any reparse point (a symbolic link, a junction) is a `link`.
  EntryKind entry_kind(const std::string& name) override;
  std::optional<FileInfo> entry_owner(const std::string& name) override;
  void give_new_entries_to(const FileInfo& model) override;
  std::optional<FileIdentity> directory_identity(const std::string& directory) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& directory) override;
  /// The directory exists and is one; whether a file may be made there is
  /// the directory's access rights' to say, which the creates then meet.
  bool directory_writable(const std::string& directory, std::string* error) override;
  /// MAINT.LCK in the directory, opened without sharing and deleted by
  /// Windows when the process ends, however it ends. A name that stands
  /// there as anything but a file (a link, a directory) is refused; a file
  /// left by a power cut is taken over.
  bool lock_directory(const std::string& directory, std::string* error) override;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { fixed_clock_ = reading; }
  /// GetLocalTime: the system's clock in its own time zone.
  LocalTime read_host_clock() override;
  std::int64_t read_host_clock_utc() override;
  LocalTime local_time_at(std::int64_t utc_seconds) override;
  /// GetCurrentDirectoryW, as Windows writes it ("D:\\DOSBOX\\C\\BBS").
  std::string current_directory() override;
  /// GetFinalPathNameByHandleW of the name opened (links followed), in the
  /// program's form: "D:/DOSBOX/C/BBS", a drive's root "D:", a share's
  /// "//server/bbs/...".
  std::optional<std::string> real_path(const std::string& name) override;
  /// A console control handler that keeps Ctrl-C, Ctrl-Break and the
  /// console's close waiting (the close for as long as Windows allows).
  void hold_stop_signals() override;
  bool stop_signal_waiting() override;
  std::optional<StopSignal> waiting_stop_signal() override;
  void release_stop_signals() override;
  Console& console() override { return console_; }

 private:
  WindowsConsole console_;
  std::optional<LocalTime> fixed_clock_;
  std::vector<void*> locks_;  // handles of the lock files
};
