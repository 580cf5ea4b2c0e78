// An in-memory platform for tests: a map of file names to bytes, a fixed
// clock, a console that records what was shown, and named failures to
// inject. It is strict: a rename that would replace a file fails as the real
// one does, and anything that would write a .BBS file is recorded as a
// violation, since the BBS's own files may change only through renames.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

/// Thrown by the fake when the test asked the process to stop at a given
/// operation, as if the power went out there.
struct ProcessStopped {};

class FakeConsole : public Console {
 public:
  void clear_screen() override;
  void set_text_colour(int colour) override;
  void set_text_attribute(int attribute) override;
  void write_coloured(std::string_view text) override;
  void write_out(std::string_view text) override;
  void write_err(std::string_view text) override;
  bool flush() override { return true; }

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
  void add_directory(const std::string& name);
  bool exists(const std::string& name) const;
  /// The bytes of a file; empty when there is none.
  std::string contents(const std::string& name) const;
  std::vector<std::string> file_names() const;

  // -- the clock --
  LocalTime clock;
  int clock_reads = 0;

  // -- injected failures --
  /// Opening or creating this file fails with this text.
  void fail_open(const std::string& name, const std::string& error);
  /// Renaming `from` fails with this text.
  void fail_rename(const std::string& from, const std::string& error);
  /// The n-th fallible call (counting from 1) fails.
  void fail_call(long n, Failure failure = Failure::error);
  /// The process stops (ProcessStopped is thrown) just before the n-th
  /// fallible call (counting from 1).
  void stop_at_call(long n) { stop_at_ = n; }
  /// Fallible calls made so far: open, create, read, write, seek, sync,
  /// close, rename, directory sync.
  long calls() const { return calls_; }
  /// Names of the fallible calls in order, "write USERS.BAK" and so on.
  const std::vector<std::string>& call_log() const { return call_log_; }
  /// What the program did that it must never do.
  const std::vector<std::string>& violations() const { return violations_; }
  /// Names of the files that are open now.
  std::vector<std::string> open_files() const;

  // -- Platform --
  std::unique_ptr<File> open_read(const std::string& name, std::string* error) override;
  std::unique_ptr<File> create(const std::string& name, std::string* error) override;
  bool rename_noreplace(const std::string& from, const std::string& to,
                        std::string* error) override;
  bool sync_directory(const std::string& directory, std::string* error) override;
  std::optional<std::uint64_t> file_size(const std::string& name) override;
  LocalTime read_clock() override;
  void set_clock(const LocalTime& reading) override { clock = reading; }
  Console& console() override { return console_; }
  FakeConsole& fake_console() { return console_; }

  /// Counts one fallible call; returns the failure to inject, if any.
  /// Used by the fake's files; throws ProcessStopped at the stop point.
  std::optional<Failure> enter(const std::string& what);
  void note_open(const std::string& name, int delta);
  void note_violation(const std::string& what) { violations_.push_back(what); }

 private:
  bool directory_exists_for(const std::string& name) const;

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> open_failures_;
  std::map<std::string, std::string> rename_failures_;
  std::map<long, Failure> call_failures_;
  std::map<std::string, int> open_counts_;
  long stop_at_ = 0;
  long calls_ = 0;
  std::vector<std::string> call_log_;
  std::vector<std::string> violations_;
  FakeConsole console_;
};
