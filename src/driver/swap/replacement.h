// A replacement: everything a command puts in place of the BBS's files,
// described first and then applied in one place, as a version edit is
// logged and applied, or a lockfile held and committed or rolled back. A
// command says what goes where (each draft and the name it replaces, the
// versions of the three user files before and after, the reports,
// MAINT.UND, and the store's part: its moves and what it does at the end);
// apply_replacement writes the journal, holds the stop signals, makes the
// steps, syncs, removes the journal, and on every way it can end cleans up,
// tells the sysop exactly what happened and gives the exit status. The
// repair words heal a cut replacement through the same type, from the
// journal it wrote.
//
// What a cut leaves at each step of apply_replacement:
//   before the journal is on the disk   every file as it was; drafts, which
//                                       the next command removes
//   the journal written, each step      the journal: the next start stops,
//                                       and either repair word gives one
//                                       whole version
//   the steps made, the syncs           as above (a power cut may bring the
//                                       journal back)
//   the journal removed                 the replacement is done; the store's
//                                       part (the surplus removed) is
//                                       finished by the next command if cut
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bbsdata/checksum.h"
#include "driver/bbs_directory/bbs_names.h"
#include "driver/swap/journaled_swap.h"
#include "driver/swap/swap_journal.h"
#include "platform/platform.h"

/// A part of a replacement kept by another folder (the store of earlier
/// versions): its moves go before the user files' own, and it is told how
/// the replacement ended. The store includes this folder, never the other
/// way round; it hands its part over through this interface.
class ReplacementPart {
 public:
  virtual ~ReplacementPart() = default;
  /// Adds its versions and its steps to the journal; they go first.
  virtual void add_to(SwapJournal& journal) const = 0;
  /// The replacement did not go through (it never began, or it was taken
  /// back): what the part prepared goes.
  virtual void abandon() = 0;
  /// The replacement went through: the part's own end. False when that
  /// failed (told to the sysop).
  virtual bool finish() = 0;
};

class Replacement {
 public:
  /// `command` names it in the journal and in the messages: "run",
  /// "undo", "restore".
  Replacement(const BbsNames& names, std::string command);

  /// User file `file`: the BBS's file (`before`) becomes its backup, and
  /// the draft (`after`) takes the BBS's name.
  void put_draft(std::size_t file, const FileDigest& before, const FileDigest& after);
  /// User file `file`: the BBS's file and its backup trade names through
  /// MAINT.TMP, as an undo does (`bbs` the bytes under the BBS's name now).
  void trade_with_backup(std::size_t file, const FileDigest& bbs, const FileDigest& bak);
  /// A report's draft put over its name, once the user files are in place.
  void put_report(const std::string& draft, const std::string& name);
  /// MAINT.UN$ put over MAINT.UND, last.
  void put_undo_record();
  /// The store's part; it outlives the replacement's apply.
  void add_part(ReplacementPart& part) { part_ = &part; }
  /// What standard output is told once the replacement is done.
  void tell_when_done(std::string text) { done_text_ = std::move(text); }
  /// The command's look at the files it read at its start, through the
  /// files it opened then (whatever names they have now): one whose size
  /// or time of change of its bytes moved, if any. Made just
  /// before the first rename (a change: nothing is changed, status 1) and
  /// after the last sync, before the journal goes (a change: every step is
  /// taken back, so that the caller's write is under the BBS's name again;
  /// status 1).
  void check_sources(SourceCheck check) { source_check_ = std::move(check); }

  /// A repair of a cut replacement: every version of `cut` brought to its
  /// name before the command (`go_back`) or after it. Nothing, with the
  /// reason in `*refusal` (lines beginning with a line feed), when some
  /// version is nowhere or a file the journal does not know is in the way.
  static std::optional<Replacement> healing(Platform& platform, const BbsNames& names,
                                            const SwapJournal& cut, bool go_back,
                                            std::string* refusal);

  /// The journal it writes.
  SwapJournal journal() const;
  /// Its steps, as the sysop reads them ("rename A to B", "remove C").
  std::vector<std::string> step_texts() const;

  /// A command that stops before it applies the replacement: every draft
  /// goes and the part is abandoned.
  void abandon(Platform& platform);

 private:
  friend struct ReplacementApply;
  const BbsNames& names_;
  std::string command_;
  std::vector<JournalVersion> versions_;
  std::vector<JournalStep> steps_;
  std::vector<std::string> drafts_;  // every draft the command made
  ReplacementPart* part_ = nullptr;
  std::string done_text_;
  std::optional<SwapJournal> healing_;  // a repair's journal
  bool list_steps_ = false;             // a repair names each step it made
  SourceCheck source_check_;
};

/// How a replacement ended, for the command's exit status.
struct ReplacementOutcome {
  int status = 0;         // EXIT_DONE, EXIT_FAILED (nothing changed), EXIT_NOT_ROTATED
  bool replaced = false;  // the BBS's files hold the versions after it
};

/// Applies `replacement`: checks that no name it moves is held by another
/// program, writes the journal, holds the stop signals (the command lets
/// them through once it has said its last word), makes each step, syncs the
/// directories and removes the journal. A user step that fails takes back
/// what went through, under a journal of its own; a step that moves no user
/// file and fails is told and passed over. Then, however it ended, the
/// drafts that should go are removed, the part abandoned or finished, and
/// the sysop told what happened: a backup is said to be gone only when one
/// was removed. `quiet` keeps standard output to what went wrong.
ReplacementOutcome apply_replacement(Platform& platform, Replacement& replacement,
                                     bool quiet = false);

/// The repair words: the versions of `journal` brought back to their names
/// before the command (`go_back`) or on to those after it, through a
/// replacement; `dry_run` only tells. Gives the exit status; tells the
/// sysop what it did (on standard output only what went wrong when
/// `quiet`).
int repair_from_journal(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                        bool go_back, bool dry_run, bool quiet = false);
