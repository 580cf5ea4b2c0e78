#include "driver/interrupted_rotation.h"

#include <cstdint>
#include <optional>

#include "bbsdata/record_format.h"
#include "driver/file_rotation.h"

namespace {

struct Pair {
  const char* bbs;
  const char* bak;
  std::size_t record_size;
};

constexpr Pair PAIRS[3] = {
    {"USERS.BBS", "USERS.BAK", USER_RECORD_SIZE},
    {"LASTREAD.BBS", "LASTREAD.BAK", LAST_READ_RECORD_SIZE},
    {"COMBINED.BBS", "COMBINED.BAK", COMBINED_RECORD_SIZE},
};

}  // namespace

std::string interrupted_rotation_report(Platform& platform) {
  std::string text;
  const std::string temp = ROTATION_TEMP_NAME;
  bool temp_present = platform.file_size(temp).has_value();

  if (temp_present) {
    text += "\n" + temp +
            " is left from an interrupted run: it holds a previous version of a BBS file, "
            "and no file can be swapped while it exists.";
    bool explained = false;
    for (const Pair& pair : PAIRS) {
      bool bbs = platform.file_size(pair.bbs).has_value();
      bool bak = platform.file_size(pair.bak).has_value();
      std::string b = pair.bbs, k = pair.bak;
      if (!bbs && bak) {
        text += "\n" + b + " is missing: " + temp + " holds the previous " + b + " and " + k +
                " the rewritten one. Rename " + k + " to " + b + " and " + temp + " to " + k +
                " to finish the swap, or " + temp + " to " + b + " to go back.";
        explained = true;
      } else if (bbs && !bak) {
        text += "\n" + k + " is missing: " + b + " holds the rewritten file and " + temp +
                " the previous one. Rename " + temp + " to " + k + " to finish the swap.";
        explained = true;
      }
    }
    if (!explained)
      text += "\nFind which BBS file " + temp + " belongs to, rename it back, then run again.";
  }

  // One record per user in each file; a difference means the three files
  // were not swapped together.
  auto records = [&](const Pair& pair) -> std::optional<std::uint64_t> {
    auto size = platform.file_size(pair.bbs);
    if (!size) return std::nullopt;
    return *size / pair.record_size;
  };
  auto users = records(PAIRS[0]);
  if (users) {
    for (int i = 1; i < 3; ++i) {
      auto companion = records(PAIRS[i]);
      if (companion && *companion != *users) {
        text += std::string("\n") + PAIRS[i].bbs + " holds " + std::to_string(*companion) +
                " records and USERS.BBS " + std::to_string(*users) +
                ": the files are out of step, as after a swap that was cut short. The .BAK "
                "files hold the other version of each file; put the three files back in step "
                "before trusting this run.";
      }
    }
  }
  return text;
}
