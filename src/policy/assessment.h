// The ratio policy for one user: deletion by level and by inactivity,
// exemption, the calls-per-message ratio, the level and flag switches, and
// the user's bulletin row.
#pragma once

#include <array>
#include <cstdint>

#include "bbsdata/day_number.h"
#include "bbsdata/user_record.h"
#include "policy/run_settings.h"

/// Stands for a user who posted nothing; any ratio equal to it counts so.
constexpr float NO_MESSAGES_RATIO = 1000.0f;

enum class BulletinRow { none, no_messages, bar };

struct Assessment {
  bool deleted_low_level = false;
  bool deleted_inactive = false;
  bool exempt = false;
  float ratio = 0.0f;
  std::int16_t level_before = 0;
  std::int16_t level_after = 0;
  BulletinRow row = BulletinRow::none;
  float bar_value = 0.0f;     // ratio * 5, for a bar row
  std::int16_t bar_mark = 0;  // ram * 5, for a bar row
  /// Today's day number minus that of the last call, in 16 bits.
  std::int16_t days_since_last_call = 0;
  /// Past Del, and spared the deletion for inactivity only by attribute
  /// bit 4 (the user may still be dropped for the level).
  bool spared_by_attribute = false;

  bool dropped() const { return deleted_low_level || deleted_inactive; }
};

/// Assesses one user. Changes only the record's security level and flag
/// bytes, and only for a user who is neither dropped nor exempt.
Assessment assess_user(UserRecord& user, const RunSettings& settings, DayNumber today);

/// assess_user for the settings and the day of one pass, made once: the
/// flag switches as masks over the four flag bytes taken as one number, the
/// exemption as one bit of it, the days since a last call of the BBS's own
/// form (MM-DD-YY) from a table of the months of every two-digit year. For
/// every record it gives what assess_user gives, and leaves the record as
/// assess_user leaves it (its test holds the two side by side); the pass
/// assesses every user through it.
class AssessmentPlan {
 public:
  AssessmentPlan(const RunSettings& settings, DayNumber today);

  Assessment assess(UserRecord& user) const;

 private:
  // Today's day number minus that of the last call, in 16 bits.
  std::int16_t days_since_last_call(const UserRecord& user) const;
  std::int16_t level_after(const UserRecord& user, float ratio, bool ok) const;

  static constexpr int MONTHS = 16;  // the months of the table: 0 to 15
  RunSettings settings_;
  DayNumber today_;
  float ram_;            // Ram as a real number
  float bar_above_;      // Ram - 1 in 16 bits, as a real number
  std::int16_t bar_mark_;
  std::uint32_t exempt_mask_ = 0;     // the Fvip bit in the four flag bytes, or 0
  std::uint32_t both_on_ = 0;         // the Fnor and Flow bits
  std::uint32_t off_when_ok_ = 0;     // the Flow bit
  std::uint32_t off_when_high_ = 0;   // the Fnor bit
  // Today's day number minus that of day 0 of month m of year y, at
  // y * MONTHS + m: a day's number is that of day 0 of its month plus the
  // day, for fields of two digits (day_number).
  std::array<std::int16_t, 100 * MONTHS> days_to_today_{};
};
