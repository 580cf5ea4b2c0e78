// The analysis of a cut swap: where each version of each pair is, whether the
// run must stop, and the renames to go back or finish; it renames nothing.
#include "driver/swap/interrupted_rotation.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "bbsdata/bbs_files.h"

namespace {

// One pair as the directory spells it. In the order the run swaps them: a
// swap cut short has swapped the pairs before the cut and none after it.
struct Pair {
  std::string bbs;
  std::string bak;
  std::size_t record_size;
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

std::string swap_renames(const std::string& bbs, const std::string& bak,
                         const std::string& temp) {
  return "rename " + bbs + " to " + temp + ", " + bak + " to " + bbs + ", then " + temp +
         " to " + bak;
}

std::string join(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) text += (text.empty() ? "" : "; ") + step;
  return text;
}

// Where the three pairs stand, from the names that exist and their sizes.
struct Layout {
  Pair pairs[3];
  std::string temp;
  PairState state[3];
  std::optional<std::uint64_t> temp_size;
  int cut = -1;                            // the pair whose three renames were cut
  int crossed_a = -1, crossed_b = -1;      // two pairs whose versions are crossed
};

std::optional<std::uint64_t> records(std::optional<std::uint64_t> size, std::size_t record_size) {
  if (!size) return std::nullopt;
  return *size / record_size;
}

// A swap cut inside the three renames of a pair leaves exactly one of the
// six names missing (before the swap all six exist); a BBS that has never
// been through a run has no .BAK files at all.
void find_stages(Platform& platform, Layout& layout) {
  layout.temp_size = platform.file_size(layout.temp);
  int missing = 0;
  for (const Pair& pair : layout.pairs)
    missing += !platform.file_size(pair.bbs) + !platform.file_size(pair.bak);
  for (int i = 0; i < 3; ++i) {
    const Pair& pair = layout.pairs[i];
    const auto bbs = platform.file_size(pair.bbs);
    const auto bak = platform.file_size(pair.bak);
    PairState& s = layout.state[i];
    s.here = records(bbs, pair.record_size);
    const bool alone = layout.temp_size && missing == 1;
    if (bbs && bak) {
      s.stage = Stage::whole;
      s.other = records(bak, pair.record_size);
    } else if (!bbs && bak && alone) {
      s.stage = Stage::after_first;
      s.other = records(layout.temp_size, pair.record_size);
      layout.cut = i;
    } else if (bbs && !bak && alone) {
      s.stage = Stage::after_second;
      s.other = records(layout.temp_size, pair.record_size);
      layout.cut = i;
    }
  }
}

// Two pairs whose versions are crossed: each one's BBS file holds as many
// records as the other's second version.
void find_crossing(Layout& layout) {
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) {
      const PairState &a = layout.state[i], &b = layout.state[j];
      if (a.here && a.other && b.here && b.other && *a.here != *b.here &&
          *a.here == *b.other && *b.here == *a.other) {
        layout.crossed_a = i;
        layout.crossed_b = j;
        return;
      }
    }
  }
}

// Which whole pairs were swapped: a run only ever drops users, so the
// rewritten version is the one with fewer records. When both hold as many
// (no user was dropped, and the two versions differ only in levels and
// flags), the order of the swap tells.
void find_swapped(Layout& layout) {
  for (int i = 0; i < 3; ++i) {
    PairState& s = layout.state[i];
    if (s.stage != Stage::whole) continue;
    s.swapped = *s.here != *s.other ? *s.here < *s.other : i < layout.cut;
  }
}

// Which file holds which version, and what does not add up.
std::string describe(const Layout& layout) {
  const std::string& temp = layout.temp;
  const Pair* pairs = layout.pairs;
  std::string text;
  if (layout.temp_size)
    text += "\n" + temp +
            " is left from an interrupted run: it holds the previous version of a BBS file, "
            "and no file can be swapped while it is there.";
  if (layout.cut >= 0) {
    const std::string b = pairs[layout.cut].bbs, k = pairs[layout.cut].bak;
    if (layout.state[layout.cut].stage == Stage::after_first)
      text += "\n" + b + " is missing: " + temp + " holds the previous " + b + " and " + k +
              " the rewritten one.";
    else
      text += "\n" + k + " is missing: " + b + " holds the rewritten file and " + temp +
              " the previous one.";
  } else if (layout.temp_size) {
    text += "\nIt belongs to none of " + pairs[0].bbs + ", " + pairs[1].bbs + " and " +
            pairs[2].bbs + " as they are now: compare it with them, keep what the BBS needs, "
            "and remove it.";
  }
  const PairState* state = layout.state;
  if (layout.crossed_a >= 0) {
    text += std::string("\n") + pairs[layout.crossed_a].bbs + " holds " +
            std::to_string(*state[layout.crossed_a].here) + " records and " +
            pairs[layout.crossed_b].bbs + " " + std::to_string(*state[layout.crossed_b].here) +
            ": the swap was cut short between them, so the BBS's files are out of step.";
  }
  return text;
}

// The renames that go back to the files as they were before the cut run,
// and those that finish its swap.
// One step of a plan: what the sysop is told, and the renames it is.
struct Step {
  std::string text;
  std::vector<std::pair<std::string, std::string>> renames;
};

Step renames_step(const std::vector<std::pair<std::string, std::string>>& renames) {
  Step step{"rename ", renames};
  for (std::size_t i = 0; i < renames.size(); ++i)
    step.text += (i == 0 ? "" : i + 1 == renames.size() ? ", then " : ", ") + renames[i].first +
                 " to " + renames[i].second;
  return step;
}

Step swap_step(const std::string& bbs, const std::string& bak, const std::string& temp,
               bool back) {
  Step step{"swap " + bbs + " and " + bak + (back ? " back (" : " (") +
                swap_renames(bbs, bak, temp) + ")",
            {{bbs, temp}, {bak, bbs}, {temp, bak}}};
  return step;
}

// The renames that go back to the files as they were before the cut run,
// and those that finish its swap; the pair cut inside its renames first,
// so that MAINT.TMP is free for the others.
void plan(const Layout& layout, std::vector<Step>& back, std::vector<Step>& finish) {
  const std::string& temp = layout.temp;
  const Pair* pairs = layout.pairs;
  if (layout.cut >= 0) {
    const std::string b = pairs[layout.cut].bbs, k = pairs[layout.cut].bak;
    if (layout.state[layout.cut].stage == Stage::after_first) {
      back.push_back(renames_step({{temp, b}}));
      finish.push_back(renames_step({{k, b}, {temp, k}}));
    } else {
      back.push_back(renames_step({{b, k}, {temp, b}}));
      finish.push_back(renames_step({{temp, k}}));
    }
  }
  for (int i = 0; i < 3; ++i) {
    if (layout.state[i].stage != Stage::whole) continue;
    const bool swapped = layout.state[i].swapped;
    (swapped ? back : finish).push_back(swap_step(pairs[i].bbs, pairs[i].bak, temp, swapped));
  }
}

std::string plan_text(const std::vector<Step>& steps,
                      std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<std::string> texts;
  for (const Step& step : steps) {
    texts.push_back(step.text);
    renames.insert(renames.end(), step.renames.begin(), step.renames.end());
  }
  return join(texts) + ".";
}

}  // namespace

InterruptedRotation find_interrupted_rotation(Platform& platform, const BbsNames& names) {
  Layout layout;
  layout.temp = names.temp;
  for (std::size_t i = 0; i < 3; ++i)
    layout.pairs[i] = Pair{names.bbs[i], names.bak[i], USER_FILES[i].record_size};
  find_stages(platform, layout);
  find_crossing(layout);
  find_swapped(layout);

  InterruptedRotation found;
  // A missing USERS.BBS too: the run would end at its first open, with
  // nothing said of the words that heal the cut.
  found.must_stop = layout.crossed_a >= 0 || layout.cut >= 0;
  found.report = describe(layout);
  if (layout.cut >= 0 || layout.crossed_a >= 0) {
    std::vector<Step> back, finish;
    plan(layout, back, finish);
    found.report += "\nTo go back to the files as they were before that run: " +
                    plan_text(back, found.go_back);
    found.report += "\nTo finish its swap instead: " + plan_text(finish, found.finish);
  }
  if (found.must_stop)
    found.report += "\nNothing is changed by this run while the swap is cut short: rename "
                    "the files as told (talmerune --go-back or --finish-swap makes the "
                    "renames for you), then run again.";
  return found;
}
