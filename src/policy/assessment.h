// The ratio policy for one user: deletion by level and by inactivity,
// exemption, the calls-per-message ratio, the level and flag switches, and
// the user's bulletin row.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bbsdata/byte_order.h"
#include "bbsdata/day_number.h"
#include "bbsdata/record_format.h"
#include "bbsdata/user_record.h"
#include "policy/run_settings.h"

/// Stands for a user who posted nothing; any ratio equal to it counts so.
constexpr float NO_MESSAGES_RATIO = 1000.0f;

enum class BulletinRow { none, no_messages, bar };

struct Assessment {
  // The verdict's four in four bytes side by side, which the preview's
  // counts take as one number.
  bool deleted_low_level = false;
  bool deleted_inactive = false;
  bool exempt = false;
  /// Past Del, and spared the deletion for inactivity only by attribute
  /// bit 4 (the user may still be dropped for the level).
  bool spared_by_attribute = false;
  float ratio = 0.0f;
  std::int16_t level_before = 0;
  std::int16_t level_after = 0;
  BulletinRow row = BulletinRow::none;
  float bar_value = 0.0f;     // ratio * 5, for a bar row
  std::int16_t bar_mark = 0;  // ram * 5, for a bar row
  /// Today's day number minus that of the last call, in 16 bits.
  std::int16_t days_since_last_call = 0;
  /// The four flag bytes before and after, taken as one little-endian
  /// number (set A in the lowest byte).
  std::uint32_t flags_before = 0;
  std::uint32_t flags_after = 0;

  bool dropped() const { return deleted_low_level || deleted_inactive; }
};

/// Assesses one user. Changes only the record's security level and flag
/// bytes, and only for a user who is neither dropped nor exempt.
Assessment assess_user(UserRecord& user, const RunSettings& settings, DayNumber today);

/// assess_user for the settings and the day of one pass, made once: the
/// flag switches as masks over the four flag bytes taken as one number, the
/// exemption as one bit of it, the days since a last call of the BBS's own
/// form (MM-DD-YY) from a table of the months of every two-digit year. For
/// every record it gives what assess_user gives, and apply_assessment then
/// leaves the record as assess_user leaves it (its test holds the two side
/// by side); the pass assesses every user through it. It only reads the
/// record, so the preview assesses each record where it lies in the read
/// buffer, with no copy.
class AssessmentPlan {
 public:
  AssessmentPlan(const RunSettings& settings, DayNumber today);

  Assessment assess(const UserRecord& user) const {
    Assessment result;
    assess(user, result);
    return result;
  }
  /// The same into `result`, each field written where it stays: an
  /// assessment made apart and then copied into an array of them was read
  /// back in blocks of 16 bytes just after its fields were written a byte
  /// or two at a time, which the processor cannot pass on from the stores
  /// (bench/README.md).
  void assess(const UserRecord& user, Assessment& result) const;

 private:
  // Today's day number minus that of the last call, in 16 bits: from its
  // slot when its text is of eight bytes and met before, else reckoned.
  std::int16_t days_since_last_call(const UserRecord& user) const;
  std::int16_t reckoned_days(const UserRecord& user) const;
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
  // The days of the last-call texts of eight bytes met, in slots picked by
  // the text taken as one number, a text put in place of the one before it
  // in its slot: a base holds a few thousand dates, so most users find
  // theirs (reckoned for each user, about 30 instructions a user more,
  // bench/README.md). A slot no text has gone into holds eight NULs'. The
  // plan keeps them from user to user, so one plan serves one thread.
  struct DaysSlot {
    std::uint64_t text = 0;
    std::int16_t days = 0;
  };
  static constexpr int DAYS_SLOT_BITS = 12;
  mutable std::vector<DaysSlot> days_slots_;
};

// In line, as the pass assesses every user with it.

namespace assessment_detail {

inline std::uint32_t load_flags(const UserRecord& user) {
  return static_cast<std::uint32_t>(user.flags(0)) | static_cast<std::uint32_t>(user.flags(1)) << 8 |
         static_cast<std::uint32_t>(user.flags(2)) << 16 |
         static_cast<std::uint32_t>(user.flags(3)) << 24;
}

inline void store_flags(UserRecord& user, std::uint32_t flags) {
  if constexpr (std::endian::native == std::endian::little)
    return (void)std::memcpy(user.image.data() + FLAGS_OFFSET, &flags, 4);
  for (std::size_t set = 0; set < FLAG_SET_COUNT; ++set)
    user.set_flags(set, static_cast<std::uint8_t>(flags >> (8 * set)));
}

// `a` when `pick`, else `b`, by masks: a choice that follows no pattern
// the processor could guess, which g++ would otherwise make a branch.
inline std::int16_t choose(bool pick, std::int16_t a, std::int16_t b) {
  // In the 32 bits each is held in; the choice is one of the two.
  const std::int32_t wide_a = a, wide_b = b;
  return static_cast<std::int16_t>(wide_b ^ ((wide_a ^ wide_b) & -static_cast<std::int32_t>(pick)));
}
inline float choose(bool pick, float a, float b) {
  std::uint32_t a_bits = 0, b_bits = 0;
  std::memcpy(&a_bits, &a, 4);
  std::memcpy(&b_bits, &b, 4);
  const std::uint32_t bits = b_bits ^ ((a_bits ^ b_bits) & (0u - static_cast<std::uint32_t>(pick)));
  float chosen = 0.0f;
  std::memcpy(&chosen, &bits, 4);
  return chosen;
}

// The month, day and year of a last call MM-DD-YY, read from its eight
// bytes as one word: each digit less '0' in its byte, a pair's tens times
// ten plus its units in the tens' byte. False for any other text, which
// parse_last_call_date reads.
inline bool usual_last_call(const UserRecord& user, int& month, int& day, int& year2) {
  const unsigned char* field = user.image.data() + LAST_CALL_DATE_OFFSET;
  if (field[0] < 8) return false;
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&word, field + 1, 8);
  else
    for (int i = 7; i >= 0; --i) word = word << 8 | field[1 + i];
  constexpr std::uint64_t DIGITS = 0xFFFF00FFFF00FFFFull;
  constexpr std::uint64_t DASHES = 0x00002D00002D0000ull;
  if ((word & ~DIGITS) != DASHES) return false;
  const std::uint64_t values = (word & DIGITS) ^ 0x3030003030003030ull;
  if ((values & 0xF0F000F0F000F0F0ull) != 0 ||
      ((values + 0x0606000606000606ull) & 0x1010001010001010ull) != 0)
    return false;
  const std::uint64_t pairs = values * 10 + (values >> 8);
  month = static_cast<int>(pairs & 0xFF);
  day = static_cast<int>((pairs >> 24) & 0xFF);
  year2 = static_cast<int>((pairs >> 48) & 0xFF);
  return true;
}

}  // namespace assessment_detail

inline std::int16_t AssessmentPlan::days_since_last_call(const UserRecord& user) const {
  const unsigned char* field = user.image.data() + LAST_CALL_DATE_OFFSET;
  static_assert(LAST_CALL_DATE_SIZE == 9);
  if (field[0] < 8) return reckoned_days(user);  // fewer than eight bytes of text
  std::uint64_t text = 0;
  std::memcpy(&text, field + 1, 8);
  DaysSlot& slot = days_slots_[(text * 0x9E3779B97F4A7C15ull) >> (64 - DAYS_SLOT_BITS)];
  if (slot.text != text) slot = DaysSlot{text, reckoned_days(user)};
  return slot.days;
}

inline std::int16_t AssessmentPlan::reckoned_days(const UserRecord& user) const {
  int month = 0, day = 0, year2 = 0;
  if (assessment_detail::usual_last_call(user, month, day, year2) && month < MONTHS)
    return wrap16(days_to_today_[static_cast<std::size_t>(year2 * MONTHS + month)] - day);
  const CalendarDate last_call = parse_last_call_date(user.last_call_date());
  return day_difference(today_, day_number(last_call.day, last_call.month, last_call.year2));
}

// The level assess_user's steps 7 to 9 leave, for a user neither dropped
// nor exempt whose ratio is OK or not.
inline std::int16_t AssessmentPlan::level_after(const UserRecord& user, float ratio, bool ok) const {
  // Each step a choice of two, not a branch: whether a user's ratio is OK
  // follows no pattern the processor could guess.
  using assessment_detail::choose;
  const bool levels = settings_.levels_mode;
  std::int16_t level = choose(ok & levels, settings_.lnor, user.security_level());
  const bool bonus = (ratio <= 1.0f) & (user.calls() > settings_.ram) & (settings_.lvip != 0);
  level = choose(bonus, settings_.lvip, level);
  const bool degraded = !ok & levels & (level >= settings_.llow);
  return choose(degraded, settings_.llow, level);
}

inline void AssessmentPlan::assess(const UserRecord& user, Assessment& result) const {
  using assessment_detail::choose;
  result = Assessment();
  result.level_before = user.security_level();
  result.level_after = result.level_before;
  const std::int16_t level = result.level_before;
  result.deleted_low_level = level <= settings_.kil && level != 0;
  result.days_since_last_call = days_since_last_call(user);
  const bool past_del = result.days_since_last_call > settings_.del;
  const bool kept_by_attribute = (user.attribute() & ATTRIBUTE_NO_INACTIVITY_DELETE) != 0;
  result.deleted_inactive = past_del && !kept_by_attribute;
  result.spared_by_attribute = past_del && kept_by_attribute;
  // The quotient made for every user, over 1 for one without messages, and
  // then chosen: no branch on whether a user posted.
  const float messages = static_cast<float>(user.messages());
  const bool posted = messages > 0.0f;
  const float quotient = static_cast<float>(user.calls()) / choose(posted, messages, 1.0f);
  result.ratio = choose(posted, quotient, NO_MESSAGES_RATIO);
  const std::uint32_t flags = assessment_detail::load_flags(user);
  result.flags_before = result.flags_after = flags;
  if (result.dropped()) return;
  if ((flags & exempt_mask_) != 0) {
    result.exempt = true;
    return;
  }
  const bool ok = ram_ >= result.ratio;
  // The flag that goes off chosen by a mask, not a branch the processor
  // would guess wrong for many users.
  const std::uint32_t off = off_when_high_ ^ ((off_when_ok_ ^ off_when_high_) & (0u - static_cast<std::uint32_t>(ok)));
  if (both_on_ != 0) result.flags_after = (flags | both_on_) & ~off;
  result.level_after = level_after(user, result.ratio, ok);
  // The row chosen by masks too.
  const bool none_posted = result.ratio == NO_MESSAGES_RATIO;
  const bool bar = !none_posted & (result.ratio > bar_above_);
  static_assert(static_cast<int>(BulletinRow::no_messages) == 1 && static_cast<int>(BulletinRow::bar) == 2);
  result.row = static_cast<BulletinRow>(static_cast<int>(none_posted) | static_cast<int>(bar) << 1);
  result.bar_value = choose(bar, result.ratio * 5.0f, 0.0f);
  result.bar_mark = choose(bar, bar_mark_, std::int16_t{0});
}

/// Puts what `assessment` (of this record, by AssessmentPlan::assess) gives
/// into the record: its level and its flag bytes, which for a user dropped
/// or exempt are what they were.
inline void apply_assessment(UserRecord& user, const Assessment& assessment) {
  user.set_security_level(assessment.level_after);
  assessment_detail::store_flags(user, assessment.flags_after);
}
