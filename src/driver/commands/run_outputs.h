// What a run writes: the rewritten user files, the two bulletins and
// RATIO.LOG, each under a draft name of its own (USERS.BA$, talmer.as$, ...).
// They are created only once every check of the start has passed, always as
// new files of the run's own (never through a link, never into a file
// another name shares); each user the pass hands over is written to them,
// and at the end they are completed, put safely on the disk and closed
// before anything is renamed. The swap's journal then names them into
// place, so a run that stops before leaves the previous backups, bulletins
// and log as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/commands/digesting_file.h"
#include "driver/commands/run_start.h"
#include "driver/commands/user_pass.h"
#include "platform/out_stream.h"
#include "platform/platform.h"
#include "reports/console_listing.h"

class RunOutputs : public PassSink {
 public:
  /// Creates the run's files and writes the headers of the reports. On a
  /// failure reports it ("Unable to open USERS.BAK: ...") and gives
  /// nothing; the files created so far are closed, left as they are.
  static std::unique_ptr<RunOutputs> create(Platform& platform, const RunStart& start);
  ~RunOutputs() override { (void)close(); }

  /// The run's side of the pass: the user's records and report lines.
  /// Stops the pass at the first write that fails.
  bool take(std::uint64_t number, std::string_view name, const UserRecord& before,
            const UserEntry& entry, const Assessment& assessment) override;

  /// After a pass that went through: writes the trailers, writes out and
  /// syncs the rewritten user files, and closes every file. Gives the
  /// failure text (lines beginning with a line feed) when anything of it,
  /// or any write of the pass, failed.
  std::optional<std::string> finish();

  /// Closes every file; gives the first close that failed.
  std::optional<std::string> close();

  /// The reports' drafts and the names they take when complete.
  std::vector<std::pair<std::string, std::string>> report_moves() const;

  /// Removes every draft (closing every file first).
  void remove_drafts();

  /// After a run that stops: every draft is removed, and the sysop is told
  /// that nothing was changed.
  std::string abandon();

  /// The first write that failed, if one did, or the stop signal that
  /// stopped the pass.
  std::optional<std::string> write_failure() const;

  /// What went into rewritten user file `i` (USERS, LASTREAD, COMBINED).
  FileDigest written(std::size_t i) const { return files_[i].digest->digest(); }

 private:
  struct OutputFile {
    std::string label;  // the name its messages use
    std::string name;   // the name it is written under
    std::string final_name;  // for a report: the name it takes when complete
    std::unique_ptr<File> file;
    std::unique_ptr<DigestingFile> digest;  // for a rewritten user file
    std::unique_ptr<OutStream> stream;
  };

  RunOutputs(Platform& platform, const RunStart& start) : platform_(platform), start_(start) {}
  bool create_all();
  OutStream* create_file(const std::string& name, const std::string& label,
                         OutStream::Form form, const FileInfo* model = nullptr);
  OutStream* create_report(const std::string& directory, const char* draft, const char* name,
                           const char* label);

  Platform& platform_;
  const RunStart& start_;
  std::vector<OutputFile> files_;
  OutStream* bak_[3] = {nullptr, nullptr, nullptr};
  OutStream* asc_ = nullptr;
  OutStream* ans_ = nullptr;
  OutStream* log_ = nullptr;
  ListingState listing_;
  std::uint64_t taken_ = 0;
  bool signalled_ = false;  // a stop signal came during the pass
  std::string name_buffer_;  // a name with its escapes replaced, when it has any
};
