// A whole maintenance run over whatever a BBS directory might hold: any
// bytes in USERS.BBS, LASTREAD.BBS, COMBINED.BBS and CONFIG.BBS, any option
// words, backups and a MAINT.TMP left or not, and now and then one failing
// call of the platform. Whatever comes, the run must end with one of its
// exit statuses, leave no file open and no BBS file written, and either
// swap in files that keep every kept user with his own records, in step,
// or leave the BBS's files exactly as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"

namespace {

constexpr std::size_t USER = 158, LAST_READ = 400, COMBINED = 200;

void check(bool ok) {
  if (!ok) std::abort();
}

// The bytes of a user record that a run may change: the four flag sets and
// the security level.
bool may_change(std::size_t offset) {
  return (offset >= 120 && offset < 124) || offset == 132 || offset == 133;
}

bool same_user(const std::string& a, std::size_t i, const std::string& b, std::size_t j) {
  for (std::size_t k = 0; k < USER; ++k)
    if (!may_change(k) && a[i * USER + k] != b[j * USER + k]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::uint8_t switches = in.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t failing_call = in.ConsumeIntegral<std::uint8_t>();
  const std::string options = in.ConsumeRandomLengthString(80);
  const std::string users = in.ConsumeRandomLengthString(8 * USER);
  const std::string last_read = in.ConsumeRandomLengthString(8 * LAST_READ);
  const std::string combined = in.ConsumeRandomLengthString(8 * COMBINED);
  const std::string config = in.ConsumeRemainingBytesAsString();

  std::vector<std::string> words = {"talmerune"};
  std::string word;
  for (char c : options + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }

  FakePlatform fake;
  fake.clock = LocalTime{2026, 12, 20, 0, 3, 14, 15};
  fake.add_directory("BULL/");
  fake.add_file("USERS.BBS", users);
  fake.add_file("LASTREAD.BBS", last_read);
  fake.add_file("COMBINED.BBS", combined);
  fake.add_file("CONFIG.BBS", config);
  if (switches & 1) fake.add_file("MAINT.TMP", "left from before");
  if (switches & 2) fake.add_file("USERS.BAK", "old");
  if (switches & 4) fake.add_file("LASTREAD.BAK", "old");
  if (switches & 8) fake.add_file("COMBINED.BAK", "old");
  if (failing_call != 0)
    fake.fail_call(failing_call, switches & 16 ? FakePlatform::Failure::short_write
                                               : FakePlatform::Failure::error);

  std::vector<std::string> held_before;
  for (const std::string& name : fake.file_names()) held_before.push_back(fake.contents(name));
  const int status = run_maintenance(fake, words);

  check(status == EXIT_DONE || status == EXIT_FAILED || status == EXIT_USAGE ||
        status == EXIT_NOT_ROTATED);
  // A refused command line touches nothing at all.
  if (status == EXIT_USAGE) check(fake.call_log().empty());
  check(fake.violations().empty());
  check(fake.open_files().empty());
  // The words that put a swap back or finish one only rename: whatever
  // they do, every file's bytes are still under some name.
  bool renames_only = false;
  for (const std::string& w : words)
    renames_only = renames_only || w == "--go-back" || w == "--finish-swap" || w == "--undo";
  if (renames_only) {
    std::vector<std::string> held_after;
    for (const std::string& name : fake.file_names())
      if (name != "MAINT.UND") held_after.push_back(fake.contents(name));
    std::sort(held_before.begin(), held_before.end());
    std::sort(held_after.begin(), held_after.end());
    check(held_after == held_before);
    return 0;
  }
  if (switches & 1) check(fake.contents("MAINT.TMP") == "left from before");

  const bool untouched = fake.exists("USERS.BBS") && fake.contents("USERS.BBS") == users &&
                         fake.exists("LASTREAD.BBS") && fake.contents("LASTREAD.BBS") == last_read &&
                         fake.exists("COMBINED.BBS") && fake.contents("COMBINED.BBS") == combined;
  if (untouched) return 0;  // nothing swapped, or a swap that changed nothing
  check(status != EXIT_FAILED);

  // Swapped: the previous files are the backups, and the new ones hold the
  // kept users in their order, each with his own companion records.
  check(fake.contents("USERS.BAK") == users);
  check(fake.contents("LASTREAD.BAK") == last_read);
  check(fake.contents("COMBINED.BAK") == combined);
  const std::string new_users = fake.contents("USERS.BBS");
  const std::string new_last_read = fake.contents("LASTREAD.BBS");
  const std::string new_combined = fake.contents("COMBINED.BBS");
  check(new_users.size() % USER == 0);
  const std::size_t kept = new_users.size() / USER;
  check(new_last_read.size() == kept * LAST_READ);
  check(new_combined.size() == kept * COMBINED);
  std::size_t from = 0;
  for (std::size_t j = 0; j < kept; ++j) {
    // The next old user this one can be; the same companion records must
    // come with him.
    bool found = false;
    for (; !found && (from + 1) * USER <= users.size(); ++from) {
      found = same_user(users, from, new_users, j) &&
              (from + 1) * LAST_READ <= last_read.size() &&
              (from + 1) * COMBINED <= combined.size() &&
              std::memcmp(last_read.data() + from * LAST_READ,
                          new_last_read.data() + j * LAST_READ, LAST_READ) == 0 &&
              std::memcmp(combined.data() + from * COMBINED, new_combined.data() + j * COMBINED,
                          COMBINED) == 0;
    }
    check(found);
  }
  return 0;
}
