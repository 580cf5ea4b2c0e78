#include "testing/fake_platform.h"

#include <algorithm>
#include <cstring>

struct FakeStoredFile {
  std::string bytes;    // what a read gives back
  std::string durable;  // what a power cut leaves: the bytes at the last sync
};

namespace {

const char* const NO_SUCH_FILE = "No such file or directory";
const char* const INJECTED = "Input/output error";
const char* const NO_SPACE = "No space left on device";
const char* const DEAD = "Bad file descriptor";

bool is_bbs_file(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".BBS") == 0;
}

// The directory a name is in: "" for the current one.
std::string directory_of(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash);
}

// A directory as sync_directory() is given it: "." and "BULL/" alike.
std::string directory_named(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory == ".") directory.clear();
  return directory;
}

class FakeFile : public File {
 public:
  FakeFile(FakePlatform& platform, std::string name, std::shared_ptr<FakeStoredFile> stored,
           bool writable)
      : platform_(platform), name_(std::move(name)), stored_(std::move(stored)),
        bytes_(&stored_->bytes), writable_(writable), power_cuts_(platform.power_cuts()) {
    platform_.note_open(name_, +1);
  }
  ~FakeFile() override {
    if (open_ && !dead()) platform_.note_open(name_, -1);
  }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (dead()) return fail(DEAD);
    if (platform_.enter("read " + name_)) return fail(INJECTED);
    std::size_t left = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    std::size_t n = std::min(size, left);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    *got = n;
    return true;
  }

  bool write(const void* buffer, std::size_t size) override {
    if (dead()) return fail(DEAD);
    auto failure = platform_.enter("write " + name_);
    if (!writable_) return fail(DEAD);
    if (failure == FakePlatform::Failure::error) return fail(NO_SPACE);
    std::size_t n = failure ? size / 2 : size;
    if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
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

  bool sync() override {
    if (dead()) return fail(DEAD);
    if (platform_.enter("sync " + name_)) return fail(INJECTED);
    stored_->durable = stored_->bytes;
    return true;
  }

  bool close() override {
    if (!open_) return true;
    open_ = false;
    if (dead()) return fail(DEAD);
    platform_.note_open(name_, -1);
    if (platform_.enter("close " + name_)) return fail(INJECTED);
    return true;
  }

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
  std::string* bytes_;
  bool writable_;
  long power_cuts_;
  bool open_ = true;
  std::size_t position_ = 0;
  std::string error_;
};

}  // namespace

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
void FakeConsole::write_err(std::string_view text) { err.append(text); }

void FakePlatform::add_file(const std::string& name, std::string bytes) {
  auto stored = std::make_shared<FakeStoredFile>();
  stored->bytes = std::move(bytes);
  stored->durable = stored->bytes;
  files_[name] = stored;
  durable_files_[name] = stored;
}

void FakePlatform::add_directory(const std::string& name) { directories_.insert(name); }

bool FakePlatform::exists(const std::string& name) const { return files_.count(name) != 0; }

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

void FakePlatform::fail_rename(const std::string& from, const std::string& error) {
  rename_failures_[from] = error;
}

void FakePlatform::fail_call(long n, Failure failure) { call_failures_[n] = failure; }

std::vector<std::string> FakePlatform::open_files() const {
  std::vector<std::string> names;
  for (const auto& [name, count] : open_counts_)
    if (count > 0) names.push_back(name);
  return names;
}

std::optional<FakePlatform::Failure> FakePlatform::enter(const std::string& what) {
  ++calls_;
  if (stop_at_ != 0 && calls_ == stop_at_) throw ProcessStopped{};
  call_log_.push_back(what);
  auto it = call_failures_.find(calls_);
  if (it == call_failures_.end()) return std::nullopt;
  return it->second;
}

void FakePlatform::note_open(const std::string& name, int delta) { open_counts_[name] += delta; }

bool FakePlatform::directory_exists_for(const std::string& name) const {
  auto slash = name.find_last_of('/');
  if (slash == std::string::npos) return true;
  std::string directory = name.substr(0, slash + 1);
  return directories_.count(directory) || directories_.count(name.substr(0, slash));
}

std::unique_ptr<File> FakePlatform::open_read(const std::string& name, std::string* error) {
  if (enter("open " + name)) {
    *error = INJECTED;
    return nullptr;
  }
  if (auto it = open_failures_.find(name); it != open_failures_.end()) {
    *error = it->second;
    return nullptr;
  }
  if (directories_.count(name)) {
    *error = "Is a directory";
    return nullptr;
  }
  auto it = files_.find(name);
  if (it == files_.end()) {
    *error = NO_SUCH_FILE;
    return nullptr;
  }
  return std::make_unique<FakeFile>(*this, name, it->second, false);
}

std::unique_ptr<File> FakePlatform::create(const std::string& name, std::string* error) {
  if (is_bbs_file(name)) note_violation("create " + name);
  if (enter("create " + name)) {
    *error = INJECTED;
    return nullptr;
  }
  if (auto it = open_failures_.find(name); it != open_failures_.end()) {
    *error = it->second;
    return nullptr;
  }
  if (directories_.count(name)) {
    *error = "Is a directory";
    return nullptr;
  }
  if (!directory_exists_for(name)) {
    *error = NO_SUCH_FILE;
    return nullptr;
  }
  // Emptying a file that exists is a change to its data, kept only by a
  // sync; a new name is a change to its directory, kept only by a sync of it.
  auto& stored = files_[name];
  if (stored)
    stored->bytes.clear();
  else
    stored = std::make_shared<FakeStoredFile>();
  return std::make_unique<FakeFile>(*this, name, stored, true);
}

bool FakePlatform::rename_noreplace(const std::string& from, const std::string& to,
                                    std::string* error) {
  if (enter("rename " + from + " " + to)) {
    *error = INJECTED;
    return false;
  }
  if (auto it = rename_failures_.find(from); it != rename_failures_.end()) {
    *error = it->second;
    return false;
  }
  auto it = files_.find(from);
  if (it == files_.end()) {
    *error = NO_SUCH_FILE;
    return false;
  }
  if (files_.count(to) || directories_.count(to)) {
    *error = "File exists";
    return false;
  }
  files_[to] = it->second;
  files_.erase(from);
  return true;
}

bool FakePlatform::sync_directory(const std::string& directory, std::string* error) {
  if (enter("sync directory " + directory)) {
    *error = INJECTED;
    return false;
  }
  // The directory's names on the disk become those it has now.
  const std::string synced = directory_named(directory);
  std::erase_if(durable_files_,
                [&](const auto& entry) { return directory_of(entry.first) == synced; });
  for (const auto& [name, stored] : files_)
    if (directory_of(name) == synced) durable_files_[name] = stored;
  return true;
}

void FakePlatform::power_cut() {
  for (auto* names : {&files_, &durable_files_})
    for (auto& [name, stored] : *names) stored->bytes = stored->durable;
  files_ = durable_files_;
  open_counts_.clear();
  ++power_cuts_;
}

std::optional<std::uint64_t> FakePlatform::file_size(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes.size();
}

LocalTime FakePlatform::read_clock() {
  ++clock_reads;
  return clock;
}
