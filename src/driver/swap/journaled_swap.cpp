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
#include "platform/host_paths.h"
#include "platform/shown_text.h"

namespace {

using Kind = JournalStep::Kind;
using Phase = JournalStep::Phase;

// A path as a message shows it: its control bytes never reach the terminal,
// and it is written as the host writes a path.
std::string shown(const std::string& path) {
  std::string text;
  append_shown(text, path, false);
  return host_path_shown(text);
}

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
  for (const JournalStep& s : journal.steps) {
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

std::string step_text(const JournalStep& s) {
  if (s.kind == Kind::remove) return "remove " + shown(s.from);
  return "rename " + shown(s.from) + " to " + shown(s.to);
}

// The paths whose file the command meant to replace or remove, and those
// the command a repair heals meant to.
std::vector<std::string> replaceable_paths(const SwapJournal& journal) {
  std::vector<std::string> paths = journal.may_replace;
  auto add = [&](const std::string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const JournalStep& s : journal.steps) {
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

Plan plan_repair(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                 const VersionsFound& found, bool go_back) {
  Plan plan;
  const std::size_t count = journal.versions.size();
  // Who stands under each path as the plan goes: a version's index, or -1
  // for a file the journal does not know.
  std::map<std::string, int> occupant;
  for (const std::string& path : search_paths(journal, names))
    if (platform.entry_kind(path) != EntryKind::none) occupant[path] = -1;
  std::vector<std::optional<std::string>> at = found.at;
  auto target_of = [&](std::size_t i) -> const std::string& {
    return go_back ? journal.versions[i].start : journal.versions[i].end;
  };
  // Two versions of the same bytes (a run that changed nothing in a file)
  // serve alike: each takes whichever copy spares a rename.
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = i + 1; j < count; ++j) {
      if (!at[i] || !at[j] || !(journal.versions[i].digest == journal.versions[j].digest)) continue;
      const int kept = (*at[i] != target_of(i)) + (*at[j] != target_of(j));
      const int crossed = (*at[j] != target_of(i)) + (*at[i] != target_of(j));
      if (crossed < kept) std::swap(at[i], at[j]);
    }
  for (std::size_t i = 0; i < count; ++i)
    if (at[i]) occupant[*at[i]] = static_cast<int>(i);

  for (std::size_t i = 0; i < count; ++i) {
    const JournalVersion& v = journal.versions[i];
    if (v.after != go_back && !at[i])
      plan.refusal += "\n" + version_text(journal, v) + " is under none of the names the journal "
                      "knows: it cannot be put back whole.";
  }
  if (!plan.refusal.empty()) return plan;

  auto present = [&](const std::string& path) { return occupant.count(path) != 0; };
  auto foreign = [&](const std::string& path) {
    auto it = occupant.find(path);
    return it != occupant.end() && it->second < 0;
  };
  auto move = [&](const std::string& from, const std::string& to, Kind kind, Phase phase) {
    plan.steps.push_back(JournalStep{kind, phase, from, to});
    const int who = occupant.count(from) ? occupant[from] : -1;
    occupant.erase(from);
    if (kind != Kind::remove) occupant[to] = who;
    if (who >= 0) at[static_cast<std::size_t>(who)] = to;
  };
  // Going on, a file in the way of a version is one the command meant to
  // replace or remove.
  const std::vector<std::string> may_go = replaceable_paths(journal);
  auto replaceable = [&](const std::string& path) {
    return !go_back && std::find(may_go.begin(), may_go.end(), path) != may_go.end();
  };

  if (!go_back)
    for (const JournalStep& s : journal.steps)
      if (s.phase == Phase::first && foreign(s.from)) move(s.from, s.to, s.kind, Phase::first);

  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < count; ++i) {
    const JournalVersion& v = journal.versions[i];
    const std::string& target = go_back ? v.start : v.end;
    if (at[i] && !target.empty() && *at[i] != target) pending.push_back(i);
  }
  int temp_number = 0;
  while (!pending.empty()) {
    bool moved = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const JournalVersion& v = journal.versions[*it];
      const std::string& target = go_back ? v.start : v.end;
      if (!present(target)) {
        move(*at[*it], target, Kind::rename, Phase::user);
      } else if (foreign(target) && replaceable(target)) {
        move(*at[*it], target, Kind::replace, Phase::user);
      } else if (foreign(target)) {
        plan.refusal += "\n" + shown(target) + " is in the way of " + version_text(journal, v) +
                        ", and the journal does not say it may go: move it away, then try again.";
        return plan;
      } else {
        ++it;
        continue;
      }
      it = pending.erase(it);
      moved = true;
    }
    if (moved || pending.empty()) continue;
    // Versions that stand in each other's places: one goes aside first.
    std::string temp = names.temp;
    while (present(temp)) temp = follow_case(names.temp, "MAINT.TM" + std::to_string(++temp_number));
    if (temp_number > 9) {
      plan.refusal += "\nNo free name to pass a file through (MAINT.TMP to MAINT.TM9).";
      return plan;
    }
    move(*at[pending.front()], temp, Kind::rename, Phase::user);
  }

  for (const JournalStep& s : journal.steps) {
    if (go_back && s.phase == Phase::first && s.kind == Kind::rename && !present(s.from) &&
        foreign(s.to))
      move(s.to, s.from, Kind::rename, Phase::last);
    if (s.phase != Phase::last || !foreign(s.from)) continue;
    if (!go_back) move(s.from, s.to, s.kind, Phase::last);
    else if (s.kind != Kind::remove) move(s.from, std::string(), Kind::remove, Phase::last);
  }
  return plan;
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

// The steps of a journal already on the disk, then the directories synced
// and the journal removed.
SwapOutcome make_steps(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                       bool user_failure_goes_back);

SwapOutcome go_back_after_failure(Platform& platform, const BbsNames& names,
                                  const SwapJournal& journal) {
  SwapOutcome outcome;
  const VersionsFound found = find_versions(platform, journal, names);
  Plan plan = plan_repair(platform, names, journal, found, true);
  if (plan.refusal.empty()) {
    SwapJournal repair = journal;
    repair.command = "go-back";
    repair.may_replace = replaceable_paths(journal);
    repair.steps = plan.steps;
    for (const std::string& path : search_paths(journal, names)) repair.names.push_back(path);
    if (const auto failure = write_journal(platform, names, repair)) {
      plan.refusal = *failure;
    } else {
      outcome = make_steps(platform, names, repair, false);
      if (outcome.end == SwapEnd::done) outcome.end = SwapEnd::went_back;
      return outcome;
    }
  }
  outcome.end = SwapEnd::left_cut;
  outcome.text = plan.refusal;
  return outcome;
}

SwapOutcome make_steps(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                       bool user_failure_goes_back) {
  SwapOutcome outcome;
  for (const JournalStep& s : journal.steps) {
    std::string error;
    if (make_step(platform, s, &error)) continue;
    outcome.text += "\nUnable to " + step_text(s) + ": " + error + ".";
    if (s.phase != Phase::user) {
      outcome.other_failed = true;
      continue;
    }
    if (!user_failure_goes_back) {
      outcome.end = SwapEnd::left_cut;
      return outcome;
    }
    const std::string failure = outcome.text;
    outcome = go_back_after_failure(platform, names, journal);
    outcome.text = failure + outcome.text;
    return outcome;
  }
  if (auto failure = sync_directories(platform, journal)) {
    outcome.end = SwapEnd::not_synced;
    outcome.text += *failure;
    return outcome;
  }
  if (auto failure = remove_journal(platform, names)) {
    outcome.end = SwapEnd::not_synced;
    outcome.text += *failure;
  }
  return outcome;
}

}  // namespace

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
std::optional<std::string> held_file(Platform& platform, const std::vector<JournalStep>& steps) {
  for (const JournalStep& s : steps) {
    if (platform.entry_kind(s.from) == EntryKind::none) continue;
    std::string error;
    if (platform.can_rename(s.from, &error)) continue;
    return "\nUnable to swap the user files: " + shown(s.from) + " cannot be renamed now (" +
           error + "); another program may have it open. Close the program that holds it, "
           "then run again.";
  }
  return std::nullopt;
}

SwapOutcome make_journaled_steps(Platform& platform, const BbsNames& names,
                                 const SwapJournal& journal) {
  if (auto held = held_file(platform, journal.steps)) {
    SwapOutcome outcome;
    outcome.end = SwapEnd::not_begun;
    outcome.text = *held;
    return outcome;
  }
  if (auto failure = write_journal(platform, names, journal)) {
    SwapOutcome outcome;
    outcome.end = SwapEnd::not_begun;
    outcome.text = *failure;
    return outcome;
  }
  return make_steps(platform, names, journal, true);
}

int repair_from_journal(Platform& platform, const BbsNames& names, const SwapJournal& journal,
                        bool go_back, bool dry_run, bool quiet) {
  Console& console = platform.console();
  const VersionsFound found = find_versions(platform, journal, names);
  const Plan plan = plan_repair(platform, names, journal, found, go_back);
  if (!plan.refusal.empty()) {
    console.write_err(describe_cut(platform, journal, names) + plan.refusal +
                      "\nNothing was changed.\n");
    return EXIT_FAILED;
  }
  const std::string result =
      go_back ? names.bbs[USERS] + ", " + names.bbs[LAST_READ] + " and " + names.bbs[COMBINED] +
                    " are as they were before the " + journal.made_by + ".\n"
              : "The " + journal.made_by + "'s swap is finished: " + names.bbs[USERS] + ", " +
                    names.bbs[LAST_READ] + " and " + names.bbs[COMBINED] +
                    " hold the versions it made.\n";
  if (dry_run) {
    for (const JournalStep& s : plan.steps) console.write_out("would " + step_text(s) + "\n");
    console.write_out("would remove " + names.journal + "\nNothing was changed.\n");
    return EXIT_DONE;
  }
  SwapJournal repair = journal;
  repair.command = go_back ? "go-back" : "finish-swap";
  repair.may_replace = replaceable_paths(journal);
  repair.steps = plan.steps;
  for (const std::string& path : search_paths(journal, names))
    if (std::find(repair.names.begin(), repair.names.end(), path) == repair.names.end())
      repair.names.push_back(path);
  if (auto failure = write_journal(platform, names, repair)) {
    console.write_err(*failure + "\nNothing was changed.\n");
    return EXIT_FAILED;
  }
  const SwapOutcome outcome = make_steps(platform, names, repair, false);
  if (!quiet &&
      (outcome.end == SwapEnd::done || outcome.end == SwapEnd::not_synced || outcome.other_failed))
    for (const JournalStep& s : plan.steps) console.write_out(step_text(s) + "\n");
  if (outcome.end != SwapEnd::done) {
    console.write_err(outcome.text + describe_journal_on_disk(platform, names) + "\n");
    return EXIT_NOT_ROTATED;
  }
  if (outcome.other_failed) console.write_err(outcome.text + "\n");
  if (!quiet) console.write_out(result);
  return outcome.other_failed ? EXIT_NOT_ROTATED : EXIT_DONE;
}
