/*
 * Keeps each file as a shared byte string in a map, so an open FakeFile and the map entry see the
 * same bytes. A call that can fail goes through enter(), which counts it, may throw, and hands
 * back the failure set for that number; failures set by name and the state of the map are looked
 * at after that. Each FakeFile reports its opening and closing through note_open(), so the
 * platform must outlive the files it hands out. Lookups, sizes and clock reads are not counted and
 * leave the call numbers a test aims at unmoved.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const NO_SUCH_FILE = "No such file or directory";
const char* const INJECTED = "Input/output error";
const char* const NO_SPACE = "No space left on device";

// The length test comes first because the subtraction would wrap on a shorter name. The match is
// case-sensitive: "users.bbs" does not count.
bool is_bbs_file(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".BBS") == 0;
}

class FakeFile : public File {
 public:
  FakeFile(FakePlatform& platform, std::string name, std::shared_ptr<std::string> bytes,
           bool writable)
      : platform_(platform), name_(std::move(name)), bytes_(std::move(bytes)),
        writable_(writable) {
    platform_.note_open(name_, +1);
  }
  ~FakeFile() override {
    // close() has already counted a closed file down; doing it twice would hide another handle
    // open under the same name.
    if (open_) platform_.note_open(name_, -1);
  }

  bool read(void* buffer, std::size_t size, std::size_t* got) override {
    *got = 0;
    if (platform_.enter("read " + name_)) return fail(INJECTED);
    // A seek may land past the end. Then nothing is left, and the read succeeds with a count of 0,
    // which is how the end of the file shows.
    std::size_t left = position_ < bytes_->size() ? bytes_->size() - position_ : 0;
    std::size_t n = std::min(size, left);
    std::memcpy(buffer, bytes_->data() + position_, n);
    position_ += n;
    *got = n;
    return true;
  }

  bool write(const void* buffer, std::size_t size) override {
    auto failure = platform_.enter("write " + name_);
    // Tested before the injected failure, so a file opened for reading gives this text either way,
    // though the call has been counted and logged.
    if (!writable_) return fail("Bad file descriptor");
    if (failure == FakePlatform::Failure::error) return fail(NO_SPACE);
    // Half is rounded down: 8 bytes put out 4, 5 put out 2, and 1 puts out none. The position
    // moves by the same amount, so a later write carries on from there.
    std::size_t n = failure ? size / 2 : size;
    // Only ever grows the file: a write inside it keeps the tail, and a gap left by a seek past
    // the end is filled with zero bytes.
    if (bytes_->size() < position_ + n) bytes_->resize(position_ + n);
    std::memcpy(bytes_->data() + position_, buffer, n);
    position_ += n;
    if (failure) return fail(NO_SPACE);
    return true;
  }

  bool seek(std::uint64_t offset) override {
    if (platform_.enter("seek " + name_)) return fail(INJECTED);
    position_ = static_cast<std::size_t>(offset);
    return true;
  }

  bool sync() override {
    if (platform_.enter("sync " + name_)) return fail(INJECTED);
    return true;
  }

  bool close() override {
    if (!open_) return true;
    // Marked closed before enter(), so an injected failure or a stop still leaves the file closed
    // and the destructor does not count it again.
    open_ = false;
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

  FakePlatform& platform_;
  std::string name_;
  std::shared_ptr<std::string> bytes_;
  bool writable_;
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
  // The name gets a new string; a file already open on it keeps the old bytes.
  files_[name] = std::make_shared<std::string>(std::move(bytes));
}

void FakePlatform::add_directory(const std::string& name) { directories_.insert(name); }

bool FakePlatform::exists(const std::string& name) const { return files_.count(name) != 0; }

std::string FakePlatform::contents(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? std::string() : *it->second;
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
  // The stopped call is counted but not logged. Counting starts at 1, so 0 means no stop.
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
  // A directory may have been added with or without its final slash: "BULL/a.asc" is accepted for
  // "BULL/" or "BULL".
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
  // Noted before any failure can return, so a failed attempt is recorded too.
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
  // An existing file is emptied in place, so handles already open on it see it shrink; a new name
  // starts as a null pointer.
  auto& bytes = files_[name];
  if (bytes)
    bytes->clear();
  else
    bytes = std::make_shared<std::string>();
  return std::make_unique<FakeFile>(*this, name, bytes, true);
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
  // Renaming a file to its own name fails here too.
  if (files_.count(to) || directories_.count(to)) {
    *error = "File exists";
    return false;
  }
  // The pointer moves, not the bytes, so a file still open goes on writing under the new name.
  files_[to] = it->second;
  files_.erase(from);
  return true;
}

bool FakePlatform::sync_directory(const std::string& directory, std::string* error) {
  if (enter("sync directory " + directory)) {
    *error = INJECTED;
    return false;
  }
  return true;
}

std::optional<std::uint64_t> FakePlatform::file_size(const std::string& name) {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second->size();
}

LocalTime FakePlatform::read_clock() {
  ++clock_reads;
  return clock;
}
