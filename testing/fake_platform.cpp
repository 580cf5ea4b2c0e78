// The fake platform's files, renames, failures and power cut, for the tests;
// never linked into the program.
#include "testing/fake_platform.h"

#include "bbsdata/utc_clock.h"

#include "platform/shown_text.h"

#include <algorithm>
#include <cstring>

// Keeps a small file system in memory, with names mapped to shared file records, and answers file
// and directory calls from it. A record holds its current bytes and those of its last sync, so a
// power cut can take back the rest. Calls such as open, write, rename and sync first pass through
// enter, which counts and logs them and can stop the process, run a planned change or order a
// failure. Changes of names are listed in order, and power_cut replays the ones whose directories
// were synced afterwards. Open handles share the records and go dead at the cut.
struct FakeStoredFile {
  std::string bytes;    // what a read gives back
  std::string durable;  // what a power cut leaves: the bytes at the last sync
  FileInfo info{true, 0, 0644, 1000, 1000};
};

namespace {

const char* const NO_SUCH_FILE = "No such file or directory";
const char* const INJECTED = "Input/output error";
const char* const NO_SPACE = "No space left on device";
const char* const DEAD = "Bad file descriptor";
const char* const LINK_ON_WAY = "Too many levels of symbolic links";

// The length has to be tested first: for a shorter name size() - 4 would wrap round and compare
// would throw. The match is case-sensitive.
bool is_bbs_file(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".BBS") == 0;
}

// The directory a name is in: "" for the current one.
std::string directory_of(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// A directory as the program names it: "." and "BULL/" alike.
std::string directory_named(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  // Done after the slashes are gone, so that "./" becomes "" as well.
  if (directory == ".") directory.clear();
  return directory;
}

// An open handle on a stored file. It shares the record and not the name, so a file renamed,
// replaced or removed while open can still be read and written through it.
class FakeFile : public File {
 public:
  FakeFile(FakePlatform& platform, std::string name, std::shared_ptr<FakeStoredFile> stored,
           bool writable)
      : platform_(platform), name_(std::move(name)), stored_(std::move(stored)),
        bytes_(&stored_->bytes), writable_(writable), power_cuts_(platform.power_cuts()) {
    // Paired with the -1 in close or, for a handle never closed, in the destructor; open_files
    // lists the names whose count stays above zero.
    platform_.note_open(name_, +1);
  }
  // A handle from before a power cut is not counted down, since the cut has cleared the counts and
  // this would leave -1. Nothing here goes through enter, so no planned stop can throw out of the
  // destructor.
  ~FakeFile() override {
    if (open_ && !dead()) platform_.note_open(name_, -1);
  }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (dead()) return fail(DEAD);
    if (platform_.enter("read " + name_)) return fail(INJECTED);
    // A seek may have gone past the end, where the subtraction would wrap; such a read gives 0
    // bytes and succeeds, as at the end of the file.
    std::size_t left = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    std::size_t n = std::min(size, left);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    *got = n;
    return true;
  }

  bool write(const void* buffer, std::size_t size) override {
    if (dead()) return fail(DEAD);
    // Counted before the handle is checked, so a write refused for a read-only handle still takes
    // a call number.
    auto failure = platform_.enter("write " + name_);
    if (!writable_) return fail(DEAD);
    if (failure == FakePlatform::Failure::error) return fail(NO_SPACE);
    // A failure of another kind than error is a disk filling up midway: half the bytes go in
    // before the write fails, so 7 asked for leave 3 written and the position 3 further on.
    std::size_t n = failure ? size / 2 : size;
    // After a seek past the end, resize fills the gap with zero bytes.
    if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
    // A counter and not a time: it has to differ after each write, so that a caller comparing two
    // infos sees the change.
    ++stored_->info.modified_ns;
    std::memcpy(bytes_->data() + position_, buffer, n);
    position_ += n;
    if (failure) return fail(NO_SPACE);
    return true;
  }

  bool seek(std::uint64_t offset) override {
    if (dead()) return fail(DEAD);
    if (platform_.enter("seek " + name_)) return fail(INJECTED);
    position_ = static_cast<std::size_t>(offset);
    return true;
  }

  // Makes the bytes durable but not the name: a new file whose directory is not synced afterwards
  // is still gone after a power cut. The whole record is taken, with what other handles wrote to
  // it.
  bool sync() override {
    if (dead()) return fail(DEAD);
    if (platform_.enter("sync " + name_)) return fail(INJECTED);
    stored_->durable = stored_->bytes;
    return true;
  }

  bool close() override {
    // A second close succeeds without being counted as a call.
    if (!open_) return true;
    // Cleared before anything can fail, so a close that reports an error has still closed the
    // handle and the destructor does not count it down again.
    open_ = false;
    if (dead()) return fail(DEAD);
    platform_.note_open(name_, -1);
    if (platform_.enter("close " + name_)) return fail(INJECTED);
    return true;
  }

  bool info(FileInfo* out) override {
    if (dead()) return fail(DEAD);
    if (platform_.enter("info " + name_)) return fail(INJECTED);
    *out = stored_->info;
    // Writes do not keep the size in the record up to date, so it is taken from the bytes here.
    out->size = bytes_->size();
    return true;
  }

  bool take_owner_and_mode(const FileInfo& model) override {
    if (dead()) return fail(DEAD);
    // A planned failure leaves mode, owner and group as they were, none of them half taken over.
    if (platform_.enter("chmod " + name_)) return fail("Operation not permitted");
    stored_->info.mode = model.mode;
    stored_->info.owner = model.owner;
    stored_->info.group = model.group;
    return true;
  }

  // The text of the last failure; a later call that succeeds does not clear it.
  std::string error() const override { return error_; }

 private:
  bool fail(const char* text) {
    error_ = text;
    return false;
  }

  // Opened by a process that a power cut has ended since.
  bool dead() const { return platform_.power_cuts() != power_cuts_; }

  FakePlatform& platform_;
  std::string name_;
  std::shared_ptr<FakeStoredFile> stored_;
  // Points into the record that stored_ keeps alive, and is initialised from it, so it has to be
  // declared after stored_.
  std::string* bytes_;
  bool writable_;
  // The platform's count when the handle was opened; once the two differ, the handle is dead.
  long power_cuts_;
  bool open_ = true;
  std::size_t position_ = 0;
  std::string error_;
};

}  // namespace

// screen keeps text and commands in the order they came, the commands as tags, while out receives
// the text alone.
void FakeConsole::clear_screen() { screen += "<clear>"; }
void FakeConsole::set_text_colour(int colour) {
  screen += "<colour " + std::to_string(colour) + ">";
}
void FakeConsole::set_text_attribute(int attribute) {
  screen += "<attribute " + std::to_string(attribute) + ">";
}
void FakeConsole::write_coloured(std::string_view text) {
  out.append(text);
  screen.append(text);
}
void FakeConsole::write_out(std::string_view text) {
  out.append(text);
  screen.append(text);
}
void FakeConsole::write_shown(std::string_view text) {
  // As a pipe under the C locale receives it: no control byte goes out raw.
  std::string shown;
  append_shown(shown, text, false);
  write_coloured(shown);
}
void FakeConsole::write_err(std::string_view text) { err.append(text); }

// The file counts as there before the run: its bytes are durable at once and its name is marked to
// outlast a power cut without a directory sync. Under a name in use it puts a new record, and
// other links keep the old one.
void FakePlatform::add_file(const std::string& name, std::string bytes) {
  auto stored = std::make_shared<FakeStoredFile>();
  stored->info.inode = new_inode();
  stored->bytes = std::move(bytes);
  stored->durable = stored->bytes;
  files_[name] = stored;
  note({NameChange::put, name, "", stored, 0, true});
}

void FakePlatform::add_hard_link(const std::string& name, const std::string& existing) {
  // Both names share one record, so bytes written through one are read through the other. at
  // throws if the existing name is not there.
  files_[name] = files_.at(existing);
  note({NameChange::put, name, "", files_[name], 0, true});
}

// The target is not checked, so a dangling link can be set up. Links are not in the list of name
// changes, so a power cut neither removes one nor brings one back.
void FakePlatform::add_symlink(const std::string& name, const std::string& target) {
  symlinks_[name] = target;
}

void FakePlatform::add_special(const std::string& name) { specials_.insert(name); }

void FakePlatform::add_directory(const std::string& name) {
  // Kept as spelled, with or without the closing slash, which is why lookups try both forms.
  directories_.insert(name);
  note({NameChange::make_directory, name, "", nullptr, 0, true});
}

void FakePlatform::make_read_only(const std::string& directory) {
  // Stored without a closing slash, the form directory_of gives, or the checks in create and
  // make_directory would miss it.
  read_only_directories_.insert(directory_named(directory));
}

void FakePlatform::set_owner_and_mode(const std::string& name, const FileInfo& info) {
  FileInfo& kept = files_.at(name)->info;
  kept.mode = info.mode;
  kept.owner = info.owner;
  kept.group = info.group;
}

FileInfo FakePlatform::owner_and_mode(const std::string& name) const {
  return files_.at(name)->info;
}

std::optional<std::string> FakePlatform::symlink_target(const std::string& name) const {
  auto it = symlinks_.find(name);
  if (it == symlinks_.end()) return std::nullopt;
  return it->second;
}

bool FakePlatform::is_directory(const std::string& name) const {
  // Matches either spelling against either: "BULL" asked for finds "BULL/" stored, and the other
  // way round.
  return directories_.count(name) || directories_.count(name + "/") ||
         (name.size() > 1 && name.back() == '/' && directories_.count(name.substr(0, name.size() - 1)));
}

bool FakePlatform::fail_injected(const std::string& what, const std::string& name,
                                 std::string* error) {
  // The failure planned by call number goes first, so the call is counted and logged even when the
  // failure planned for the name decides. That one stays in force for later opens and creates of
  // the name.
  if (enter(what + " " + name)) {
    *error = INJECTED;
    return true;
  }
  if (auto it = open_failures_.find(name); it != open_failures_.end()) {
    *error = it->second;
    return true;
  }
  return false;
}

bool FakePlatform::exists(const std::string& name) const { return files_.count(name) != 0; }

// A missing file gives the same empty text as an empty one; exists tells them apart.
std::string FakePlatform::contents(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? std::string() : it->second->bytes;
}

std::vector<std::string> FakePlatform::file_names() const {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

void FakePlatform::fail_open(const std::string& name, const std::string& error) {
  open_failures_[name] = error;
}

// Looked up by the source name, and by rename_noreplace alone: rename_replacing does not see it.
void FakePlatform::fail_rename(const std::string& from, const std::string& error) {
  rename_failures_[from] = error;
}

// n is the call's number in the one count that enter keeps over calls of all kinds, not a count
// for each kind.
void FakePlatform::fail_call(long n, Failure failure) { call_failures_[n] = failure; }

void FakePlatform::hold(const std::string& name, const std::string& error) {
  held_[name] = error;
}

// Not counted as a call. It knows of held names but not of those given to fail_rename, which pass
// here and fail when the rename is made.
bool FakePlatform::can_rename(const std::string& name, std::string* error) {
  if (auto it = held_.find(name); it != held_.end()) {
    *error = it->second;
    return false;
  }
  if (entry_kind(name) == EntryKind::none) {
    *error = NO_SUCH_FILE;
    return false;
  }
  return true;
}

std::vector<std::string> FakePlatform::open_files() const {
  std::vector<std::string> names;
  for (const auto& [name, count] : open_counts_)
    if (count > 0) names.push_back(name);
  return names;
}

// The gate that calls pass before they act. The result is empty when the call may go ahead;
// otherwise the caller turns the kind of failure into its own error.
std::optional<FakePlatform::Failure> FakePlatform::enter(const std::string& what) {
  ++calls_;
  // Thrown before the call is logged or has done anything, so the files stand as the calls before
  // left them.
  if (stop_at_ != 0 && calls_ == stop_at_) throw ProcessStopped{};
  if (signal_at_ != 0 && calls_ == signal_at_) {
    // Unheld, the signal ends the process at this call. Held, it is only remembered, and the call
    // goes on until release_stop_signals lets it take effect.
    if (!signals_held) throw ProcessStopped{};
    signal_waiting = true;
  }
  // Runs before the caller looks at the files, so a change made here, as if by another process, is
  // what the call finds.
  if (auto it = changes_.find(calls_); it != changes_.end()) it->second(*this);
  call_log_.push_back(what);
  auto it = call_failures_.find(calls_);
  if (it == call_failures_.end()) return std::nullopt;
  return it->second;
}

void FakePlatform::append_in_place(const std::string& name, const std::string& bytes) {
  rewrite_in_place(name, contents(name) + bytes);
}

FakePlatform::HeldFile FakePlatform::file_named(const std::string& name) const {
  return files_.at(name);
}

void FakePlatform::append_to(const HeldFile& file, const std::string& bytes) {
  file->bytes += bytes;
  file->durable = file->bytes;
  file->info.size = file->bytes.size();
  ++file->info.modified_ns;
  ++file->info.changed_ns;
}

void FakePlatform::rewrite_in_place(const std::string& name, const std::string& bytes) {
  // The record is changed and not replaced, so its other names and the handles open on it see the
  // new bytes. They are made durable at once, with no sync.
  FakeStoredFile& stored = *files_.at(name);
  stored.bytes = bytes;
  stored.durable = bytes;
  ++stored.info.modified_ns;
  ++stored.info.changed_ns;
}

void FakePlatform::release_stop_signals() {
  signals_held = false;
  // Sets a flag where enter would have thrown, so the caller carries on and the flag tells that
  // the signal would have ended it.
  if (signal_waiting) ended_by_signal = true;
}

void FakePlatform::note_open(const std::string& name, int delta) { open_counts_[name] += delta; }

bool FakePlatform::directory_exists_for(const std::string& name) const {
  auto slash = name.find_last_of('/');
  // A name without a slash is in the current directory, which needs no entry.
  if (slash == std::string::npos) return true;
  std::string directory = name.substr(0, slash + 1);
  return directories_.count(directory) || directories_.count(name.substr(0, slash));
}

bool FakePlatform::link_on_way(const std::string& name) const {
  for (std::string d = directory_of(name); !d.empty(); d = directory_of(d))
    if (symlinks_.count(d) || symlinks_.count(d + "/")) return true;
  return false;
}

bool FakePlatform::refuse_link_on_way(const std::string& name, std::string* error) const {
  if (!link_on_way(name)) return false;
  *error = LINK_ON_WAY;
  return true;
}

void FakePlatform::swap_in_link(const std::string& directory, const std::string& moved_to,
                                const std::string& target) {
  const std::string prefix = directory + "/";
  auto move_names = [&](auto& names) {
    std::vector<std::string> inside;
    for (const auto& entry : names)
      if (entry.first.rfind(prefix, 0) == 0) inside.push_back(entry.first);
    for (const std::string& name : inside) {
      names[moved_to + "/" + name.substr(prefix.size())] = names[name];
      names.erase(name);
    }
  };
  move_names(files_);
  move_names(symlinks_);
  directories_.erase(directory);
  directories_.erase(prefix);
  directories_.insert(moved_to);
  symlinks_[directory] = target;
}

std::optional<FileIdentity> FakePlatform::directory_identity(const std::string& directory) {
  const std::string named = directory_named(directory);
  if (link_on_way(named) || (!named.empty() && !is_directory(named))) return std::nullopt;
  if (symlinks_.count(named)) return std::nullopt;
  const std::optional<std::string> real = real_path(named.empty() ? "." : named);
  if (!real) return std::nullopt;
  return FileIdentity{1, std::hash<std::string>{}(*real)};
}

std::unique_ptr<File> FakePlatform::open_read(const std::string& name, std::string* error) {
  if (fail_injected("open", name, error)) return nullptr;
  if (refuse_link_on_way(name, error)) return nullptr;
  // A link is never read through.
  if (symlinks_.count(name)) {
    *error = "a symbolic link, which the program never reads through";
    return nullptr;
  }
  const std::string& followed = name;
  if (is_directory(followed)) {
    *error = "Is a directory";
    return nullptr;
  }
  if (specials_.count(followed)) {
    *error = "Not a regular file";
    return nullptr;
  }
  auto it = files_.find(followed);
  if (it == files_.end()) {
    *error = NO_SUCH_FILE;
    return nullptr;
  }
  return std::make_unique<FakeFile>(*this, followed, it->second, false);
}

std::unique_ptr<File> FakePlatform::create(const std::string& name, std::string* error) {
  if (is_bbs_file(name)) note_violation("create " + name);
  if (fail_injected("create", name, error)) return nullptr;
  if (refuse_link_on_way(name, error)) return nullptr;
  if (is_directory(name)) {
    *error = "Is a directory";
    return nullptr;
  }
  if (!directory_exists_for(name)) {
    *error = NO_SUCH_FILE;
    return nullptr;
  }
  if (read_only_directories_.count(directory_of(name))) {
    *error = "Permission denied";
    return nullptr;
  }
  // Whatever stood under the name goes as a name only: its bytes stay with
  // its other names, and a link's target is never touched. The new file is
  // a change to the directory, kept only by a sync of it.
  symlinks_.erase(name);
  specials_.erase(name);
  auto stored = std::make_shared<FakeStoredFile>();
  stored->info.inode = new_inode();
  if (as_root && new_owner_) {
    stored->info.owner = new_owner_->owner;
    stored->info.group = new_owner_->group;
  }
  files_[name] = stored;
  note({NameChange::put, name, "", stored});
  return std::make_unique<FakeFile>(*this, name, stored, true);
}

void FakePlatform::check_signals_held(const std::string& what) {
  // Under a journal a stop signal must wait: a rename it could cut would
  // leave the swap for the repair words when nothing forced it.
  if (!signals_held && (files_.count("MAINT.JNL") || what.find("MAINT.JNL") != std::string::npos))
    note_violation(what + " with the stop signals let through");
}

bool FakePlatform::rename_replacing(const std::string& from, const std::string& to,
                                    std::string* error) {
  if (is_bbs_file(to)) note_violation("replace " + to);
  check_signals_held("replace " + from + " " + to);
  if (enter("replace " + from + " " + to)) {
    *error = INJECTED;
    return false;
  }
  if (refuse_link_on_way(from, error) || refuse_link_on_way(to, error)) return false;
  auto it = files_.find(from);
  if (it == files_.end()) {
    *error = NO_SUCH_FILE;
    return false;
  }
  // As on Windows: a file another program holds cannot be replaced.
  if (auto held = held_.find(to); held != held_.end()) {
    *error = held->second;
    return false;
  }
  if (is_directory(to)) {
    *error = "Is a directory";
    return false;
  }
  if (!directory_exists_for(to)) {
    *error = NO_SUCH_FILE;
    return false;
  }
  symlinks_.erase(to);
  specials_.erase(to);
  note({NameChange::rename, from, to, nullptr});
  files_[to] = it->second;
  files_.erase(from);
  // As on a real file system, a rename changes the file's entry, not its bytes.
  ++files_[to]->info.changed_ns;
  return true;
}

bool FakePlatform::remove(const std::string& name, std::string* error) {
  if (is_bbs_file(name)) note_violation("remove " + name);
  check_signals_held("remove " + name);
  if (enter("remove " + name)) {
    *error = INJECTED;
    return false;
  }
  if (refuse_link_on_way(name, error)) return false;
  if (is_directory(name)) {
    *error = "Is a directory";
    return false;
  }
  if (files_.erase(name)) note({NameChange::erase, name, "", nullptr});
  symlinks_.erase(name);
  specials_.erase(name);
  return true;
}

bool FakePlatform::rename_noreplace(const std::string& from, const std::string& to,
                                    std::string* error) {
  check_signals_held("rename " + from + " " + to);
  // Without the flag the target is looked at first: a cut between the look
  // and the rename leaves the names as they were.
  if (without_noreplace_flag && enter("look " + to)) {
    *error = INJECTED;
    return false;
  }
  if (enter("rename " + from + " " + to)) {
    *error = INJECTED;
    return false;
  }
  if (refuse_link_on_way(from, error) || refuse_link_on_way(to, error)) return false;
  if (auto it = rename_failures_.find(from); it != rename_failures_.end()) {
    *error = it->second;
    return false;
  }
  if (auto it = held_.find(from); it != held_.end()) {
    *error = it->second;
    return false;
  }
  auto it = files_.find(from);
  if (it == files_.end()) {
    *error = NO_SUCH_FILE;
    return false;
  }
  if (entry_kind(to) != EntryKind::none) {
    *error = "File exists";
    return false;
  }
  if (!directory_exists_for(to)) {
    *error = NO_SUCH_FILE;
    return false;
  }
  note({NameChange::rename, from, to, nullptr});
  files_[to] = it->second;
  files_.erase(from);
  // As on a real file system, a rename changes the file's entry, not its bytes.
  ++files_[to]->info.changed_ns;
  return true;
}

void FakePlatform::note(NameChange change) {
  // Name changes and directory syncs draw on the same clock, so their numbers tell which came
  // first.
  change.sequence = ++change_clock_;
  name_changes_.push_back(std::move(change));
}

std::string FakePlatform::directory_of_name(const std::string& name) {
  // The closing slash has to go first: "BULL/" is an entry of the current directory, while
  // directory_of alone would give "BULL".
  return directory_of(directory_named(name));
}

// Whether a change outlasts a power cut. With a change numbered 5, a sync of its directory
// numbered 6 keeps it and one numbered 4 does not; a rename between two directories needs both
// synced.
bool FakePlatform::kept(const NameChange& change) const {
  if (change.always) return true;
  auto synced_after = [&](const std::string& name) {
    auto it = last_sync_.find(directory_of_name(name));
    return it != last_sync_.end() && it->second > change.sequence;
  };
  return synced_after(change.from) && (change.to.empty() || synced_after(change.to));
}

bool FakePlatform::make_directory(const std::string& name, std::string* error) {
  if (enter("mkdir " + name)) {
    *error = INJECTED;
    return false;
  }
  if (refuse_link_on_way(name, error)) return false;
  const std::string made = directory_named(name);
  if (made.empty() || entry_kind(made) != EntryKind::none) {
    *error = "File exists";
    return false;
  }
  if (!directory_exists_for(made)) {
    *error = NO_SUCH_FILE;
    return false;
  }
  if (read_only_directories_.count(directory_of(made))) {
    *error = "Permission denied";
    return false;
  }
  directories_.insert(made);
  directory_owners_.erase(made);
  if (as_root && new_owner_) directory_owners_[made] = *new_owner_;
  note({NameChange::make_directory, made, "", nullptr});
  return true;
}

void FakePlatform::give_new_entries_to(const FileInfo& model) { new_owner_ = model; }

std::int64_t FakePlatform::read_host_clock_utc() {
  if (host_clock_utc) return *host_clock_utc;
  const std::int64_t as_utc = utc_seconds_of(host_clock);
  return as_utc - zone_offset(as_utc);
}

LocalTime FakePlatform::local_time_at(std::int64_t utc_seconds) {
  return civil_of_utc_seconds(utc_seconds + zone_offset(utc_seconds));
}

std::optional<FileInfo> FakePlatform::entry_owner(const std::string& name) {
  if (files_.count(name)) return files_.at(name)->info;
  if (!is_directory(name)) return std::nullopt;
  auto it = directory_owners_.find(directory_named(name));
  return it == directory_owners_.end() ? FileInfo{} : it->second;
}

void FakePlatform::set_directory_owner(const std::string& directory, const FileInfo& info) {
  directory_owners_[directory_named(directory)] = info;
}

bool FakePlatform::remove_directory(const std::string& name, std::string* error) {
  if (enter("rmdir " + name)) {
    *error = INJECTED;
    return false;
  }
  if (refuse_link_on_way(name, error)) return false;
  const std::string removed = directory_named(name);
  if (removed.empty() || entry_kind(removed) != EntryKind::directory) {
    *error = entry_kind(removed) == EntryKind::none ? NO_SUCH_FILE : "Not a directory";
    return false;
  }
  if (!list_directory(removed)->empty()) {
    *error = "Directory not empty";
    return false;
  }
  directories_.erase(removed);
  directories_.erase(removed + "/");
  note({NameChange::remove_directory, removed, "", nullptr});
  return true;
}

bool FakePlatform::reachable(const std::string& directory,
                             const std::set<std::string>& directories) {
  // Climbs from the directory to the current one: "A/B" needs both "A/B" and "A" in the set, and
  // "" needs nothing.
  for (std::string d = directory_named(directory); !d.empty(); d = directory_of(d))
    if (!directories.count(d) && !directories.count(d + "/")) return false;
  return true;
}

EntryKind FakePlatform::entry_kind(const std::string& name) {
  if (link_on_way(name)) return EntryKind::other;
  if (symlinks_.count(name)) return EntryKind::link;
  if (specials_.count(name)) return EntryKind::other;
  if (is_directory(name)) return EntryKind::directory;
  if (files_.count(name)) return EntryKind::file;
  return EntryKind::none;
}

std::optional<std::vector<std::string>> FakePlatform::list_directory(
    const std::string& directory) {
  const std::string listed = directory_named(directory);
  if (link_on_way(listed) || (!listed.empty() && !is_directory(listed))) return std::nullopt;
  std::set<std::string> names;
  auto take = [&](std::string name) {
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    if (directory_of(name) != listed) return;
    names.insert(listed.empty() ? name : name.substr(listed.size() + 1));
  };
  for (const auto& [name, stored] : files_) take(name);
  for (const auto& [name, target] : symlinks_) take(name);
  for (const std::string& name : specials_) take(name);
  for (const std::string& name : directories_) take(name);
  return std::vector<std::string>(names.begin(), names.end());
}

bool FakePlatform::directory_writable(const std::string& directory, std::string* error) {
  const std::string named = directory_named(directory);
  if (refuse_link_on_way(named + "/", error)) return false;
  if (!named.empty() && !is_directory(named)) {
    *error = entry_kind(named) == EntryKind::none ? NO_SUCH_FILE : "Not a directory";
    return false;
  }
  if (read_only_directories_.count(named)) {
    *error = "Permission denied";
    return false;
  }
  return true;
}

bool FakePlatform::change_directory(const std::string& directory, std::string* error) {
  const std::string named = directory_named(directory);
  if (!named.empty() && !is_directory(named)) {
    *error = entry_kind(named) == EntryKind::none ? NO_SUCH_FILE : "Not a directory";
    return false;
  }
  changed_to.push_back(directory);
  return true;
}

bool FakePlatform::lock_directory(const std::string& directory, std::string* error) {
  if (enter("lock " + directory)) {
    *error = INJECTED;
    return false;
  }
  if (lock_held_elsewhere) {
    *error = "another run of TALMERUNE is at work in this directory";
    return false;
  }
  locked = true;
  return true;
}

bool FakePlatform::sync_directory(const std::string& directory, std::string* error) {
  if (enter("sync directory " + directory)) {
    *error = INJECTED;
    return false;
  }
  const std::string synced = directory_named(directory);
  if (refuse_link_on_way(synced + "/", error)) return false;
  if (!synced.empty() && !is_directory(synced)) {
    *error = NO_SUCH_FILE;
    return false;
  }
  // Every change to its names so far reaches the disk once each
  // directory it touches is synced.
  last_sync_[synced] = ++change_clock_;
  return true;
}

void FakePlatform::power_cut() {
  // The names as the disk kept them: those of the last cut, then every
  // change that was synced in each directory it touches.
  std::map<std::string, std::shared_ptr<FakeStoredFile>> names = durable_files_;
  std::set<std::string> directories = durable_directories_;
  // A change that was lost takes every later change to the same names
  // with it: the disk keeps them in the order they were made.
  std::set<std::string> lost;
  for (const NameChange& change : name_changes_) {
    // With just the current directory synced, a rename of "A" to "T/A" is lost, and a new "A" put
    // there later is lost with it, even if a sync followed. Changes marked always are exempt.
    const bool after_lost = !change.always && (lost.count(change.from) || lost.count(change.to));
    if (after_lost || !kept(change)) {
      lost.insert(change.from);
      if (!change.to.empty()) lost.insert(change.to);
      continue;
    }
    switch (change.kind) {
      case NameChange::put: names[change.from] = change.file; break;
      case NameChange::erase: names.erase(change.from); break;
      case NameChange::rename:
        // The source can be missing from the replayed names, and the rename then does nothing.
        if (auto it = names.find(change.from); it != names.end()) {
          names[change.to] = it->second;
          names.erase(change.from);
        }
        break;
      case NameChange::make_directory: directories.insert(change.from); break;
      case NameChange::remove_directory:
        directories.erase(change.from);
        directories.erase(change.from + "/");
        break;
    }
  }
  // A directory whose name was not kept goes, with all that is in it.
  directories_.clear();
  for (const std::string& d : directories)
    if (reachable(directory_of(directory_named(d)), directories)) directories_.insert(d);
  std::erase_if(names, [&](const auto& entry) {
    return !reachable(directory_of(entry.first), directories_);
  });
  // Both maps are needed: a file whose removal was lost is in names alone, and would otherwise
  // keep bytes that were never synced.
  for (auto* all : {&files_, &names})
    for (auto& [name, stored] : *all) stored->bytes = stored->durable;
  files_ = names;
  // What survived is the base for the next cut, so the changes and syncs leading up to it can be
  // forgotten.
  durable_files_ = names;
  durable_directories_ = directories_;
  name_changes_.clear();
  last_sync_.clear();
  open_counts_.clear();
  // Turns the handles opened before the cut dead, which also keeps their destructors away from the
  // counts just cleared.
  ++power_cuts_;
}

std::optional<std::uint64_t> FakePlatform::file_size(const std::string& name) {
  if (link_on_way(name)) return std::nullopt;
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes.size();
}

LocalTime FakePlatform::read_clock() {
  // The clock stands still until it is set; the count tells how often it was read.
  ++clock_reads;
  return clock;
}

std::optional<std::string> FakePlatform::real_path(const std::string& name) {
  // Answers set beforehand come first, even for names that do not exist. Otherwise a link is not
  // resolved, and "BULL/" gives "/bbs/BULL".
  if (auto it = real_paths.find(name); it != real_paths.end()) return it->second;
  std::string path = directory_named(name);
  if (!path.empty() && entry_kind(path) == EntryKind::none) return std::nullopt;
  // The directory the program runs in is /bbs.
  if (path.empty()) return std::string("/bbs");
  if (path[0] == '/') return path;
  return "/bbs/" + path;
}
