// A replacement described, then applied: the journal, the steps, and every
// way it can end, cleaned up and told in one place.
#include "driver/swap/replacement.h"

#include "bbsdata/bbs_files.h"
#include "driver/command_line/exit_status.h"
#include "driver/swap/journaled_swap.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"

namespace {

using Kind = JournalStep::Kind;
using Phase = JournalStep::Phase;

// A path as a message shows it: no control byte raw, and written as the
// host writes a path.
std::string shown(const std::string& path) { return shown_path(path); }

// "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += shown(names[i]);
  }
  return text;
}

std::string user_files(const BbsNames& names) {
  return names.bbs[USERS] + ", " + names.bbs[LAST_READ] + " and " + names.bbs[COMBINED];
}

std::string not_begun_text(const BbsNames& names, const std::string& command) {
  return "\nThe " + command + " stopped before anything was put in place: nothing was changed. " +
         names.bbs[USERS] + ", " + names.bbs[LAST_READ] + ", " + names.bbs[COMBINED] +
         ", their backups, the bulletins and RATIO.LOG are as they were, and the " + command +
         "'s drafts are removed.\n";
}

// Taken back: the user files as they were, and their backups too unless a
// removal had taken one away already.
std::string went_back_text(const BbsNames& names, const std::string& command,
                           const std::vector<std::string>& removed) {
  const std::string text = "\nThe renames that went through are taken back: " +
                           user_files(names) + " are as they were before the " + command;
  if (removed.empty()) return text + ", and so are their backups.\n";
  return text + "; " + (removed.size() == 1 ? "the backup " : "the backups ") +
         listed(removed) + (removed.size() == 1 ? ", which it had removed as a name, is gone.\n"
                                                : ", which it had removed as names, are gone.\n");
}

// A caller wrote a user file while the command ran.
std::string written_text(const std::string& command) {
  return "A caller wrote during the " + command +
         ": the BBS should take no callers while talmerune runs. Take it down (or run from the "
         "script that starts it), then run again.\n";
}

// The user files swapped, and what else did not go where it should.
std::string not_in_place_text(const BbsNames& names, const std::vector<JournalStep>& failed) {
  std::vector<std::string> not_placed, not_removed;
  bool record = false, report = false;
  for (const JournalStep& s : failed) {
    if (s.kind == Kind::remove) {
      not_removed.push_back(s.from);
      continue;
    }
    not_placed.push_back(s.to);
    (s.to == names.undo_record ? record : report) = true;
  }
  std::string text = "\nThe BBS's files are swapped, but";
  if (!not_placed.empty())
    text += " " + listed(not_placed) + (not_placed.size() == 1 ? " is" : " are") +
            " not in place";
  if (!not_placed.empty() && !not_removed.empty()) text += ", and";
  if (!not_removed.empty()) text += " " + listed(not_removed) + " could not be removed";
  if (report) text += "; a report not put in place stays as it was";
  if (record) text += "; without " + names.undo_record + ", a later --undo will refuse";
  return text + ".\n";
}

}  // namespace

struct ReplacementApply {
  static ReplacementOutcome command_ended(Platform& platform, Replacement& r,
                                          const SwapOutcome& swap, bool quiet);
  static ReplacementOutcome repair_ended(Platform& platform, Replacement& r,
                                         const SwapOutcome& swap, bool quiet);
  static ReplacementOutcome apply(Platform& platform, Replacement& r, bool quiet);
};

Replacement::Replacement(const BbsNames& names, std::string command)
    : names_(names), command_(std::move(command)) {}

void Replacement::put_draft(std::size_t file, const FileDigest& before, const FileDigest& after) {
  const std::string &bbs = names_.bbs[file], &bak = names_.bak[file], &draft = names_.draft[file];
  versions_.push_back({file, false, bbs, bak, before});
  versions_.push_back({file, true, draft, bbs, after});
  steps_.push_back({Kind::rename, Phase::user, bbs, bak});
  steps_.push_back({Kind::rename, Phase::user, draft, bbs});
  drafts_.push_back(draft);
}

void Replacement::trade_with_backup(std::size_t file, const FileDigest& bbs_digest,
                                    const FileDigest& bak_digest) {
  const std::string &bbs = names_.bbs[file], &bak = names_.bak[file];
  versions_.push_back({file, false, bbs, bak, bbs_digest});
  versions_.push_back({file, true, bak, bbs, bak_digest});
  steps_.push_back({Kind::rename, Phase::user, bbs, names_.temp});
  steps_.push_back({Kind::rename, Phase::user, bak, bbs});
  steps_.push_back({Kind::rename, Phase::user, names_.temp, bak});
}

void Replacement::put_report(const std::string& draft, const std::string& name) {
  steps_.push_back({Kind::replace, Phase::last, draft, name});
  drafts_.push_back(draft);
}

void Replacement::put_undo_record() { put_report(names_.undo_draft, names_.undo_record); }

std::optional<Replacement> Replacement::healing(Platform& platform, const BbsNames& names,
                                                const SwapJournal& cut, bool go_back,
                                                std::string* refusal) {
  std::optional<SwapJournal> journal = healing_journal(platform, names, cut, go_back, refusal);
  if (!journal) return std::nullopt;
  Replacement repair(names, journal->command);
  // Going back, the drafts of the steps not made go once the journal is
  // gone: a going back cut short and then finished still puts them in place.
  // So do the rewritten user files, back under their draft names.
  std::vector<std::string> drafts;
  for (const JournalStep& s : command_steps_of(*journal))
    if (s.phase == JournalStep::Phase::last && s.kind != Kind::remove) drafts.push_back(s.from);
  for (const JournalVersion& v : journal->versions)
    if (v.after && v.start == names.draft[v.file]) drafts.push_back(v.start);
  // Those there now, or there once the steps are made.
  auto made = [&](const std::string& path) {
    for (const JournalStep& s : journal->steps)
      if (s.to == path) return true;
    return false;
  };
  for (const std::string& draft : drafts)
    if (go_back && (platform.entry_kind(draft) == EntryKind::file || made(draft)))
      repair.drafts_.push_back(draft);
  repair.healing_ = std::move(*journal);
  repair.list_steps_ = true;
  return repair;
}

SwapJournal Replacement::journal() const {
  if (healing_) return *healing_;
  SwapJournal journal;
  journal.command = command_;
  journal.made_by = command_;
  // The store's moves first: the backups go aside before any user file
  // takes a backup's name.
  if (part_) part_->add_to(journal);
  journal.versions.insert(journal.versions.end(), versions_.begin(), versions_.end());
  journal.steps.insert(journal.steps.end(), steps_.begin(), steps_.end());
  return journal;
}

std::vector<std::string> Replacement::step_texts() const {
  std::vector<std::string> texts;
  for (const JournalStep& s : journal().steps) texts.push_back(step_text(s));
  if (healing_)
    for (const std::string& draft : drafts_) texts.push_back("remove " + shown(draft));
  return texts;
}

void Replacement::abandon(Platform& platform) {
  std::string ignored;
  for (const std::string& draft : drafts_) (void)platform.remove(draft, &ignored);
  if (part_) part_->abandon();
}

ReplacementOutcome ReplacementApply::command_ended(Platform& platform, Replacement& r,
                                                   const SwapOutcome& swap, bool quiet) {
  Console& console = platform.console();
  switch (swap.end) {
    case SwapEnd::done: {
      // The store's end (the oldest versions removed) comes only now, the
      // new version complete and synced.
      const bool finished = !r.part_ || r.part_->finish();
      if (swap.other_failed) {
        std::string ignored;
        for (const std::string& draft : r.drafts_) (void)platform.remove(draft, &ignored);
        console.write_err(swap.text + not_in_place_text(r.names_, swap.failed_steps));
      }
      if (!quiet && !r.done_text_.empty()) console.write_out(r.done_text_);
      return {finished && !swap.other_failed ? EXIT_DONE : EXIT_NOT_ROTATED, true};
    }
    case SwapEnd::not_begun:
      r.abandon(platform);
      console.write_err(swap.text + not_begun_text(r.names_, r.command_) +
                        (swap.written_meanwhile ? written_text(r.command_) : ""));
      return {EXIT_FAILED, false};
    case SwapEnd::went_back:
      r.abandon(platform);
      console.write_err(swap.text + went_back_text(r.names_, r.command_, swap.removed) +
                        (swap.written_meanwhile ? written_text(r.command_) : ""));
      return {swap.written_meanwhile ? EXIT_FAILED : EXIT_NOT_ROTATED, false};
    case SwapEnd::left_cut:
    case SwapEnd::not_synced:
      break;
  }
  // The journal on the disk says where things are: the command's own, or
  // that of the taking back that was cut short.
  console.write_err(swap.text + describe_journal_on_disk(platform, r.names_) + "\n");
  return {EXIT_NOT_ROTATED, false};
}

ReplacementOutcome ReplacementApply::repair_ended(Platform& platform, Replacement& r,
                                                  const SwapOutcome& swap, bool quiet) {
  Console& console = platform.console();
  if (swap.end == SwapEnd::not_begun) {
    console.write_err(swap.text + "\nNothing was changed.\n");
    return {EXIT_FAILED, false};
  }
  const bool made =
      swap.end == SwapEnd::done || swap.end == SwapEnd::not_synced || swap.other_failed;
  if (!quiet && made && r.list_steps_)
    for (const std::string& text : r.step_texts()) console.write_out(text + "\n");
  if (swap.end != SwapEnd::done) {
    console.write_err(swap.text + describe_journal_on_disk(platform, r.names_) + "\n");
    return {EXIT_NOT_ROTATED, false};
  }
  // The journal is gone: the drafts of the steps a going back did not make.
  std::string ignored;
  for (const std::string& draft : r.drafts_) (void)platform.remove(draft, &ignored);
  if (swap.other_failed) console.write_err(swap.text + "\n");
  if (!quiet && !r.done_text_.empty()) console.write_out(r.done_text_);
  return {swap.other_failed ? EXIT_NOT_ROTATED : EXIT_DONE, true};
}

ReplacementOutcome ReplacementApply::apply(Platform& platform, Replacement& r, bool quiet) {
  // From the journal on, a Ctrl-C or a shutdown waits until everything is
  // in place; the command lets it through after its last word.
  platform.hold_stop_signals();
  const bool repair = r.healing_.has_value();
  const SourceCheck* check = r.source_check_ ? &r.source_check_ : nullptr;
  const SwapOutcome swap = make_journaled_steps(platform, r.names_, r.journal(), !repair, check);
  return repair ? repair_ended(platform, r, swap, quiet) : command_ended(platform, r, swap, quiet);
}

ReplacementOutcome apply_replacement(Platform& platform, Replacement& replacement, bool quiet) {
  return ReplacementApply::apply(platform, replacement, quiet);
}

int repair_from_journal(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                        bool go_back, bool dry_run, bool quiet) {
  Console& console = platform.console();
  std::string refusal;
  std::optional<Replacement> repair =
      Replacement::healing(platform, names, journal, go_back, &refusal);
  if (!repair) {
    console.write_err(describe_cut(platform, journal, names) + refusal +
                      "\nNothing was changed.\n");
    return EXIT_FAILED;
  }
  if (dry_run) {
    for (const std::string& text : repair->step_texts()) console.write_out("would " + text + "\n");
    console.write_out("would remove " + names.journal + "\nNothing was changed.\n");
    return EXIT_DONE;
  }
  repair->tell_when_done(
      go_back ? user_files(names) + " are as they were before the " + journal.made_by + ".\n"
              : "The " + journal.made_by + "'s swap is finished: " + user_files(names) +
                    " hold the versions it made.\n");
  return apply_replacement(platform, *repair, quiet).status;
}
