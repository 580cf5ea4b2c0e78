// The run's files created (the .BAK files, the reports under draft names),
// each user written to them, completed, synced, closed; reports renamed in.
#include "driver/commands/run_outputs.h"

#include <vector>

#include "bbsdata/bbs_files.h"
#include "driver/commands/run_messages.h"
#include "reports/bulletin.h"
#include "reports/escape_free.h"
#include "reports/ratio_log.h"

OutStream* RunOutputs::create_file(const std::string& name, const std::string& label,
                                   OutStream::Form form, const FileInfo* model) {
  std::string error;
  std::unique_ptr<File> file = platform_.create(name, &error);
  // A rewritten user file takes the place of the BBS's: it gets its mode,
  // and its owner and group where the run may, before a byte goes in, so
  // the BBS can still write it and the passwords in it are never readable
  // by more accounts than before.
  if (file && model && !file->take_owner_and_mode(*model)) {
    error = "cannot give it the mode and owner of the file it replaces (" + file->error() +
            "); run as the BBS's account or as root";
    (void)file->close();
    file.reset();
    std::string ignored;
    (void)platform_.remove(name, &ignored);
  }
  if (!file) {
    platform_.console().write_err(open_failure_text(label, error));
    return nullptr;
  }
  // The rewritten user files of a large base go out in larger writes.
  const std::uint64_t expected = model ? model->size : 0;
  OutputFile out{label, name, std::string(), std::move(file), nullptr, nullptr};
  File* target = out.file.get();
  if (model) {
    out.digest = std::make_unique<DigestingFile>(*out.file);
    target = out.digest.get();
  }
  out.stream = std::make_unique<OutStream>(*target, form, OutStream::buffer_size_for(expected));
  files_.push_back(std::move(out));
  return files_.back().stream.get();
}

OutStream* RunOutputs::create_report(const std::string& directory, const char* draft,
                                     const char* name, const char* label) {
  OutStream* stream = create_file(directory + draft, label, OutStream::Form::text);
  if (stream) files_.back().final_name = directory + name;
  return stream;
}

bool RunOutputs::create_all() {
  for (std::size_t i = 0; i < 3; ++i) {
    bak_[i] = create_file(start_.names.draft[i], start_.names.draft[i], OutStream::Form::binary,
                          &start_.source_info[i]);
    if (!bak_[i]) return false;
  }
  const std::string& directory = start_.bulletin_directory;
  asc_ = create_report(directory, ASC_BULLETIN_DRAFT, ASC_BULLETIN, ASC_BULLETIN_LABEL);
  if (!asc_) return false;
  ans_ = create_report(directory, ANS_BULLETIN_DRAFT, ANS_BULLETIN, ANS_BULLETIN_LABEL);
  if (!ans_) return false;
  if (start_.settings.log) {
    log_ = create_report("", RATIO_LOG_DRAFT, RATIO_LOG, RATIO_LOG);
    if (!log_) return false;
    write_log_header(*log_, start_.now);
  }
  write_bulletin_headers(*asc_, *ans_, start_.date.day, start_.date.month, start_.date.year2);
  return true;
}

bool RunOutputs::take(std::uint64_t, std::string_view name, const UserRecord&,
                      const UserEntry& entry, const Assessment& assessment) {
  // A caller's name must not turn into escape sequences on every other
  // caller's screen, nor on the terminal of whoever reads the log.
  const std::string_view written = escape_free(name, name_buffer_);
  if (assessment.dropped()) {
    if (log_) log_deletions(*log_, written, assessment);
    return true;
  }
  if (!assessment.exempt) {
    if (start_.listing)
      show_user_line(platform_.console(), listing_, name, assessment.level_before,
                     assessment.ratio);
    write_bulletin_row(*asc_, *ans_, written, assessment);
  }
  write_user_entry(*bak_[0], *bak_[1], *bak_[2], entry);
  if (log_) log_user_line(*log_, written, assessment.level_after, assessment.ratio);
  // A Ctrl-C, a shutdown: the pass stops as any stop does, before a name
  // changes. The signals are held, so looking costs one call now and then.
  if (++taken_ % 256 == 0 && platform_.stop_signal_waiting()) signalled_ = true;
  return !write_failure();
}

std::optional<std::string> RunOutputs::write_failure() const {
  if (signalled_) return stop_signal_text(platform_, false);
  for (const OutputFile& f : files_)
    if (f.stream && !f.stream->ok()) return "\nUnable to write " + f.label + ": " + f.stream->error();
  return std::nullopt;
}

std::optional<std::string> RunOutputs::finish() {
  std::optional<std::string> failure = write_failure();
  if (!failure) {
    write_bulletin_trailers(*asc_, *ans_);
    for (OutputFile& f : files_) (void)f.stream->flush();
    failure = write_failure();
  }
  // Every file must be safely on the disk before a name is given to it: the
  // rewritten user files become the BBS's only copy, and a report renamed
  // over the previous one must not come back empty after a power failure.
  for (std::size_t i = 0; i < files_.size() && !failure; ++i) {
    File& file = *files_[i].file;
    if (!file.sync())
      failure = "\nUnable to write " + files_[i].label + " to the disk: " + file.error();
  }
  std::optional<std::string> close_failure = close();
  return failure ? failure : close_failure;
}

std::optional<std::string> RunOutputs::close() {
  std::optional<std::string> failure;
  for (OutputFile& f : files_) {
    if (!f.file) continue;
    if (!f.file->close() && !failure)
      failure = "\nUnable to close " + f.label + ": " + f.file->error();
    f.stream.reset();
    f.file.reset();
  }
  return failure;
}

std::vector<std::pair<std::string, std::string>> RunOutputs::report_moves() const {
  std::vector<std::pair<std::string, std::string>> moves;
  for (const OutputFile& f : files_)
    if (!f.final_name.empty()) moves.emplace_back(f.name, f.final_name);
  return moves;
}

void RunOutputs::remove_drafts() {
  (void)close();
  for (const OutputFile& f : files_) {
    std::string error;
    (void)platform_.remove(f.name, &error);
  }
}

std::string RunOutputs::abandon() {
  remove_drafts();
  const BbsNames& names = start_.names;
  return "\nThe run stopped before anything was put in place: nothing was changed. " +
         names.bbs[0] + ", " + names.bbs[1] + ", " + names.bbs[2] +
         ", their backups, the bulletins and RATIO.LOG are as they were, and the run's drafts "
         "are removed.\n";
}

std::unique_ptr<RunOutputs> RunOutputs::create(Platform& platform, const RunStart& start) {
  std::unique_ptr<RunOutputs> outputs(new RunOutputs(platform, start));
  if (!outputs->create_all()) {
    platform.console().write_err(outputs->abandon());
    return nullptr;
  }
  return outputs;
}
