// The steps of a replacement (replacement.h) made under its journal
// (swap_journal.h), and the healing of one that was cut short. The
// replacement hands over its journal: the versions it moves and its steps
// in order. The journal goes on the disk first; then each step is made, the
// directories are synced, and last the journal is removed.
//
// After a cut the versions are found by their bytes wherever they are among
// the names the journal knows, and brought to the names they had before the
// command (going back) or after it (finishing). The steps that move no user
// file (the reports into place, MAINT.UND, a backup moved away) are taken
// by where they stand in the journal: those before its first user step are
// made first when finishing, and those of them that were renames are
// reversed when going back; those after it are made last when finishing,
// and their drafts removed when going back. A repair writes its own journal
// over the old one, in one replacing rename, so a repair cut short is healed
// the same way, in either direction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "driver/swap/swap_journal.h"
#include "platform/platform.h"

/// Where the versions of a journal are now.
struct VersionsFound {
  /// For each of the journal's versions, the path that holds it, if any.
  std::vector<std::optional<std::string>> at;
  /// What could not be read (a path that names no regular file is not).
  std::string problems;
};

/// Looks for every version under every path the journal names, reading a
/// file only when its size is that of a version not yet found.
VersionsFound find_versions(Platform& platform, const SwapJournal& journal,
                            const BbsNames& names);

/// For the sysop: where each user file's two versions are now, and what
/// the two repair words would do. Lines beginning with a line feed.
std::string describe_cut(Platform& platform, const SwapJournal& journal, const BbsNames& names);

/// describe_cut of the journal on the disk now; empty when there is none.
std::string describe_journal_on_disk(Platform& platform, const BbsNames& names);

// What follows is the machinery of a replacement (replacement.h), which is
// how every command applies it.

enum class SwapEnd {
  done,        // every step made, the journal gone
  not_begun,   // the journal could not be written: nothing was changed
  went_back,   // a user step failed, and the files are as they were before
  left_cut,    // a step failed and could not be put right: the journal stays
  not_synced,  // every step made, but a directory sync failed: the journal stays
};

struct SwapOutcome {
  SwapEnd end = SwapEnd::done;
  std::string text;  // what went wrong, lines beginning with a line feed
  bool other_failed = false;  // a step that moves no user file failed; the rest went on
  std::vector<JournalStep> failed_steps;  // those steps
  /// The paths a removal step took a file from (a backup removed as a
  /// name): gone, whatever came after.
  std::vector<std::string> removed;
  /// A file the command read was written while it put its files in place
  /// (the source check): before the first rename nothing was changed;
  /// after the steps, they were taken back.
  bool written_meanwhile = false;
};

/// A file the command read that is not as it was at the start: written
/// (`error` empty), or that could not be looked at.
struct SourceChange {
  std::string name;
  std::string error;
};
/// The command's check that the files it read at its start are as they
/// were (a caller's write): one that is not, if any.
using SourceCheck = std::function<std::optional<SourceChange>()>;

/// Writes `journal`, makes its steps, syncs the directories of every path
/// it names, and removes the journal. A user step that fails ends the
/// steps: what went through is taken back as --go-back would, when
/// `user_failure_goes_back` (a command; a repair leaves the journal). A
/// step that moves no user file and fails is told and passed over.
/// `check`, when given, is made once the journal is on the disk, before the
/// first rename (a change: the journal removed, nothing changed), and again
/// after the last sync, before the journal goes (a change: every step taken
/// back by the journal's names, the written files found by their bytes now).
SwapOutcome make_journaled_steps(Platform& platform, const BbsNames& names,
                                 const SwapJournal& journal, bool user_failure_goes_back,
                                 const SourceCheck* check = nullptr);

/// The journal of a repair of `journal`: every version brought back to its
/// name before the command (`go_back`) or on to its name after it, the old
/// paths kept as names to look under. Nothing, with the reason in
/// `*refusal`, when it cannot be made.
std::optional<SwapJournal> healing_journal(Platform& platform, const BbsNames& names,
                                           const SwapJournal& journal, bool go_back,
                                           std::string* refusal);

/// A step as the sysop reads it: "rename A to B", "remove C".
std::string step_text(const JournalStep& step);

/// The directory a path is in, "." for a bare name.
std::string directory_of_path(const std::string& path);
