// The host's clock as MAINT.UND records it: seconds of Coordinated Universal
// Time since 1970-01-01T00:00:00Z, written "2026-12-20T11:00:07Z", so that a
// change of daylight saving time or of the zone never makes it look as if
// the clock went back. The civil date and time of such a count, and back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

/// The seconds since the epoch of `civil`'s date and time taken as UTC (its
/// weekday is not read).
std::int64_t utc_seconds_of(const LocalTime& civil);

/// The UTC date and time, weekday included, of `seconds` since the epoch.
LocalTime civil_of_utc_seconds(std::int64_t seconds);

/// "2026-12-20T11:00:07Z".
std::string utc_clock_text(std::int64_t seconds);

/// The date and time of "2026-12-20T11:00:07" (the weekday left 0), when
/// it is one on the calendar: a month 1 to 12, a day the month has, an hour
/// 0 to 23, minutes 0 to 59, seconds 0 to 60 (a leap second).
std::optional<LocalTime> parse_clock_fields(std::string_view text);
