/*
 * Writes what one pass over the users produces: the three rewritten user files under their .BAK
 * names, two bulletins and, if asked for, a log. create opens them all or gives nullptr, take is
 * then called per user, and finish completes, syncs and closes them. files_ owns the files and
 * streams in creation order, and the other members only point into it, so take must not be called
 * once finish has closed them.
 */
#include "driver/run_outputs.h"

#include <vector>

#include "bbsdata/bbs_files.h"
#include "driver/run_messages.h"
#include "reports/bulletin.h"
#include "reports/ratio_log.h"

OutStream* RunOutputs::create_file(const std::string& name, const std::string& label,
                                   OutStream::Form form, std::uint64_t expected_size) {
  std::string error;
  std::unique_ptr<File> file = platform_.create(name, &error);
  if (!file) {
    platform_.console().write_err(open_failure_text(label, error));
    return nullptr;
  }
  // The rewritten user files are most of what the run writes, and at most
  // as long as the BBS's: their room is set aside at once, and they go out
  // in writes as large as the user base calls for.
  if (expected_size) file->reserve(expected_size);
  OutputFile out{label, std::move(file), nullptr};
  out.stream =
      std::make_unique<OutStream>(*out.file, form, OutStream::buffer_size_for(expected_size));
  // The stream refers to the File, and callers keep the returned pointer; both objects are on the
  // heap, so neither moves when files_ grows.
  files_.push_back(std::move(out));
  return files_.back().stream.get();
}

bool RunOutputs::create_all() {
  for (std::size_t i = 0; i < 3; ++i) {
    const std::uint64_t size = platform_.file_size(USER_FILES[i].bbs).value_or(0);
    // The user files must be created first, because finish syncs files_[0] to files_[2] by
    // position.
    bak_[i] = create_file(USER_FILES[i].bak, USER_FILES[i].bak, OutStream::Form::binary, size);
    if (!bak_[i]) return false;
  }
  const std::string& directory = start_.bulletin_directory;
  asc_ = create_file(directory + ASC_BULLETIN, ASC_BULLETIN_LABEL, OutStream::Form::text);
  if (!asc_) return false;
  ans_ = create_file(directory + ANS_BULLETIN, ANS_BULLETIN_LABEL, OutStream::Form::text);
  if (!ans_) return false;
  if (start_.settings.log) {
    log_ = create_file(RATIO_LOG, RATIO_LOG, OutStream::Form::text);
    if (!log_) return false;
    write_log_header(*log_, start_.now);
  }
  write_bulletin_headers(*asc_, *ans_, start_.date.day, start_.date.month, start_.date.year2);
  return true;
}

bool RunOutputs::take(std::uint64_t, std::string_view name, const UserRecord&,
                      const UserEntry& entry, const Assessment& assessment) {
  // A dropped user gets no record in any .BAK file: with 13 of 60 users dropped, each holds 47.
  if (assessment.dropped()) {
    if (log_) log_deletions(*log_, name, assessment);
    return true;
  }
  // Exempt users are left out of the listing and the bulletins, but are still copied and logged.
  if (!assessment.exempt) {
    show_user_line(platform_.console(), listing_, name, assessment.level_before,
                   assessment.ratio);
    write_bulletin_row(*asc_, *ans_, name, assessment);
  }
  // One entry goes to all three files together, since their records are matched by position.
  write_user_entry(*bak_[0], *bak_[1], *bak_[2], entry);
  if (log_) log_user_line(*log_, name, assessment.level_after, assessment.ratio);
  return !write_failure();
}

std::optional<std::string> RunOutputs::write_failure() const {
  for (const OutputFile& f : files_)
    if (f.stream && !f.stream->ok()) return "\nUnable to write " + f.label + ": " + f.stream->error();
  return std::nullopt;
}

std::optional<std::string> RunOutputs::finish() {
  std::optional<std::string> failure = write_failure();
  if (!failure) {
    write_bulletin_trailers(*asc_, *ans_);
    // Results are ignored here because write_failure then checks every stream and reports the
    // first failed one.
    for (OutputFile& f : files_) (void)f.stream->flush();
    failure = write_failure();
  }
  // The rewritten user files must be safely on the disk before the swap
  // makes them the BBS's only copy.
  for (std::size_t i = 0; i < 3 && !failure; ++i) {
    File& file = *files_[i].file;
    if (!file.sync())
      failure = "\nUnable to write " + files_[i].label + " to the disk: " + file.error();
  }
  // Closing happens even after a failure, but the earlier failure is the one returned.
  std::optional<std::string> close_failure = close();
  return failure ? failure : close_failure;
}

std::optional<std::string> RunOutputs::close() {
  std::optional<std::string> failure;
  for (OutputFile& f : files_) {
    if (!f.file) continue;
    if (!f.file->close() && !failure)
      failure = "\nUnable to close " + f.label + ": " + f.file->error();
    // The stream goes before the file it refers to; the emptied pointers make a second close do
    // nothing.
    f.stream.reset();
    f.file.reset();
  }
  return failure;
}

std::unique_ptr<RunOutputs> RunOutputs::create(Platform& platform, const RunStart& start) {
  std::unique_ptr<RunOutputs> outputs(new RunOutputs(platform, start));
  if (!outputs->create_all()) return nullptr;
  return outputs;
}
