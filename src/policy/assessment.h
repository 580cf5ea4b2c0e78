// The ratio policy for one user: deletion by level and by inactivity,
// exemption, the calls-per-message ratio, the level and flag switches, and
// the user's bulletin row.
#pragma once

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
