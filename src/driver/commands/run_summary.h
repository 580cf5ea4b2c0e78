// The one line a quiet run leaves on standard output for a nightly log:
// when it ran, with what settings, what it did to the user base, and how it
// ended. Written last, so it carries the exit status the run ends with;
// one line per night, so a month of them reads with grep.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/preview_layout.h"
#include "driver/commands/user_pass.h"
#include "platform/platform.h"

/// Hands every user on to `inner` and counts what the pass did, as the
/// preview counts it.
class TallyingSink : public PassSink {
 public:
  explicit TallyingSink(PassSink& inner) : inner_(inner) {}
  bool take(std::uint64_t number, std::string_view name, const UserRecord& before,
            const UserEntry& entry, const Assessment& assessment) override {
    tally_user(tally, assessment);
    return inner_.take(number, name, before, entry, assessment);
  }
  PreviewTally tally;

 private:
  PassSink& inner_;
};

/// "2026-12-20 04:30:00 talmerune: Ram3 Del30 Kil0, levels not switched,
/// flags not switched, exempt FvipA1, Log; users read 2000, kept 267, exempt
/// 0, dropped 1733 (for level 1700, for inactivity 40, for both 7), levels
/// raised 3, lowered 5, flags changed 4; exit 0\n". `settings` is
/// preview_settings_text of the run's settings; the counts are plain digits.
std::string run_summary_line(const LocalTime& now, std::string_view settings,
                             const PreviewTally& tally, int status);
