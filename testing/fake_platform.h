// An in-memory platform for tests: a map of file names to bytes, a fixed
// clock, a console that records what was shown, and named failures to
// inject. It is strict: a rename that would replace a file fails as the real
// one does, and anything that would write a .BBS file is recorded as a
// violation, since the BBS's own files may change only through renames.
//
// It can also cut the power, to show what of a run would survive on a real
// disk. What a program reads back is what it wrote; what the disk keeps
// through a power cut is less, and two things are kept apart:
//
//  - A file's data is kept as it stood at its last successful File::sync().
//    A file put in place by add_file() counts as on the disk as it is (it
//    was there before the run). Writing to a file, or emptying it by
//    creating it anew, changes only what is read back until it is synced:
//    the power cut takes the file back to its last synced bytes, or to the
//    bytes it held when it was added when it was never synced. A file made
//    under a new name and never synced comes back empty, when its name
//    comes back at all.
//  - A change to the names (a create, a rename, a removal, a directory
//    made or removed) is kept only when every directory it touches was
//    synced (sync_directory()) after it: a name's directory is what
//    precedes its last '/', names with none are in ".", and a new or
//    removed directory touches its parent. Names added by add_file() and
//    the like count as kept. A rename from one directory to another is
//    thus kept only once both were synced; until then the file comes back
//    under its old name. The disk keeps changes in their order: a change
//    that was lost takes every later change to the same names with it. A
//    directory that does not come back takes the files in it.
//
// power_cut() can come at any time: after stop_at_call() ended the process
// in the middle of a run, or after a run that returned. The process's files
// are gone with it: a File opened before the cut takes no further call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

/// Thrown by the fake when the test asked the process to stop at a given
/// operation, as if it were killed there; power_cut() then leaves the disk
/// as a power failure at that point would.
struct ProcessStopped {};

/// One file's bytes, shared by its names and open Files (fake_platform.cpp).
struct FakeStoredFile;

class FakeConsole : public Console {
 public:
  void clear_screen() override;
  void set_text_colour(int colour) override;
  void set_text_attribute(int attribute) override;
  void write_coloured(std::string_view text) override;
  void write_out(std::string_view text) override;
  void write_shown(std::string_view text) override;
  /// As a pipe under the C locale: control bytes shown as '?'.
  bool shows_utf8() const override { return false; }
  void write_ready(std::string_view text) override { write_coloured(text); }
  void write_err(std::string_view text) override;
  bool flush() override { return true; }
  int columns() override { return columns_; }

  /// The terminal's width columns() gives: 0, no terminal, unless a test
  /// stands the console on a terminal of some width.
  int columns_ = 0;
  /// Everything shown, in order, as plain bytes: what a pipe would receive.
  std::string out;
  /// The error stream.
  std::string err;
  /// The screen with its controls marked: "<clear>", "<colour 3>",
  /// "<attribute 31>", then text.
  std::string screen;
};

class FakePlatform : public Platform {
 public:
  /// What an injected failure does.
  enum class Failure {
    error,        // the call fails and changes nothing
    short_write,  // a write puts out half of its block, then fails
  };

  // -- the file system --
  void add_file(const std::string& name, std::string bytes);
  /// A second name for the file `existing`: both share one file's bytes.
  void add_hard_link(const std::string& name, const std::string& existing);
  /// A symbolic link to `target` (which need not exist).
  void add_symlink(const std::string& name, const std::string& target);
  /// What a DOS program can do between a check and the step after it:
  /// `directory` is renamed to `moved_to`, and a link to `target` put
  /// under its old name. As on the real system, every call that would
  /// pass through the link fails ("Too many levels of symbolic links").
  void swap_in_link(const std::string& directory, const std::string& moved_to,
                    const std::string& target);
  /// A FIFO or a device: it exists, but is no regular file.
  void add_special(const std::string& name);
  void add_directory(const std::string& name);
  /// Files cannot be created in this directory ("." for the current one).
  void make_read_only(const std::string& directory);
  /// The permission bits, owner and group of a file (0644, 1000, 1000 by
  /// default), as File::info() gives them.
  void set_owner_and_mode(const std::string& name, const FileInfo& info);
  FileInfo owner_and_mode(const std::string& name) const;
  /// Whether `name` is a symbolic link, and to what.
  std::optional<std::string> symlink_target(const std::string& name) const;
  bool exists(const std::string& name) const;
  /// The bytes of a file; empty when there is none.
  std::string contents(const std::string& name) const;
  std::vector<std::string> file_names() const;

  // -- the clock --
  /// The run's clock: what read_clock() gives, and what set_clock() (the
  /// sysop's --now) stands.
  LocalTime clock;
  int clock_reads = 0;
  /// The host's own clock, which set_clock() leaves alone, as the local
  /// time of the zone below.
  LocalTime host_clock{2026, 12, 20, 0, 4, 30, 0};
  /// The zone: seconds east of UTC at a given UTC instant (a constant
  /// unless a test gives it daylight saving time), and the host's clock in
  /// UTC when a test sets it (else host_clock in the zone's offset of now).
  std::function<int(std::int64_t)> zone_offset = [](std::int64_t) { return 0; };
  std::optional<std::int64_t> host_clock_utc;

  // -- injected failures --
  /// Opening or creating this file fails with this text.
  void fail_open(const std::string& name, const std::string& error);
  /// Renaming `from` fails with this text.
  void fail_rename(const std::string& from, const std::string& error);
  /// Another program holds this file open, as on Windows: can_rename()
  /// and rename_noreplace() of it fail with this text.
  void hold(const std::string& name, const std::string& error);
  /// The n-th fallible call (counting from 1) fails.
  void fail_call(long n, Failure failure = Failure::error);
  /// Another run holds the directory's lock.
  bool lock_held_elsewhere = false;
  /// The file system cannot refuse to replace by itself: rename_noreplace
  /// looks at the target first, as one fallible call, then renames.
  bool without_noreplace_flag = false;
  /// The process stops (ProcessStopped is thrown) just before the n-th
  /// fallible call (counting from 1).
  void stop_at_call(long n) { stop_at_ = n; }
  /// Fallible calls made so far: open, create, read, write, seek, sync,
  /// close, rename, directory sync.
  long calls() const { return calls_; }
  /// Names of the fallible calls in order, "write USERS.BAK" and so on.
  const std::vector<std::string>& call_log() const { return call_log_; }
  /// What the program did that it must never do (a .BBS file written, a
  /// rename or removal while a journal is there with the stop signals not
  /// held).
  const std::vector<std::string>& violations() const { return violations_; }
  /// Names of the files that are open now.
  std::vector<std::string> open_files() const;

  // -- another program at work --
  /// Just before the n-th fallible call, `change` is made to the files, as
  /// another program at work in the directory would make it.
  void at_call(long n, std::function<void(FakePlatform&)> change) { changes_[n] = std::move(change); }
  /// `bytes` appended to `name` in place, as a BBS writing its file would:
  /// the same file, its times changed.
  void append_in_place(const std::string& name, const std::string& bytes);
  /// The file `name` names now, as another program that opened it holds
  /// it: the same file whatever names it is given later.
  using HeldFile = std::shared_ptr<FakeStoredFile>;
  HeldFile file_named(const std::string& name) const;
  /// `bytes` appended to `file` by the program that holds it open (a DOS
  /// program writing a record), under whatever name it has now.
  void append_to(const HeldFile& file, const std::string& bytes);
  /// `name`'s bytes rewritten in place: the same file and size, its times
  /// changed.
  void rewrite_in_place(const std::string& name, const std::string& bytes);

  // -- signals --
  /// A stop signal comes just before the n-th fallible call; while they
  /// are held it waits, otherwise the process stops there (ProcessStopped).
  void signal_at_call(long n) { signal_at_ = n; }
  bool signals_held = false;
  bool signal_waiting = false;
  /// The signal that waits, as the system would name it and end with.
  std::string signal_name = "SIGTERM";
  int signal_status = 128 + 15;
  /// Whether the process ended by a signal released at its end.
  bool ended_by_signal = false;

  // -- the power --
  /// The power goes out and comes back: every file's data and every
  /// directory's names go back to what was last made durable (see the top
  /// of this file), and every File still open is dead.
  void power_cut();
  /// Power cuts so far; a File opened before the latest one is dead.
  long power_cuts() const { return power_cuts_; }

  // -- Platform --
  std::unique_ptr<File> open_read(const std::string& name, std::string* error) override;
  std::unique_ptr<File> create(const std::string& name, std::string* error) override;
  bool rename_replacing(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool remove(const std::string& name, std::string* error) override;
  bool rename_noreplace(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool make_directory(const std::string& name, std::string* error) override;
  bool remove_directory(const std::string& name, std::string* error) override;
  /// Not a fallible call: it changes nothing.
  bool can_rename(const std::string& name, std::string* error) override;
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  EntryKind entry_kind(const std::string& name) override;
  std::optional<FileInfo> entry_owner(const std::string& name) override;
  void give_new_entries_to(const FileInfo& model) override;
  /// Whether the process may give what it makes away, as root may.
  bool as_root = false;
  /// The owner and group `entry_owner` gives for a directory.
  void set_directory_owner(const std::string& directory, const FileInfo& info);
  /// The directory's real_path, when it is a directory reached through no
  /// link: two names of one real path are the same directory.
  std::optional<FileIdentity> directory_identity(const std::string& directory) override;
  std::optional<std::vector<std::string>> list_directory(const std::string& directory) override;
  bool directory_writable(const std::string& directory, std::string* error) override;
  bool lock_directory(const std::string& directory, std::string* error) override;
  /// The fake has one directory to run in: a directory that exists (or
  /// ".") is noted in `changed_to` and the names stay as they are; any
  /// other name fails, as the system's call does.
  bool change_directory(const std::string& directory, std::string* error) override;
  std::vector<std::string> changed_to;
  /// Whether the run took the directory's lock.
  bool locked = false;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { clock = reading; }
  LocalTime read_host_clock() override {
    return host_clock_utc ? local_time_at(*host_clock_utc) : host_clock;
  }
  std::int64_t read_host_clock_utc() override;
  LocalTime local_time_at(std::int64_t utc_seconds) override;
  /// The path a test put in `real_paths` for `name`, else, when it exists,
  /// the name under /bbs, the directory the program runs in: the fake has
  /// no links between directories.
  std::optional<std::string> real_path(const std::string& name) override;
  std::map<std::string, std::string> real_paths;
  void hold_stop_signals() override { signals_held = true; }
  bool stop_signal_waiting() override { return signal_waiting; }
  std::optional<StopSignal> waiting_stop_signal() override {
    if (!signal_waiting) return std::nullopt;
    return StopSignal{signal_name, signal_status};
  }
  void release_stop_signals() override;
  Console& console() override { return console_; }
  FakeConsole& fake_console() { return console_; }

  /// Counts one fallible call; returns the failure to inject, if any.
  /// Used by the fake's files; throws ProcessStopped at the stop point.
  std::optional<Failure> enter(const std::string& what);
  /// A new file's identity.
  std::uint64_t new_inode() { return next_inode_++; }
  void note_open(const std::string& name, int delta);
  void note_violation(const std::string& what) { violations_.push_back(what); }

 private:
  bool directory_exists_for(const std::string& name) const;
  // Whether a directory on the way to `name` is a link: every call through
  // one fails, as the platform's walk without links makes it.
  bool link_on_way(const std::string& name) const;
  bool refuse_link_on_way(const std::string& name, std::string* error) const;
  // Whether the directory and every one above it are in `directories`.
  static bool reachable(const std::string& directory, const std::set<std::string>& directories);
  // The directory a name is in, "" for the current one.
  static std::string directory_of_name(const std::string& name);
  bool is_directory(const std::string& name) const;
  bool fail_injected(const std::string& what, const std::string& name, std::string* error);
  void check_signals_held(const std::string& what);
  // One change to the names on the disk: kept through a power cut only
  // when every directory it touches was synced after it.
  struct NameChange {
    enum Kind { put, erase, rename, make_directory, remove_directory } kind;
    std::string from, to;  // `from` alone for put, erase and the directories
    std::shared_ptr<FakeStoredFile> file;  // for put
    long sequence = 0;
    bool always = false;  // put in place by the test: on the disk already
  };
  void note(NameChange change);
  bool kept(const NameChange& change) const;

  // The names as the program sees them, and as the disk would keep them.
  std::map<std::string, std::shared_ptr<FakeStoredFile>> files_;
  // What the disk held at the last power cut (or the start), and the name
  // changes since, with the time of each directory's last sync.
  std::map<std::string, std::shared_ptr<FakeStoredFile>> durable_files_;
  std::set<std::string> directories_;
  std::map<std::string, FileInfo> directory_owners_;  // as root made them, or a test set them
  std::optional<FileInfo> new_owner_;
  std::set<std::string> durable_directories_;
  std::vector<NameChange> name_changes_;
  std::map<std::string, long> last_sync_;
  long change_clock_ = 0;
  std::set<std::string> read_only_directories_;
  std::map<std::string, std::string> symlinks_;
  std::set<std::string> specials_;
  std::map<std::string, std::string> open_failures_;
  std::map<std::string, std::string> rename_failures_;
  std::map<std::string, std::string> held_;
  std::map<long, Failure> call_failures_;
  std::map<std::string, int> open_counts_;
  long stop_at_ = 0;
  long signal_at_ = 0;
  std::map<long, std::function<void(FakePlatform&)>> changes_;
  std::uint64_t next_inode_ = 1;
  long calls_ = 0;
  long power_cuts_ = 0;
  std::vector<std::string> call_log_;
  std::vector<std::string> violations_;
  FakeConsole console_;
};
