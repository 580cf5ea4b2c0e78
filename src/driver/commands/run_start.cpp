// The checks of a start in order: the lock and names, a cut swap, the files
// opened, the bulletin directory, the settings, the files in step, the names.
#include "driver/commands/run_start.h"

#include <cctype>

#include "bbsdata/bbs_files.h"
#include "bbsdata/bulletin_directory.h"
#include "bbsdata/record_format.h"
#include "driver/bbs_directory/directory_lock.h"
#include "driver/bbs_directory/dos_path.h"
#include "driver/swap/interrupted_rotation.h"
#include "driver/command_line/option_words.h"
#include "driver/commands/clock_check.h"
#include "driver/bbs_directory/dos_names.h"
#include "driver/commands/run_messages.h"
#include "driver/swap/journaled_swap.h"
#include "driver/swap/swap_journal.h"
#include "platform/host_paths.h"
#include "platform/shown_text.h"
#include "driver/store/store_access.h"
#include "driver/store/version_store.h"

namespace {

const char* const WHAT_TO_DO = " Nothing was changed.";

StartResult stopped(StartStop why) {
  StartResult result;
  result.stop = why;
  return result;
}

StartResult refuse(Console& console, const std::string& text) {
  console.write_err(text + "\n");
  return stopped(StartStop::refused);
}

std::unique_ptr<File> open_source(Platform& platform, const std::string& name, FileInfo* info) {
  if (platform.entry_kind(name) == EntryKind::link) {
    platform.console().write_err(link_refusal_text(name) + WHAT_TO_DO + "\n");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<File> file = platform.open_read(name, &error);
  if (file && !file->info(info)) {
    error = file->error();
    file.reset();
  }
  if (!file) {
    // A run started in the wrong directory is the usual cause: say which
    // one it looked in.
    const std::string here = platform.current_directory();
    std::string where = "The BBS's files are looked for in the directory the program runs in";
    if (!here.empty()) where += ", " + shown_host_path(here);
    platform.console().write_err(open_failure_text(name, error) + where +
                                 ": nothing was changed.\n");
  }
  return file;
}

// The three files hold one record per user in the same order. A companion
// with fewer records would leave users out of the rewritten files; more
// records, or a partial record at the end of USERS.BBS, mean USERS.BBS may
// have been cut short, and a run would make the loss permanent.
std::string step_problem(const BbsNames& names, const FileInfo (&info)[3], bool drop_surplus) {
  const std::uint64_t users = info[USERS].size / USER_RECORD_SIZE;
  auto counted = [](std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text;
  for (std::size_t i = LAST_READ; i <= COMBINED; ++i) {
    const std::uint64_t records = info[i].size / USER_FILES[i].record_size;
    const std::string counts = "\n" + names.bbs[i] + " holds " +
                               counted(records, "record", "records") + " and " +
                               names.bbs[USERS] + " " + counted(users, "user", "users");
    const std::string left_out =
        records + 1 == users
            ? "user " + std::to_string(users) + " has no " + names.bbs[i] +
                  " record, and a run would drop that user"
            : "users " + std::to_string(records + 1) + " to " + std::to_string(users) +
                  " have no " + names.bbs[i] + " record, and a run would drop them";
    if (records < users)
      text += counts + ": " + left_out +
              ". Put the files back in step (or restore them from a backup), then run again.";
    else if (records > users && !drop_surplus)
      text += counts + ": the " + counted(records - users, "record", "records") +
              " past the last user would be dropped. If " + names.bbs[USERS] +
              " was cut short, restore it from a backup; if the extra records are known to be "
              "stale, run again with --drop-surplus.";
  }
  const std::uint64_t tail = info[USERS].size % USER_RECORD_SIZE;
  if (tail != 0 && !drop_surplus)
    text += "\n" + names.bbs[USERS] + " ends in a partial record (" + std::to_string(tail) +
            " bytes after its " + std::to_string(users) + " users), which a run would drop. If " +
            names.bbs[USERS] +
            " was cut short, restore it from a backup; if the partial record is known to be "
            "stale, run again with --drop-surplus.";
  return text;
}

// Why a --drive is the likely cause of a bulletin directory that is not
// there: a drive letter of CONFIG.BBS's path mapped to a folder that is not
// the drive's root (the BBS's own folder, most often). Empty when no
// --drive took part.
std::string drive_hint(const CommandLine& line, const std::string& dos_path) {
  if (line.bulletin_dir || dos_path.size() < 2 || dos_path[1] != ':') return std::string();
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0])));
  const DriveMapping* drive = nullptr;
  for (const DriveMapping& d : line.drives)
    if (!drive && d.letter == letter) drive = &d;
  if (!drive) return std::string();
  const std::string root = drive->host_directory;
  const std::string mapping = std::string("--drive ") + letter + "=" + shown_host_path(root);
  std::string text = " CONFIG.BBS names it " + shown_name(dos_path) + ", on drive " + letter +
                     ":, and " + mapping + " makes " + shown_host_path(root) +
                     " that drive's root: a --drive names the folder the emulator mounts as "
                     "the drive, not the BBS's folder.";
  // "C:\BBS\BULL\" under a mapping that ends in BBS: the folder above is
  // the likely root.
  std::string first = dos_path.substr(2);
  while (!first.empty() && (first[0] == '\\' || first[0] == '/')) first.erase(0, 1);
  first = first.substr(0, first.find_first_of("\\/"));
  std::string folder = root;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.find_last_of('/');
  if (!first.empty() && slash != std::string::npos && slash + 1 < folder.size() &&
      same_dos_name(folder.substr(slash + 1), first))
    text += std::string(" Likely --drive ") + letter + "=" +
            shown_host_path(slash == 0 ? "/" : folder.substr(0, slash)) + ".";
  return text;
}

// The bulletin directory, which the command writes in: there, a directory,
// writable.
std::string bulletin_problems(Platform& platform, const CommandLine& line,
                              const std::string& dos_path, const std::string& directory) {
  std::string error;
  const std::string shown_directory = directory.empty() ? "." : directory;
  if (platform.directory_writable(shown_directory, &error)) return std::string();
  const bool missing = platform.entry_kind(shown_directory) == EntryKind::none;
  const std::string hint = missing ? drive_hint(line, dos_path) : std::string();
  return "\nThe bulletin directory " + shown_host_path(shown_directory) + " cannot be written (" +
         error + ")." + hint + " Mend " + (hint.empty() ? "" : "the --drive, ") +
         "CONFIG.BBS's bulletin directory or the directory, then run again.";
}

// The names the run will take, and the directories it writes in.
std::string name_problems(Platform& platform, const BbsNames& names,
                          const std::string& bulletin_directory, bool log) {
  std::string text = swap_problems(platform, names) +
                     store_checks(platform, platform.entry_owner(names.bbs[USERS]));
  for (const char* name : {ASC_BULLETIN, ANS_BULLETIN})
    if (platform.entry_kind(bulletin_directory + name) == EntryKind::directory)
      text += "\n" + shown_host_path(bulletin_directory + name) +
              " is a directory: move it away, then run again.";
  if (log && platform.entry_kind(RATIO_LOG) == EntryKind::directory)
    text += std::string("\n") + RATIO_LOG + " is a directory: move it away, then run again.";
  return text;
}

// Where the bulletins go, as bulletin_directory_of finds it; the sysop told
// why when it cannot be found.
std::optional<std::string> bulletin_directory(Platform& platform, const CommandLine& line,
                                              const std::string& dos_path) {
  std::string error;
  if (auto found = bulletin_directory_of(platform, line, dos_path, &error)) return found;
  platform.console().write_err(error + WHAT_TO_DO + "\n");
  return std::nullopt;
}

// A CONFIG.BBS cut short inside its bulletin directory field, or before it,
// is read as far as it goes; the sysop hears where the bulletins go.
void warn_of_short_config(Console& console, const BbsNames& names, std::uint64_t size,
                          const CommandLine& line, const std::string& bulletins) {
  constexpr std::uint64_t FIELD_END = BULLETIN_DIRECTORY_OFFSET + BULLETIN_DIRECTORY_SIZE;
  if (size >= FIELD_END || line.bulletin_dir) return;
  console.write_err("\nWarning: " + shown_name(names.config) + " holds " + std::to_string(size) +
                    " bytes and ends " + (size <= BULLETIN_DIRECTORY_OFFSET ? "before" : "inside") +
                    " its bulletin directory field (bytes " +
                    std::to_string(BULLETIN_DIRECTORY_OFFSET + 1) + " to " +
                    std::to_string(FIELD_END) + "): the bulletins go to " +
                    (bulletins.empty() ? std::string("the BBS directory") : shown_name(bulletins)) +
                    ". If that is wrong, mend CONFIG.BBS or give --bulletin-dir DIR.\n");
}

// The directory `prefix` names, by a path with no link on the way: as it
// is written when it has none (the usual "BULL/"), else its real path. The
// platform goes through no link, so a link the sysop put on the way to
// his bulletin directory (or the drive's) is taken out here, once.
std::string without_links(Platform& platform, const std::string& prefix) {
  if (prefix.empty() || platform.directory_identity(prefix)) return prefix;
  const std::optional<std::string> real = platform.real_path(prefix);
  if (!real) return prefix;  // not there: the checks report it
  return as_directory_prefix(*real);
}

}  // namespace

std::string link_refusal_text(const std::string& name) {
  return "\n" + shown_name(name) +
         " is a symbolic link: the program reads no file through a link, which may lead to any "
         "file of the host. Put the file itself under that name, then run again.";
}

std::string shown_name(const std::string& name) {
  std::string text;
  append_shown(text, name, false);
  return text;
}

// Control bytes first, so that what host_path_shown marks stays marked.
std::string shown_host_path(const std::string& path) { return shown_path(path); }

void remove_stale_drafts(Platform& platform, const BbsNames& names) {
  std::vector<std::string> drafts(names.draft, names.draft + 3);
  drafts.push_back(names.undo_draft);
  drafts.push_back(names.journal_draft);
  drafts.push_back(follow_case(names.bbs[USERS], RATIO_LOG_DRAFT));
  for (const std::string& draft : drafts) {
    const EntryKind kind = platform.entry_kind(draft);
    if (kind != EntryKind::file && kind != EntryKind::link) continue;
    std::string error;
    (void)platform.remove(draft, &error);
  }
}

std::string swap_problems(Platform& platform, const BbsNames& names) {
  std::string text;
  std::string error;
  if (platform.entry_kind(names.temp) != EntryKind::none)
    text += "\n" + names.temp +
            " is in the way: the swap passes each file through that name. Move it away "
            "(after seeing whether it holds a version of a BBS file), then run again.";
  for (const std::string& bak : names.bak)
    if (platform.entry_kind(bak) == EntryKind::directory)
      text += "\n" + shown_name(bak) +
              " is a directory: the swap puts the previous file under that name. Move "
              "it away, then run again.";
  // The names the command will create: a directory, a device or a FIFO
  // there would stop it half-way.
  std::vector<std::string> created(names.draft, names.draft + 3);
  for (const std::string* name : {&names.undo_record, &names.undo_draft, &names.journal_draft})
    created.push_back(*name);
  for (const std::string& name : created) {
    const EntryKind kind = platform.entry_kind(name);
    if (kind == EntryKind::directory || kind == EntryKind::other)
      text += "\n" + shown_name(name) + " is " +
              (kind == EntryKind::directory ? "a directory" : "no plain file (a device or a FIFO)") +
              ": the command writes a file of its own under that name. Move it away, then run "
              "again.";
  }
  if (!platform.directory_writable(".", &error))
    text += "\nThe BBS directory cannot be written (" + error +
            "): the run writes the rewritten files beside the BBS's.";
  return text;
}

std::string bbs_start_problems(Platform& platform, const BbsNames& names) {
  std::string text;
  FileInfo info[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const EntryKind kind = platform.entry_kind(names.bbs[i]);
    const std::optional<std::uint64_t> size =
        kind == EntryKind::file ? platform.file_size(names.bbs[i]) : std::nullopt;
    if (size) {
      info[i].size = *size;
      continue;
    }
    text += "\n" + shown_name(names.bbs[i]) +
            (kind == EntryKind::none   ? " is missing"
             : kind == EntryKind::link ? " is a link, which the program never reads through"
             : kind == EntryKind::file ? " cannot be looked at"
                                       : " is no plain file") +
            ".";
  }
  if (!text.empty())
    text += "\nThe BBS must not start without its user files. Put them back (--backups lists "
            "the versions that --undo or --restore can put back), then start again.";
  return text.empty() ? step_problem(names, info, false) : text;
}

bool take_directory(Platform& platform, BbsNames* names, bool changes_files) {
  Console& console = platform.console();
  if (!lock_and_find_names(platform, names)) return false;

  // A journal: a command was cut short in its renames, and only the repair
  // words may touch the files until it is healed.
  const JournalFound journal = read_journal(platform, *names);
  if (journal.present) {
    if (journal.journal)
      console.write_err(describe_cut(platform, *journal.journal, *names) +
                        "\nNothing is changed while " + names->journal + " is there.\n");
    else
      console.write_err("\n" + shown_name(journal.why) +
                        ". It is the journal of a swap cut short, and the program cannot tell "
                        "from it where the BBS's files are: look at the files and the journal, "
                        "put the files right by hand, then remove " + names->journal +
                        ". Nothing was changed.\n");
    return false;
  }
  // Drafts no journal names are left by a run stopped in its pass: the
  // program's own, and of no use now.
  if (changes_files) remove_stale_drafts(platform, *names);
  // A move into the store or a removal from it cut short with no journal
  // to tell (the store's own steps before and after a journal).
  if (changes_files && !heal_store(platform, *names)) return false;

  // Before anything is emptied: tell the sysop if an earlier swap was cut
  // short, while the other versions are still where it left them.
  const InterruptedRotation interrupted = find_interrupted_rotation(platform, *names);
  if (!interrupted.report.empty()) console.write_err(interrupted.report + "\n");
  return !interrupted.must_stop;
}

bool check_directory(Platform& platform, const CommandLine& line, BbsNames* names,
                     bool changes_files, Checked what) {
  Console& console = platform.console();
  if (!take_directory(platform, names, changes_files)) return false;
  bool clock_stops = false;
  if (const std::string clock = clock_went_back(platform, *names, line.force, &clock_stops);
      !clock.empty()) {
    if (clock_stops) {
      console.write_err(clock + WHAT_TO_DO + "\n");
      return false;
    }
    console.write_err(clock);
  }
  std::string problems;
  if (what != Checked::directory) problems += swap_problems(platform, *names);
  if (what == Checked::names_and_store)
    problems += store_checks(platform, platform.entry_owner(names->bbs[USERS]));
  if (problems.empty()) return true;
  console.write_err(problems + WHAT_TO_DO + "\n");
  return false;
}

StartResult check_and_open(Platform& platform, const CommandLine& line, bool for_run) {
  Console& console = platform.console();
  RunStart start;
  if (!check_directory(platform, line, &start.names, for_run, Checked::directory))
    return stopped(StartStop::refused);
  const BbsNames& names = start.names;

  for (std::size_t i = 0; i < 3; ++i) {
    start.sources[i] = open_source(platform, names.bbs[i], &start.source_info[i]);
    if (!start.sources[i]) return stopped(StartStop::open_failed);
  }
  FileInfo config_info;
  std::unique_ptr<File> config_file = open_source(platform, names.config, &config_info);
  if (!config_file) return stopped(StartStop::open_failed);
  std::string dos_path;
  {
    InStream config(*config_file, 1024);
    dos_path = read_bulletin_directory(config);
    if (config.failed()) {
      // Not a short file (that gives an empty directory): the disk failed,
      // and the bulletins would go to the wrong place without a word.
      console.write_err("\nUnable to read " + names.config + ": " + config.error());
      return stopped(StartStop::read_failed);
    }
  }
  (void)config_file->close();
  const std::optional<std::string> directory = bulletin_directory(platform, line, dos_path);
  if (!directory) return stopped(StartStop::refused);
  start.bulletin_directory = *directory;
  warn_of_short_config(console, names, config_info.size, line, start.bulletin_directory);

  // Settings, the one clock reading, today, the defaults.
  start.settings = parse_options(line.option_words);
  start.now = platform.read_clock();
  start.date = calendar_date(start.now.year, start.now.month, start.now.day);
  start.today = day_number(start.date.day, start.date.month, start.date.year2);
  apply_defaults(start.settings);
  start.listing = !line.quiet;

  const std::string problems =
      step_problem(names, start.source_info, line.drop_surplus) +
      name_problems(platform, names, start.bulletin_directory, start.settings.log) +
      bulletin_problems(platform, line, dos_path, start.bulletin_directory);
  if (!problems.empty()) return refuse(console, problems + WHAT_TO_DO);

  for (std::size_t i = 0; i < 3; ++i) {
    File* read_from = start.sources[i].get();
    if (for_run) {
      start.digests[i] = std::make_unique<DigestingFile>(*start.sources[i]);
      read_from = start.digests[i].get();
    }
    start.in[i] = std::make_unique<InStream>(*read_from);
  }
  StartResult result;
  result.start = std::move(start);
  return result;
}

std::optional<std::string> bulletin_directory_of(Platform& platform, const CommandLine& line,
                                                 const std::string& dos_path,
                                                 std::string* error) {
  if (line.bulletin_dir) return without_links(platform, as_directory_prefix(*line.bulletin_dir));
  const std::optional<std::string> here = platform.real_path(".");
  const HostDirectory found = resolve_dos_directory(
      dos_path, "", line.drives,
      [&](const std::string& directory) { return platform.list_directory(directory); },
      [&](const std::string& path) { return platform.real_path(path); }, here.value_or(""));
  if (found.ok()) return without_links(platform, found.path);
  *error = found.error;
  return std::nullopt;
}

std::optional<std::string> find_bulletin_directory(Platform& platform, const CommandLine& line,
                                                   const BbsNames& names, bool tell) {
  FileInfo config_info;
  std::string error;
  std::unique_ptr<File> config_file = tell ? open_source(platform, names.config, &config_info)
                                           : platform.open_read(names.config, &error);
  if (!config_file) return std::nullopt;
  std::string dos_path;
  {
    InStream config(*config_file, 1024);
    dos_path = read_bulletin_directory(config);
    if (config.failed()) {
      if (tell)
        platform.console().write_err("\nUnable to read " + names.config + ": " + config.error() +
                                     "\n");
      return std::nullopt;
    }
  }
  (void)config_file->close();
  if (!tell) {
    const std::optional<std::string> directory =
        bulletin_directory_of(platform, line, dos_path, &error);
    if (!directory || !bulletin_problems(platform, line, dos_path, *directory).empty())
      return std::nullopt;
    return directory;
  }
  const std::optional<std::string> directory = bulletin_directory(platform, line, dos_path);
  if (!directory) return std::nullopt;
  if (const std::string problem = bulletin_problems(platform, line, dos_path, *directory);
      !problem.empty()) {
    platform.console().write_err(problem + WHAT_TO_DO + "\n");
    return std::nullopt;
  }
  return directory;
}
