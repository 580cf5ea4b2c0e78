// The store's part in a command that replaces the .BAK files (a run, a
// restore), handed to the command's replacement (swap/replacement.h) as a
// ReplacementPart: before its journal, a new folder in MAINT.OLD with copies of
// the reports of the run that replaced the .BAK version and the draft of
// its record, all synced; in its journal, first the record renamed into
// place and the .BAK files renamed into that folder (or removed as names,
// when nothing is stored), so that a cut at any point is healed by the
// journal like the rest of the swap; after it, the versions past --keep
// removed, oldest first, once the new one is complete and synced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/bbs_directory/bbs_names.h"
#include "driver/store/version_store.h"
#include "driver/swap/replacement.h"
#include "driver/swap/swap_journal.h"
#include "platform/platform.h"

struct StorePlan {
  bool store = false;  // the .BAK version goes into the store
  std::string folder;  // its folder, once prepared
  bool made_store = false;  // MAINT.OLD itself was made for it
  BackupVersion backup;
  StoreListing listing;  // the store before the command
  Surplus surplus;       // what goes once the command completed
};

/// Looks at the .BAK names (reading the files there) and the store, for a
/// command that is about to replace the .BAK files and keeps `keep`
/// versions. Nothing, with the sysop told why, when a file cannot be read;
/// the command then stops before it touches anything.
std::optional<StorePlan> plan_store(Platform& platform, const BbsNames& names,
                                    std::uint64_t keep, bool force);

/// Makes the version's folder, with copies of `reports` (the bulletins and
/// RATIO.LOG in the order of STORED_REPORTS; those that are not there are
/// left out) and the draft of its record, all synced. Nothing to do when
/// nothing is stored. False, with the sysop told and nothing left behind,
/// when it cannot.
bool prepare_store(Platform& platform, StorePlan& plan, const std::vector<std::string>& reports);

/// The journal's steps for the store, to go before every other step: the
/// version's record renamed into place, then the .BAK files renamed into
/// its folder (or removed as names, when nothing is stored). A file moved
/// into the store is a version of the journal too (from its .BAK name to
/// its name in the folder), so that a repair brings it back under the .BAK
/// name when it goes back, and into the store when it finishes; going back
/// also renames the record back to its draft, and the folder, holding no
/// version then, goes at the next start (heal_store).
std::vector<JournalStep> store_first_steps(const StorePlan& plan, const BbsNames& names);
std::vector<JournalVersion> store_versions(const StorePlan& plan, const BbsNames& names);

/// After a command that stopped before its journal: the prepared folder
/// goes, and MAINT.OLD with it when it was made for this command.
void abandon_store(Platform& platform, const StorePlan& plan);

/// After a command that completed: warns of the names under the .BAK names
/// that were no file (removed as names), removes the surplus and says what
/// it kept. False when a removal failed (told).
bool finish_store(Platform& platform, const StorePlan& plan);

/// The store's part of a replacement: its moves first in the journal, the
/// prepared folder abandoned when the replacement does not go through, the
/// surplus removed when it does.
class StoreMoves final : public ReplacementPart {
 public:
  StoreMoves(Platform& platform, const BbsNames& names, const StorePlan& plan)
      : platform_(platform), names_(names), plan_(plan) {}
  void add_to(SwapJournal& journal) const override;
  void abandon() override { abandon_store(platform_, plan_); }
  bool finish() override { return finish_store(platform_, plan_); }

 private:
  Platform& platform_;
  const BbsNames& names_;
  const StorePlan& plan_;
};
