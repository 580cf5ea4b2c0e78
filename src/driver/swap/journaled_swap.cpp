// A swap under its journal: the steps made, synced and taken back, and a
// cut swap found again by the bytes of its versions and healed either way.
#include "driver/swap/journaled_swap.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "bbsdata/bbs_files.h"
#include "bbsdata/file_digest.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/command_line/exit_status.h"
#include "driver/swap/journal_paths.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"

namespace {

using Kind = JournalStep::Kind;
using Phase = JournalStep::Phase;

// A path as a message shows it: its control bytes never reach the terminal,
// and it is written as the host writes a path.
std::string shown(const std::string& path) { return shown_path(path); }

// Every path the journal names, each once, in the order it names them.
std::vector<std::string> search_paths(const SwapJournal& journal, const BbsNames& names) {
  std::vector<std::string> paths;
  std::set<std::string> seen;
  auto add = [&](const std::string& path) {
    if (!path.empty() && seen.insert(path).second) paths.push_back(path);
  };
  for (const JournalVersion& v : journal.versions) {
    add(v.start);
    add(v.end);
  }
  for (const std::vector<JournalStep>* steps : {&journal.steps, &journal.command_steps})
    for (const JournalStep& s : *steps) {
      add(s.from);
      add(s.to);
    }
  for (const std::string& name : journal.names) add(name);
  add(names.temp);
  return paths;
}

std::string version_text(const SwapJournal& journal, const JournalVersion& v) {
  const std::uint64_t users = v.digest.size / USER_FILES[v.file].record_size;
  // The backup a command moves aside (into the store of earlier versions)
  // starts under the .BAK name.
  const std::string& start = v.start;
  const bool backup = !v.after && start.size() >= 4 &&
                      same_dos_name(start.substr(start.size() - 4), ".BAK");
  return std::string(backup ? USER_FILES[v.file].bak : USER_FILES[v.file].bbs) +
         (v.after ? " as the " + journal.made_by + " leaves it"
                  : " as it was before the " + journal.made_by) +
         " (" + std::to_string(users) + " records)";
}

// The paths whose file the command meant to replace or remove, and those
// the command a repair heals meant to.
std::vector<std::string> replaceable_paths(const SwapJournal& journal) {
  std::vector<std::string> paths = journal.may_replace;
  auto add = [&](const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const std::vector<JournalStep>* steps : {&journal.steps, &journal.command_steps})
    for (const JournalStep& s : *steps) {
      if (s.kind == Kind::replace) add(s.to);
      if (s.kind == Kind::remove) add(s.from);
    }
  return paths;
}

// What a repair will make.
struct Plan {
  std::vector<JournalStep> steps;
  std::string refusal;  // why it cannot: lines beginning with a line feed
};

// The plan of a repair, made as it goes: who stands under each path after
// the steps planned so far.
class RepairPlanner {
 public:
  RepairPlanner(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                const VersionsFound& found, bool go_back);
  Plan plan();

 private:
  const std::string& target_of(std::size_t i) const {
    return go_back_ ? journal_.versions[i].start : journal_.versions[i].end;
  }
  bool present(const std::string& path) const { return occupant_.count(path) != 0; }
  bool foreign(const std::string& path) const {
    auto it = occupant_.find(path);
    return it != occupant_.end() && it->second < 0;
  }
  // Going on, a file in the way of a version is one the command meant to
  // replace or remove.
  bool replaceable(const std::string& path) const {
    return !go_back_ && std::find(may_go_.begin(), may_go_.end(), path) != may_go_.end();
  }
  void move(const std::string& from, const std::string& to, Kind kind, Phase phase);
  void pair_same_bytes();
  bool user_moves();
  void last_steps();

  const BbsNames& names_;
  const SwapJournal& journal_;
  const bool go_back_;
  // A version's index, or -1 for a file the journal does not know.
  std::map<std::string, int> occupant_;
  std::vector<std::optional<std::string>> at_;
  const std::vector<std::string> may_go_;
  Plan plan_;
};

RepairPlanner::RepairPlanner(Platform& platform, const BbsNames& names,
                             const SwapJournal& journal, const VersionsFound& found, bool go_back)
    : names_(names), journal_(journal), go_back_(go_back), at_(found.at),
      may_go_(replaceable_paths(journal)) {
  for (const std::string& path : search_paths(journal, names))
    if (platform.entry_kind(path) != EntryKind::none) occupant_[path] = -1;
  pair_same_bytes();
  for (std::size_t i = 0; i < at_.size(); ++i)
    if (at_[i]) occupant_[*at_[i]] = static_cast<int>(i);
}

// Two versions of the same bytes (a run that changed nothing in a file)
// serve alike: each takes whichever copy spares a rename.
void RepairPlanner::pair_same_bytes() {
  const std::size_t count = journal_.versions.size();
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j) {
      if (!at_[i] || !at_[j] || !(journal_.versions[i].digest == journal_.versions[j].digest))
        continue;
      const int kept = (*at_[i] != target_of(i)) + (*at_[j] != target_of(j));
      const int crossed = (*at_[j] != target_of(i)) + (*at_[i] != target_of(j));
      if (crossed < kept) std::swap(at_[i], at_[j]);
    }
}

void RepairPlanner::move(const std::string& from, const std::string& to, Kind kind, Phase phase) {
  plan_.steps.push_back(JournalStep{kind, phase, from, to});
  const int who = occupant_.count(from) ? occupant_[from] : -1;
  occupant_.erase(from);
  if (kind != Kind::remove) occupant_[to] = who;
  if (who >= 0) at_[static_cast<std::size_t>(who)] = to;
}

// Each version to its target; versions that stand in each other's places
// pass through a free MAINT.TMx. False (the refusal said) when a file the
// journal does not know is in the way, or no such name is free.
bool RepairPlanner::user_moves() {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < at_.size(); ++i)
    if (at_[i] && !target_of(i).empty() && *at_[i] != target_of(i)) pending.push_back(i);
  int temp_number = 0;
  while (!pending.empty()) {
    bool moved = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const std::string& target = target_of(*it);
      if (!present(target)) {
        move(*at_[*it], target, Kind::rename, Phase::user);
      } else if (foreign(target) && replaceable(target)) {
        move(*at_[*it], target, Kind::replace, Phase::user);
      } else if (foreign(target)) {
        plan_.refusal += "\n" + shown(target) + " is in the way of " +
                         version_text(journal_, journal_.versions[*it]) +
                         ", and the journal does not say it may go: move it away, then try again.";
        return false;
      } else {
        ++it;
        continue;
      }
      it = pending.erase(it);
      moved = true;
    }
    if (moved || pending.empty()) continue;
    // Versions that stand in each other's places: one goes aside first.
    std::string temp = names_.temp;
    while (present(temp)) temp = follow_case(names_.temp, "MAINT.TM" + std::to_string(++temp_number));
    if (temp_number > 9) {
      plan_.refusal += "\nNo free name to pass a file through (MAINT.TMP to MAINT.TM9).";
      return false;
    }
    move(*at_[pending.front()], temp, Kind::rename, Phase::user);
  }
  return true;
}

// The steps of the command that move no user file, after the user files:
// going back, a first rename reversed; going on, the last steps made. A
// last step's draft is not removed under the journal when going back (the
// repair removes it once its journal is gone): a going back cut short and
// then finished still has every draft to put in place.
void RepairPlanner::last_steps() {
  for (const JournalStep& s : command_steps_of(journal_)) {
    if (go_back_ && s.phase == Phase::first && s.kind == Kind::rename && !present(s.from) &&
        foreign(s.to))
      move(s.to, s.from, Kind::rename, Phase::last);
    if (!go_back_ && s.phase == Phase::last && foreign(s.from))
      move(s.from, s.to, s.kind, Phase::last);
  }
}

Plan RepairPlanner::plan() {
  for (std::size_t i = 0; i < at_.size(); ++i) {
    const JournalVersion& v = journal_.versions[i];
    if (v.after != go_back_ && !at_[i])
      plan_.refusal += "\n" + version_text(journal_, v) + " is under none of the names the "
                       "journal knows: it cannot be put back whole.";
  }
  if (!plan_.refusal.empty()) return plan_;
  if (!go_back_)
    for (const JournalStep& s : command_steps_of(journal_))
      if (s.phase == Phase::first && foreign(s.from)) move(s.from, s.to, s.kind, Phase::first);
  if (user_moves()) last_steps();
  return plan_;
}

Plan plan_repair(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                 const VersionsFound& found, bool go_back) {
  return RepairPlanner(platform, names, journal, found, go_back).plan();
}

bool make_step(Platform& platform, const JournalStep& s, std::string* error) {
  switch (s.kind) {
    case Kind::rename: return platform.rename_noreplace(s.from, s.to, error);
    case Kind::replace: return platform.rename_replacing(s.from, s.to, error);
    case Kind::remove: return platform.remove(s.from, error);
  }
  return false;
}

// Syncs the directory of every path the journal names, the BBS directory
// last (the journal's removal follows there): a repair's steps may name
// fewer directories than the renames of the command it heals, which are
// on the disk only once both directories of each are synced.
std::optional<std::string> sync_directories(Platform& platform, const SwapJournal& journal) {
  std::set<std::string> directories;
  for (const JournalStep& s : journal.steps)
    for (const std::string* path : {&s.from, &s.to})
      if (!path->empty()) directories.insert(directory_of_path(*path));
  for (const JournalVersion& v : journal.versions)
    for (const std::string* path : {&v.start, &v.end})
      if (!path->empty()) directories.insert(directory_of_path(*path));
  // A directory that is gone (a folder the repair emptied) has nothing left
  // to sync.
  std::erase_if(directories, [&](const std::string& directory) {
    return directory != "." && platform.entry_kind(directory) != EntryKind::directory;
  });
  directories.erase(".");
  std::vector<std::string> order(directories.begin(), directories.end());
  order.push_back(".");
  for (const std::string& directory : order) {
    std::string error;
    if (!platform.sync_directory(directory, &error))
      return "\nUnable to write the new names in " + shown(directory) + " to the disk: " + error;
  }
  return std::nullopt;
}

// The directories of the files the steps put in place, synced before the
// journal that names them, so that a power cut after it cannot take a draft
// away (a bulletin's, in its own directory); the names in "." go to the
// disk with the journal's own.
std::optional<std::string> sync_draft_directories(Platform& platform, const SwapJournal& journal) {
  std::set<std::string> directories;
  for (const JournalStep& s : journal.steps)
    if (s.kind != Kind::remove) directories.insert(directory_of_path(s.from));
  directories.erase(".");
  for (const std::string& directory : directories) {
    std::string error;
    if (platform.entry_kind(directory) == EntryKind::directory &&
        !platform.sync_directory(directory, &error))
      return "\nUnable to write the new names in " + shown(directory) + " to the disk: " + error +
             ".";
  }
  return std::nullopt;
}

// The steps of a journal already on the disk, then the directories synced
// (and the command's files checked) and the journal removed.
SwapOutcome make_steps(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                       bool user_failure_goes_back, const SourceCheck* check = nullptr);

SwapOutcome go_back_after_failure(Platform& platform, const BbsNames& names,
                                  const SwapJournal& journal) {
  SwapOutcome outcome;
  std::string refusal;
  const std::optional<SwapJournal> repair =
      healing_journal(platform, names, journal, true, &refusal);
  if (repair) {
    if (const auto failure = write_journal(platform, names, *repair)) {
      refusal = *failure;
    } else {
      outcome = make_steps(platform, names, *repair, false);
      if (outcome.end == SwapEnd::done) outcome.end = SwapEnd::went_back;
      return outcome;
    }
  }
  outcome.end = SwapEnd::left_cut;
  outcome.text = refusal;
  return outcome;
}

// A caller wrote a file the command read while its steps were made: every
// step is taken back, so that what was written is under the BBS's name
// again. Its bytes changed, so the version that held them before the
// command is known by what its name holds now.
SwapOutcome go_back_after_write(Platform& platform, const BbsNames& names,
                                const SwapJournal& journal, const SwapOutcome& so_far,
                                const SourceChange& change) {
  SwapJournal now = journal;
  for (JournalVersion& v : now.versions) {
    std::string error;
    if (v.after) continue;
    if (const auto digest = digest_of_file(platform, v.end, &error, v.digest.kind)) v.digest = *digest;
  }
  SwapOutcome outcome = go_back_after_failure(platform, names, now);
  outcome.text = so_far.text +
                 (change.error.empty()
                      ? "\n" + shown(change.name) + " was written while the files were put in "
                        "place: a caller (or another program) is at work in the BBS."
                      : "\nUnable to look at " + shown(change.name) + " again: " + change.error +
                            ".") +
                 outcome.text;
  outcome.removed = so_far.removed;
  outcome.written_meanwhile = change.error.empty();
  return outcome;
}

SwapOutcome make_steps(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                       bool user_failure_goes_back, const SourceCheck* check) {
  SwapOutcome outcome;
  for (const JournalStep& s : journal.steps) {
    std::string error;
    // A removal that finds a file there takes it away for good: the
    // sysop hears of it whatever comes after.
    const bool held = s.kind == Kind::remove && platform.entry_kind(s.from) != EntryKind::none;
    if (make_step(platform, s, &error)) {
      if (held) outcome.removed.push_back(s.from);
      continue;
    }
    outcome.text += "\nUnable to " + step_text(s) + ": " + error + ".";
    if (s.phase != Phase::user) {
      outcome.other_failed = true;
      outcome.failed_steps.push_back(s);
      continue;
    }
    if (!user_failure_goes_back) {
      outcome.end = SwapEnd::left_cut;
      return outcome;
    }
    const SwapOutcome failed = outcome;
    outcome = go_back_after_failure(platform, names, journal);
    outcome.text = failed.text + outcome.text;
    // Only the command's own removals took a file away; those of the
    // taking back removed its drafts.
    outcome.removed = failed.removed;
    return outcome;
  }
  if (auto failure = sync_directories(platform, journal)) {
    outcome.end = SwapEnd::not_synced;
    outcome.text += *failure;
    return outcome;
  }
  if (const std::optional<SourceChange> change = check ? (*check)() : std::nullopt)
    return go_back_after_write(platform, names, journal, outcome, *change);
  if (auto failure = remove_journal(platform, names)) {
    outcome.end = SwapEnd::not_synced;
    outcome.text += *failure;
  }
  return outcome;
}

}  // namespace

std::string step_text(const JournalStep& s) {
  if (s.kind == Kind::remove) return "remove " + shown(s.from);
  return "rename " + shown(s.from) + " to " + shown(s.to);
}

std::string directory_of_path(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

VersionsFound find_versions(Platform& platform, const SwapJournal& journal,
                            const BbsNames& names) {
  VersionsFound found;
  const std::size_t count = journal.versions.size();
  found.at.resize(count);
  // The bytes under each path, read only when their size is a version's,
  // and digested in the hash of each version of that size (a journal of an
  // earlier release has XXH64 sums).
  struct Present {
    std::string path;
    std::vector<FileDigest> digests;
    bool has(const FileDigest& digest) const {
      for (const FileDigest& d : digests)
        if (d == digest) return true;
      return false;
    }
  };
  std::vector<Present> present;
  for (const std::string& path : search_paths(journal, names)) {
    // A user file's version is never in the bulletin directory: nothing
    // outside the BBS directory is read for one.
    if (!may_hold_a_version(path)) continue;
    const std::optional<std::uint64_t> size = platform.file_size(path);
    if (!size) continue;
    bool wanted[2] = {false, false};
    for (const JournalVersion& v : journal.versions)
      if (v.digest.size == *size) wanted[v.digest.kind == ChecksumKind::xxh3] = true;
    Present here{path, {}};
    for (const ChecksumKind kind : {ChecksumKind::xxh3, ChecksumKind::xxh64}) {
      if (!wanted[kind == ChecksumKind::xxh3]) continue;
      std::string error;
      const std::optional<FileDigest> digest = digest_of_file(platform, path, &error, kind);
      if (!digest) {
        found.problems += "\n" + shown(path) + " cannot be read (" + error + ").";
        here.digests.clear();
        break;
      }
      here.digests.push_back(*digest);
    }
    if (!here.digests.empty()) present.push_back(std::move(here));
  }
  // A version is first looked for under the names the command gives it,
  // before and after, then anywhere: another file of the same bytes (a
  // backup of an earlier run that the run wrote again) must not take its
  // place.
  std::vector<bool> taken(present.size(), false);
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < count; ++i) {
      const JournalVersion& v = journal.versions[i];
      for (std::size_t k = 0; k < present.size() && !found.at[i]; ++k) {
        const std::string& path = present[k].path;
        if (taken[k] || !present[k].has(v.digest)) continue;
        if (pass == 0 && path != v.start && path != v.end) continue;
        found.at[i] = path;
        taken[k] = true;
      }
    }
  return found;
}

std::string describe_cut(Platform& platform, const SwapJournal& journal, const BbsNames& names) {
  const VersionsFound found = find_versions(platform, journal, names);
  std::string text = "\n" + names.journal + " is left by a " + journal.command +
                     " that was cut short (a killed process, a power failure). Where the "
                     "versions of the BBS's files are now:";
  for (std::size_t i = 0; i < journal.versions.size(); ++i) {
    const JournalVersion& v = journal.versions[i];
    text += "\n  " + version_text(journal, v) + ": " +
            (found.at[i] ? shown(*found.at[i]) : std::string("nowhere"));
  }
  text += found.problems;
  text += "\ntalmerune --go-back puts " + names.bbs[USERS] + ", " + names.bbs[LAST_READ] +
          " and " + names.bbs[COMBINED] + " back as they were before the " + journal.made_by +
          "; talmerune --finish-swap gives them the versions they hold after it. Each names "
          "every rename it makes; add --dry-run to see them first.";
  return text;
}

std::string describe_journal_on_disk(Platform& platform, const BbsNames& names) {
  const JournalFound found = read_journal(platform, names);
  return found.journal ? describe_cut(platform, *found.journal, names) : std::string();
}

// Where another program can hold a file open so that it cannot be renamed
// (Windows: the BBS in its emulator, a virus scanner), a held file would
// stop the steps halfway. Every name they rename or remove is seen to be
// free first.
// The file a replacing step puts its draft over is seen too: a bulletin a
// caller is reading through the BBS, a RATIO.LOG open in an editor.
std::optional<std::string> held_file(Platform& platform, const std::vector<JournalStep>& steps) {
  for (const JournalStep& s : steps) {
    std::string error;
    if (platform.entry_kind(s.from) != EntryKind::none && !platform.can_rename(s.from, &error))
      return "\nUnable to swap the user files: " + shown(s.from) + " cannot be renamed now (" +
             error + "); another program may have it open. Close the program that holds it, "
             "then run again.";
    if (s.kind == JournalStep::Kind::replace && platform.entry_kind(s.to) == EntryKind::file &&
        !platform.can_rename(s.to, &error))
      return "\nUnable to swap the user files: " + shown(s.to) + " cannot be replaced now (" +
             error + "); another program has it open (a caller reading it through the BBS, an "
             "editor, a virus scanner). Close the program that holds it, then run again.";
  }
  return std::nullopt;
}

SwapOutcome make_journaled_steps(Platform& platform, const BbsNames& names,
                                 const SwapJournal& journal, bool user_failure_goes_back,
                                 const SourceCheck* check) {
  SwapOutcome outcome;
  outcome.end = SwapEnd::not_begun;
  if (auto held = user_failure_goes_back ? held_file(platform, journal.steps) : std::nullopt) {
    outcome.text = *held;
    return outcome;
  }
  // A command's drafts are on the disk under their names before the
  // journal says they are there: a draft's file was synced, and now the
  // directory of every one (the bulletins' among them; "." with the
  // journal).
  if (auto failure = sync_draft_directories(platform, journal)) {
    outcome.text = *failure;
    return outcome;
  }
  if (auto failure = write_journal(platform, names, journal)) {
    outcome.text = *failure;
    return outcome;
  }
  // The last look before the first rename: a caller's write since the
  // command read the files stops it with nothing changed.
  if (const std::optional<SourceChange> change = check ? (*check)() : std::nullopt) {
    outcome.written_meanwhile = change->error.empty();
    outcome.text = change->error.empty()
                       ? "\n" + shown(change->name) + " changed after it was read: a caller or "
                         "another program is writing the user files."
                       : "\nUnable to look at " + shown(change->name) + " again: " +
                             change->error + ".";
    if (const auto failure = remove_journal(platform, names)) {
      outcome.end = SwapEnd::left_cut;
      outcome.text += *failure;
    }
    return outcome;
  }
  return make_steps(platform, names, journal, user_failure_goes_back, check);
}

std::optional<SwapJournal> healing_journal(Platform& platform, const BbsNames& names,
                                           const SwapJournal& journal, bool go_back,
                                           std::string* refusal) {
  const VersionsFound found = find_versions(platform, journal, names);
  Plan plan = plan_repair(platform, names, journal, found, go_back);
  if (!plan.refusal.empty()) {
    *refusal = plan.refusal;
    return std::nullopt;
  }
  SwapJournal repair = journal;
  repair.command = go_back ? "go-back" : "finish-swap";
  repair.command_steps = command_steps_of(journal);
  repair.may_replace = replaceable_paths(journal);
  repair.steps = plan.steps;
  for (const std::string& path : search_paths(journal, names))
    if (std::find(repair.names.begin(), repair.names.end(), path) == repair.names.end())
      repair.names.push_back(path);
  return repair;
}
