// The sysop's own clock for a run: --now stands the run's one clock reading
// at a given local date and time, so that a preview can show who a run at
// the end of next month would drop, and so that the logs and bulletins of a
// test run carry a known date.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

/// Reads an ISO 8601 local date and time: "2027-01-31" (its midnight),
/// "2027-01-31T04:30" or "2027-01-31T04:30:15" (a blank may stand for the
/// T). The year runs from 1 to 9999 and the date must exist on the
/// calendar. Gives nothing for any other text. The weekday is worked out
/// from the date.
std::optional<LocalTime> parse_iso_local_time(std::string_view text);
