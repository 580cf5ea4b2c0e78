#include "driver/interrupted_rotation.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "bbsdata/record_format.h"
#include "driver/file_rotation.h"

namespace {

struct Pair {
  const char* bbs;
  const char* bak;
  std::size_t record_size;
};

// In the order the run swaps them: a swap cut short has swapped the pairs
// before the cut and none after it.
constexpr Pair PAIRS[3] = {
    {"USERS.BBS", "USERS.BAK", USER_RECORD_SIZE},
    {"LASTREAD.BBS", "LASTREAD.BAK", LAST_READ_RECORD_SIZE},
    {"COMBINED.BBS", "COMBINED.BAK", COMBINED_RECORD_SIZE},
};

enum class Stage {
  unknown,        // X.BBS or X.BAK missing with no MAINT.TMP to explain it
  whole,          // X.BBS and X.BAK both there
  after_first,    // X.BBS renamed to MAINT.TMP: X.BBS missing
  after_second,   // and X.BAK renamed to X.BBS: X.BAK missing
};

struct PairState {
  Stage stage = Stage::unknown;
  std::optional<std::uint64_t> here;   // records in X.BBS
  std::optional<std::uint64_t> other;  // records of the other version
  bool swapped = false;                // a whole pair: its three renames were made
};

std::string swap_renames(const std::string& bbs, const std::string& bak) {
  return "rename " + bbs + " to MAINT.TMP, " + bak + " to " + bbs + ", then MAINT.TMP to " + bak;
}

std::string join(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : "; ") + step;
  return text;
}

}  // namespace

InterruptedRotation find_interrupted_rotation(Platform& platform) {
  InterruptedRotation found;
  std::string& text = found.report;
  const std::string temp = ROTATION_TEMP_NAME;
  const std::optional<std::uint64_t> temp_size = platform.file_size(temp);

  // Where each pair stands, from the names that exist and their sizes. A
  // swap cut inside the three renames of a pair leaves exactly one of the
  // six names missing (before the swap all six exist); a BBS that has
  // never been through a run has no .BAK files at all.
  int missing = 0;
  for (const Pair& pair : PAIRS)
    missing += !platform.file_size(pair.bbs) + !platform.file_size(pair.bak);
  PairState state[3];
  int cut = -1;  // the pair whose three renames were cut, if any
  for (int i = 0; i < 3; ++i) {
    const Pair& pair = PAIRS[i];
    auto records = [&](std::optional<std::uint64_t> size) -> std::optional<std::uint64_t> {
      if (!size) return std::nullopt;
      return *size / pair.record_size;
    };
    auto bbs = platform.file_size(pair.bbs);
    auto bak = platform.file_size(pair.bak);
    PairState& s = state[i];
    s.here = records(bbs);
    if (bbs && bak) {
      s.stage = Stage::whole;
      s.other = records(bak);
    } else if (!bbs && bak && temp_size && missing == 1) {
      s.stage = Stage::after_first;
      s.other = records(temp_size);
      cut = i;
    } else if (bbs && !bak && temp_size && missing == 1) {
      s.stage = Stage::after_second;
      s.other = records(temp_size);
      cut = i;
    }
  }

  // Two pairs whose versions are crossed: each one's BBS file holds as many
  // records as the other's second version.
  int crossed_a = -1, crossed_b = -1;
  for (int i = 0; i < 3 && crossed_a < 0; ++i) {
    for (int j = i + 1; j < 3 && crossed_a < 0; ++j) {
      const PairState &a = state[i], &b = state[j];
      if (a.here && a.other && b.here && b.other && *a.here != *b.here &&
          *a.here == *b.other && *b.here == *a.other) {
        crossed_a = i;
        crossed_b = j;
      }
    }
  }
  // Which whole pairs were swapped: a run only ever drops users, so the
  // rewritten version is the one with fewer records. When both hold as
  // many (no user was dropped, and the two versions differ only in levels
  // and flags), the order of the swap tells.
  for (int i = 0; i < 3; ++i) {
    PairState& s = state[i];
    if (s.stage != Stage::whole) continue;
    if (*s.here != *s.other)
      s.swapped = *s.here < *s.other;
    else
      s.swapped = i < cut;
  }
  const bool plan = cut >= 0 || crossed_a >= 0;
  // Only a missing USERS.BBS leaves nothing for the run to empty: it ends
  // at its first open.
  found.must_stop = crossed_a >= 0 || (cut >= 0 && !(cut == 0 && state[0].stage == Stage::after_first));

  if (temp_size) {
    text += "\n" + temp +
            " is left from an interrupted run: it holds the previous version of a BBS file, "
            "and no file can be swapped while it is there.";
  }
  if (cut >= 0) {
    const std::string b = PAIRS[cut].bbs, k = PAIRS[cut].bak;
    if (state[cut].stage == Stage::after_first)
      text += "\n" + b + " is missing: " + temp + " holds the previous " + b + " and " + k +
              " the rewritten one.";
    else
      text += "\n" + k + " is missing: " + b + " holds the rewritten file and " + temp +
              " the previous one.";
  } else if (temp_size) {
    text += "\nIt belongs to none of USERS.BBS, LASTREAD.BBS and COMBINED.BBS as they are now: "
            "compare it with them, keep what the BBS needs, and remove it.";
  }

  if (crossed_a >= 0) {
    text += std::string("\n") + PAIRS[crossed_a].bbs + " holds " +
            std::to_string(*state[crossed_a].here) + " records and " + PAIRS[crossed_b].bbs +
            " " + std::to_string(*state[crossed_b].here) +
            ": the swap was cut short between them, so the BBS's files are out of step.";
  } else if (state[0].here) {
    // Not the mark of a swap cut short, but a sysop should hear of it.
    for (int i = 1; i < 3; ++i) {
      if (!state[i].here || *state[i].here == *state[0].here) continue;
      text += std::string("\n") + PAIRS[i].bbs + " holds " + std::to_string(*state[i].here) +
              " records and USERS.BBS " + std::to_string(*state[0].here) +
              ": the files are not in step. If an earlier run was cut short, the .BAK files "
              "hold the other version of each file.";
    }
  }

  if (plan) {
    std::vector<std::string> back, finish;
    if (cut >= 0) {
      const std::string b = PAIRS[cut].bbs, k = PAIRS[cut].bak;
      if (state[cut].stage == Stage::after_first) {
        back.push_back("rename " + temp + " to " + b);
        finish.push_back("rename " + k + " to " + b + ", then " + temp + " to " + k);
      } else {
        back.push_back("rename " + b + " to " + k + ", then " + temp + " to " + b);
        finish.push_back("rename " + temp + " to " + k);
      }
    }
    for (int i = 0; i < 3; ++i) {
      if (state[i].stage != Stage::whole) continue;
      const std::string b = PAIRS[i].bbs, k = PAIRS[i].bak;
      if (state[i].swapped)
        back.push_back("swap " + b + " and " + k + " back (" + swap_renames(b, k) + ")");
      else
        finish.push_back("swap " + b + " and " + k + " (" + swap_renames(b, k) + ")");
    }
    text += "\nTo go back to the files as they were before that run: " + join(back) + ".";
    text += "\nTo finish its swap instead: " + join(finish) + ".";
  }
  if (found.must_stop)
    text += "\nNothing is changed by this run while the swap is cut short: rename the files "
            "as told, then run again.";
  return found;
}

std::string interrupted_rotation_report(Platform& platform) {
  return find_interrupted_rotation(platform).report;
}
