// A BBS directory in the in-memory platform, for the tests that break a run
// on purpose: a user base of any size with every kind of user in it (kept,
// dropped for a low level, dropped for not calling, exempt, poor ratio, no
// messages), so that every file of the run is written, and, with enough
// users, written in several blocks; and the crash tests' way of cutting a
// command short at a chosen call of the platform.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/user_records.h"
#include "driver/commands/maintenance_run.h"
#include "testing/fake_platform.h"

namespace test_bbs {

inline const char* const BBS_FILES[] = {"USERS.BBS", "LASTREAD.BBS", "COMBINED.BBS"};
inline const char* const BAK_FILES[] = {"USERS.BAK", "LASTREAD.BAK", "COMBINED.BAK"};
inline const char* const TEMP = "MAINT.TMP";

/// The sysop's options of the runs below: every report, every kind of verdict.
inline const std::vector<std::string> FULL_RUN = {
    "talmerune", "Ram3", "Llow10", "Lnor20", "Lvip50", "FnorD4", "FlowC5",
    "Del30",     "Kil5", "FvipD1", "Log"};

/// User `i` of the sample base. With FULL_RUN on 20 December 2026 about one
/// in seven is dropped for its level, one in eleven for not calling since
/// 2020, one in thirteen is exempt (flag D1), one in five never posted, and
/// the rest spread over both sides of the ratio threshold.
inline TestUser sample_user(int i) {
  TestUser u;
  u.name = "Caller " + std::to_string(i);
  if (i % 9 == 4) u.name = "A Caller With A Very Long Name " + std::to_string(10000 + i);
  u.level = static_cast<std::int16_t>(i % 7 == 3 ? 3 : 20 + i % 3);
  u.last_call = i % 11 == 5 ? "01-01-20" : "12-1" + std::to_string(i % 10) + "-26";
  u.attribute = static_cast<std::uint8_t>(i % 17 == 2 ? 0x10 : 0);
  if (i % 13 == 0) u.flags[3] = 0x01;
  u.messages = static_cast<std::int16_t>(i % 5 == 0 ? 0 : 1 + i % 4);
  u.calls = static_cast<std::int16_t>(2 + (i * 7) % 23);
  return u;
}

/// Puts a BBS with `users` users into `fake`: the three user files in
/// lockstep (companion records random), CONFIG.BBS naming BULL/, and the
/// clock on 20 December 2026.
inline void add_sample_bbs(FakePlatform& fake, int users) {
  // The same bytes for the same size every time: made once, as the crash
  // sweeps set up a BBS for every cut.
  struct Files {
    std::string users, last_read, combined, config;
  };
  static std::map<int, Files> made;
  auto it = made.find(users);
  if (it == made.end()) {
    Files files;
    for (int i = 0; i < users; ++i) files.users += user_record(sample_user(i), 1000u + i);
    files.last_read = random_bytes(static_cast<std::size_t>(users) * 400, 1);
    files.combined = random_bytes(static_cast<std::size_t>(users) * 200, 2);
    files.config = config_file("BULL/");
    it = made.emplace(users, std::move(files)).first;
  }
  fake.clock = LocalTime{2026, 12, 20, 0, 3, 14, 15};
  fake.add_file("USERS.BBS", it->second.users);
  fake.add_file("LASTREAD.BBS", it->second.last_read);
  fake.add_file("COMBINED.BBS", it->second.combined);
  fake.add_file("CONFIG.BBS", it->second.config);
  fake.add_directory("BULL/");
}

/// Every file of the fake by name, with its bytes.
inline std::map<std::string, std::string> snapshot(const FakePlatform& fake) {
  std::map<std::string, std::string> files;
  for (const std::string& name : fake.file_names()) files[name] = fake.contents(name);
  return files;
}

/// The bytes of `name` in a snapshot, or nothing.
inline std::optional<std::string> in(const std::map<std::string, std::string>& files,
                                     const std::string& name) {
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

/// The bytes of `name` in `fake`, or nothing where there is no such file.
inline std::optional<std::string> at(const FakePlatform& fake, const std::string& name) {
  if (!fake.exists(name)) return std::nullopt;
  return fake.contents(name);
}

/// 'B' when the BBS's three files are whole and all `before`, 'A' when all
/// `after`; nothing when they are out of step.
inline std::optional<char> whole_version(const FakePlatform& fake, const std::string (&before)[3],
                                         const std::string (&after)[3]) {
  bool is_before = true, is_after = true;
  for (int i = 0; i < 3; ++i) {
    is_before = is_before && at(fake, BBS_FILES[i]) == before[i];
    is_after = is_after && at(fake, BBS_FILES[i]) == after[i];
  }
  if (is_after) return 'A';
  if (is_before) return 'B';
  return std::nullopt;
}

/// Runs `words` on `fake`, stopped just before its own call `n` (not at
/// all when 0); the power goes afterwards when `power`. Gives the exit
/// status when the command ended.
inline std::optional<int> cut(FakePlatform& fake, const std::vector<std::string>& words, long n,
                              bool power) {
  std::optional<int> status;
  fake.stop_at_call(n == 0 ? 0 : fake.calls() + n);
  try {
    status = run_maintenance(fake, words);
  } catch (const ProcessStopped&) {
  }
  fake.stop_at_call(0);
  if (power) fake.power_cut();
  fake.fake_console() = FakeConsole{};
  return status;
}

/// The number of FULL_RUN's call `name` (as the fake's call log names it)
/// in its clean run on the BBS `put` makes, counted from the run's first
/// call; 0, and a test failure, when the run makes no such call.
inline long call_of(const std::function<void(FakePlatform&)>& put, const std::string& name) {
  FakePlatform fake;
  put(fake);
  const long start = fake.calls();
  (void)run_maintenance(fake, FULL_RUN);
  for (std::size_t i = static_cast<std::size_t>(start); i < fake.call_log().size(); ++i)
    if (fake.call_log()[i] == name) return static_cast<long>(i) + 1 - start;
  ADD_FAILURE() << "no call " << name;
  return 0;
}

}  // namespace test_bbs
