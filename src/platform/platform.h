// The platform: everything the maintenance run needs from the operating
// system, behind one interface that the run is handed. Files, the
// non-replacing rename, the clock and the console all go through here, so
// that tests can put an in-memory file system with a fixed clock and
// injected failures in place of the real one (see fake_platform.h).
//
// Nothing here buffers or formats: the run wraps files in InStream and
// OutStream (in_stream.h, out_stream.h), and the reports write to those.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a name stands for in a directory, a symbolic link not followed.
enum class EntryKind { none, file, directory, link, other };

/// Which file or directory a name stands for: the same pair is the same
/// one, whatever the name it was reached by.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// What the run needs to know of an open file.
struct FileInfo {
  bool regular = false;    // a plain file: not a FIFO, a device or a directory
  std::uint64_t size = 0;  // bytes
  std::uint32_t mode = 0;  // permission bits (0660)
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t attributes = 0;  // Windows' file attributes (hidden, system, archive); 0 elsewhere
  // Which file it is, and when its bytes and its entry last changed, to see
  // that nobody wrote it while the run read it. Times are coarse on some
  // file systems; the size and the identity do not depend on them.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
};

/// One open file. Every operation reports whether it fully succeeded and,
/// when it did not, leaves the system's reason in error().
class File {
 public:
  virtual ~File() = default;

  /// Reads up to `size` bytes into `buffer`. Sets `*got` to the number of
  /// bytes read, which is less than `size` only at the end of the file.
  /// Returns false on a read error (not at the end of the file).
  [[nodiscard]] virtual bool read(void* buffer, std::size_t size, std::size_t* got) = 0;

  /// Moves on over up to `size` bytes that nobody looks at, as read() reads
  /// them: `*got` is less than `size` only at the end of the file, and
  /// false is a failure. `room` holds `size` bytes the file may read them
  /// into, as this one does; a file that knows its end from its size may
  /// only move on (the preview passes over the companion files so).
  [[nodiscard]] virtual bool skip(void* room, std::size_t size, std::size_t* got) {
    return read(room, size, got);
  }

  /// Hands every byte from the file's position to its end to `take`, a
  /// piece at a time, the position then at the end. The POSIX file reads
  /// pieces of a size that stays in the processor's cache while `take`
  /// hashes them (bench/README.md), and a plain file that ends before the
  /// size it had when the reading began (cut short meanwhile) is a read
  /// error. False on a read error (error() tells why), `take` perhaps
  /// having had some of the bytes.
  [[nodiscard]] virtual bool read_all(const std::function<void(const void*, std::size_t)>& take) {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
      std::size_t got = 0;
      if (!read(buffer.data(), buffer.size(), &got)) return false;
      if (got == 0) return true;
      take(buffer.data(), got);
    }
  }

  /// Writes the whole block. Returns false when not all of it was written
  /// (a full disk, say); error() then tells why.
  [[nodiscard]] virtual bool write(const void* buffer, std::size_t size) = 0;

  /// Positions the file at an absolute offset from its start.
  [[nodiscard]] virtual bool seek(std::uint64_t offset) = 0;

  /// Forces what was written to stable storage.
  [[nodiscard]] virtual bool sync() = 0;

  /// What the open file is (read from the open file itself, so it is the
  /// file the run reads, whatever the name now stands for).
  [[nodiscard]] virtual bool info(FileInfo* out) = 0;

  /// Gives this file, just created by the run, the permission bits of
  /// `model` and, where the process may (it runs as root), its owner and
  /// group; a process that is not root keeps itself as the owner and sets
  /// the group when it differs. On Windows, where the access rights come
  /// from the directory, it keeps the model's hidden, system and archive
  /// attributes instead. Fails, with error(), when any of it fails.
  [[nodiscard]] virtual bool take_owner_and_mode(const FileInfo& model) = 0;

  /// Closes the file; a later close does nothing and returns true. A file
  /// whose close failed must not be trusted to hold what was written.
  [[nodiscard]] virtual bool close() = 0;

  /// The system's text for the last failure of this file.
  virtual std::string error() const = 0;
};

/// The local calendar date and time of one clock reading.
struct LocalTime {
  int year = 0;     // full year, 1990
  int month = 0;    // 1 to 12
  int day = 0;      // day of the month, 1 to 31
  int weekday = 0;  // 0 Sunday to 6 Saturday
  int hour = 0;     // 0 to 23
  int minute = 0;
  int second = 0;
};

/// The text console: the screen the BBS's sysop watches, or the pipe or
/// file he sends it to. Text written here is code page 437 as the BBS
/// stores it, and goes out as the sysop's locale reads text: under a UTF-8
/// locale as the Unicode characters code page 437 stands for (box
/// characters, accented names), on a terminal or not; under any other
/// locale as the bytes are stored. The error stream follows the same rule.
/// Colours and screen clearing go to a terminal only, and never when
/// NO_COLOR is set to a non-empty value. Standard output and the coloured
/// text share one ordered stream, so nothing written to standard output is
/// held back behind a later coloured write; the error stream is written at
/// once, after whatever standard output holds.
class Console {
 public:
  virtual ~Console() = default;

  /// Clears the screen (only on a terminal, and not under NO_COLOR).
  virtual void clear_screen() = 0;
  /// Sets the text foreground from the PC palette (2 green, 3 cyan),
  /// keeping the background (only on a terminal, and not under NO_COLOR).
  virtual void set_text_colour(int colour) = 0;
  /// Sets the whole PC character attribute: low four bits foreground,
  /// next three bits background (31 is bright white on blue); only on a
  /// terminal, and not under NO_COLOR.
  virtual void set_text_attribute(int attribute) = 0;
  /// Writes text at the cursor in the current colour.
  virtual void write_coloured(std::string_view text) = 0;
  /// Writes text that comes from the BBS's files (a caller's name) at the
  /// cursor in the current colour: its control bytes are shown, never
  /// obeyed by the terminal (as their code page 437 glyphs under a UTF-8
  /// locale, as '?' under any other).
  virtual void write_shown(std::string_view text) = 0;
  /// Writes text to standard output.
  virtual void write_out(std::string_view text) = 0;
  /// Writes text the program made itself of printable ASCII and line feeds
  /// alone (digits, words, blanks) to standard output, as write_out does;
  /// a console may send it on as it stands, with nothing to convert.
  virtual void write_plain(std::string_view text) { write_out(text); }
  /// Whether write_shown shows text from the BBS's files in UTF-8 here: the
  /// `utf8` it hands append_shown (shown_text.h).
  virtual bool shows_utf8() const = 0;
  /// Writes text made ready for standard output: the program's own
  /// printable ASCII and line feeds, and text from the BBS's files already
  /// as put_shown (shown_text.h) makes it with shows_utf8(). It goes out as
  /// write_plain and write_shown, one after the other, would send it; a
  /// caller that makes many lines at once hands them over in one block.
  virtual void write_ready(std::string_view text) = 0;
  /// Writes text to the error stream.
  virtual void write_err(std::string_view text) = 0;
  /// Pushes out whatever standard output still holds; false when that
  /// failed (a closed pipe, a full disk).
  [[nodiscard]] virtual bool flush() = 0;
  /// The terminal's width in columns, 0 when standard output is no terminal
  /// (or the terminal does not tell its width).
  virtual int columns() = 0;
};

/// A stop signal that came while the stop signals were held.
struct StopSignal {
  std::string name;
  int status = 0;
};

/// The whole operating system as the run sees it.
///
/// Every call that takes a path reaches it one directory at a time, from
/// the current directory (or the root, for an absolute path), opening each
/// directory on the way without following a link: a link where a
/// directory should be fails the call ("a symbolic link stands where a
/// directory should be..."), so that a link a DOS program puts in place of
/// a directory, even between a check and the step after it, never leads a
/// step elsewhere. Only real_path() follows links.
class Platform {
 public:
  virtual ~Platform() = default;

  /// Opens an existing regular file for binary reading, never through a
  /// link: a symbolic link under the name is refused ("a symbolic link,
  /// which the program never reads through").
  /// Opening never blocks: a FIFO, a device or a directory is refused
  /// ("Not a regular file", "Is a directory"). Returns null and sets
  /// `*error` to the system's text when it cannot be opened.
  [[nodiscard]] virtual std::unique_ptr<File> open_read(const std::string& name,
                                                        std::string* error) = 0;

  /// Creates a new, empty file under `name` for writing. Whatever file or
  /// symbolic link stood under that name is removed first, as a name only:
  /// what it held or pointed to is never written, emptied or followed (a
  /// hard link's other names keep their bytes). Fails on a directory, and
  /// when the new file cannot be made; returns null and sets `*error`.
  [[nodiscard]] virtual std::unique_ptr<File> create(const std::string& name,
                                                     std::string* error) = 0;

  /// Gives file `from` the name `to`, replacing the file or link that stood
  /// there (never a directory) in one step: a reader sees the old file or
  /// the new one, never neither. For the reports, which a run writes under
  /// a name of their own first. `to` may be in another directory of the
  /// same file system (see rename_noreplace).
  [[nodiscard]] virtual bool rename_replacing(const std::string& from, const std::string& to,
                                              std::string* error) = 0;

  /// Removes the name of a file or link (never a directory). Removing a
  /// name that does not exist succeeds.
  [[nodiscard]] virtual bool remove(const std::string& name, std::string* error) = 0;

  /// Gives file `from` the name `to`. Fails and changes nothing when `from`
  /// does not exist or `to` already exists: it never replaces a file. On a
  /// file system that cannot refuse to replace by itself, the target is
  /// seen to be free first and then renamed in one step; the directory
  /// lock keeps another run from taking the name in between.
  ///
  /// `to` may be in another directory than `from` (a version moving into
  /// the store of earlier versions): the move survives a power failure
  /// only once both directories are synced; until then the file may come
  /// back under its old name. Between two file systems no rename is made:
  /// it fails, changing nothing, and the caller copies instead.
  [[nodiscard]] virtual bool rename_noreplace(const std::string& from, const std::string& to,
                                std::string* error) = 0;

  /// Makes a new, empty directory. Fails, changing nothing, when anything
  /// at all stands under the name (a directory too) or its parent does not
  /// exist. The new directory survives a power failure only once its
  /// parent is synced (sync_directory of the parent).
  [[nodiscard]] virtual bool make_directory(const std::string& name, std::string* error) = 0;

  /// Removes an empty directory (never a link, never one that holds a
  /// name). The removal survives a power failure once the parent is synced.
  [[nodiscard]] virtual bool remove_directory(const std::string& name, std::string* error) = 0;

  /// Whether the file or link `name` could be renamed now; changes nothing.
  /// Where a file that another program holds open cannot be renamed (on
  /// Windows: the BBS in its emulator, a virus scanner), a swap must see
  /// that before its first rename rather than be cut by it halfway. Fails,
  /// with `*error`, when the name does not exist or is held.
  [[nodiscard]] virtual bool can_rename(const std::string& name, std::string* error) = 0;

  /// Forces the directory's entries (after renames) to stable storage.
  [[nodiscard]] virtual bool sync_directory(const std::string& directory,
                              std::string* error) = 0;

  /// The size of a regular file, or nothing when there is none by that
  /// name (a link is none). Changes nothing; used to look for traces of an interrupted run.
  [[nodiscard]] virtual std::optional<std::uint64_t> file_size(const std::string& name) = 0;

  /// What `name` stands for, a link not followed; `other` when a link
  /// stands where a directory should be on the way. Changes nothing.
  [[nodiscard]] virtual EntryKind entry_kind(const std::string& name) = 0;

  /// The permission bits, owner and group of `name` itself (a link not
  /// followed), as `File::info` gives them; nothing when it cannot be
  /// looked at. Changes nothing.
  [[nodiscard]] virtual std::optional<FileInfo> entry_owner(const std::string& name) = 0;

  /// From now on every file that `create` makes and every directory that
  /// `make_directory` makes takes the owner and group of `model` (the
  /// BBS's USERS.BBS), set through its own descriptor, when the process may
  /// give files away (root on POSIX): what root makes in the BBS's
  /// directories, the BBS's account can replace. Elsewhere, and on
  /// Windows, where a new file takes its folder's permissions, nothing
  /// changes.
  virtual void give_new_entries_to(const FileInfo& model) = 0;

  /// The names in a directory ("." the current one), without "." and "..",
  /// in no given order; nothing when it cannot be read.
  [[nodiscard]] virtual std::optional<std::vector<std::string>> list_directory(
      const std::string& directory) = 0;

  /// Which directory `directory` is ("." the current one), each directory
  /// on the way opened without following a link; nothing when it is no
  /// directory reached so. Changes nothing. Used to see that a directory a
  /// journal names is the very one the command finds for its bulletins.
  [[nodiscard]] virtual std::optional<FileIdentity> directory_identity(
      const std::string& directory) = 0;

  /// The absolute name of the current directory, for the messages that say
  /// where the program looked for the BBS's files; empty when it cannot be
  /// told.
  virtual std::string current_directory() { return std::string(); }

  /// Whether the run may create files in `directory` ("." the current
  /// one): it exists, is a directory, and may be written. Sets `*error` to
  /// the system's text when not.
  [[nodiscard]] virtual bool directory_writable(const std::string& directory,
                                                std::string* error) = 0;

  /// Takes the one-run-at-a-time lock on `directory` for the rest of the
  /// process's life. Fails at once, changing nothing, when another process
  /// holds it (`*error` then says so), or when the lock cannot be taken.
  /// The lock dies with the process and leaves nothing behind.
  [[nodiscard]] virtual bool lock_directory(const std::string& directory,
                                            std::string* error) = 0;

  /// Reads the clock and gives the local calendar date and time.
  virtual LocalTime read_clock() = 0;

  /// Stands the clock at `reading`: every later read_clock() gives it. The
  /// sysop's --now comes in here, so the run itself reads the clock as
  /// always.
  virtual void set_clock(const LocalTime& reading) = 0;

  /// The host's own clock, whatever set_clock() stood the run's clock at:
  /// what a wrong --now cannot change (the dates of the stored versions,
  /// the check that the clock did not go back).
  virtual LocalTime read_host_clock() = 0;
  /// The same clock as seconds of UTC since 1970-01-01T00:00:00Z: what no
  /// change of daylight saving time or of the zone moves.
  virtual std::int64_t read_host_clock_utc() = 0;
  /// The local date and time, in the host's zone, of that many seconds of
  /// UTC since the epoch.
  virtual LocalTime local_time_at(std::int64_t utc_seconds) = 0;
  /// The absolute path of the directory or file `name` stands for, every
  /// link on the way followed, "." and ".." taken out; nothing when it does
  /// not exist. Changes nothing. Used to see that a path from a BBS file
  /// stays inside its drive.
  [[nodiscard]] virtual std::optional<std::string> real_path(const std::string& name) = 0;

  /// Holds back the signals that ask the process to stop (SIGINT, SIGTERM,
  /// SIGHUP and SIGQUIT; Ctrl-C and the console's close on Windows): one
  /// that comes stays waiting until release_stop_signals().
  virtual void hold_stop_signals() = 0;
  /// Whether such a signal came while they were held.
  [[nodiscard]] virtual bool stop_signal_waiting() = 0;
  /// The signal that is waiting, if one is: its name as the sysop knows it
  /// ("SIGTERM", "Ctrl-C") and the exit status the process will end with
  /// when it is let through (128 and its number on POSIX; the system's
  /// STATUS_CONTROL_C_EXIT on Windows, read as a signed number as a batch
  /// file's %errorlevel% reads it).
  [[nodiscard]] virtual std::optional<StopSignal> waiting_stop_signal() = 0;
  /// Lets them through again: one that is waiting now ends the process as
  /// it asks.
  virtual void release_stop_signals() = 0;

  virtual Console& console() = 0;
};
